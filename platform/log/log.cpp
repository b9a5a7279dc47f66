/*
 * Writes each message to the open file, if there is one, then to the installed sink or else to
 * standard error. The sink and the file share one state that lasts for the whole program. Failed
 * assertions go to a replaceable handler and then end the process, and PrintableText turns
 * arbitrary bytes into one loggable line.
 */
#include "platform/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace engine {
namespace {

struct LogState {
    Log::Sink sink;
    std::ofstream file;
};

// Built on first call, so logging works even from static initialisers in other source files,
// whatever order they run in.
LogState& State() {
    static LogState state;
    return state;
}

AssertHandler& Handler() {
    static AssertHandler handler = nullptr;
    return handler;
}

} // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    if (s.file.is_open()) {
        s.file << LevelName(level) << ": " << message << '\n';
        // Flushed at each line, so what was logged before an abort is not lost in the stream's
        // buffer.
        s.file.flush();
    }
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    std::cerr << LevelName(level) << ": " << message << '\n';
}

bool Log::OpenFile(const std::string& path) {
    auto& s = State();
    // Opening a stream that is already open fails, so the old file has to be closed first.
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return true;
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(State().sink);
    State().sink = std::move(sink);
    return old;
}

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler old = Handler();
    Handler() = handler;
    return old;
}

void AssertFailed(const char* expr, const char* file, int line, const char* message) {
    // A handler that returns does not resume the caller: the abort below still follows. Only
    // leaving by an exception avoids it.
    if (Handler()) Handler()(expr, file, line, message);
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", message, expr, file, line);
    std::abort();
}

std::string PrintableText(std::string_view text) {
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escapeByte = [&out](unsigned char b) {
        out += "\\x";
        out += HEX[b >> 4];
        out += HEX[b & 15];
    };
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b == '\n')
                out += "\\n";
            else if (b == '\r')
                out += "\\r";
            else if (b == '\t')
                out += "\\t";
            else if (b == '\\')
                out += "\\\\";
            else if (b < 0x20 || b == 0x7f)
                escapeByte(b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence is kept whole: no overlong forms, no surrogates,
        // nothing past U+10FFFF.
        size_t length = 0;
        unsigned code = 0;
        // Leads 0xc0 and 0xc1 could only begin overlong forms, so they match no range, keep length
        // 0 and get escaped.
        if (b >= 0xc2 && b <= 0xdf) {
            length = 2;
            code = b & 0x1f;
        } else if (b >= 0xe0 && b <= 0xef) {
            length = 3;
            code = b & 0x0f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            length = 4;
            code = b & 0x07;
        }
        // The bounds test comes first, so the loop never reads past the end of a truncated
        // sequence.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xc0) == 0x80;
            // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
            code = (code << 6) | (c & 0x3f);
        }
        if (valid)
            valid = !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10ffff)) &&
                    !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) {
            // Only the lead byte is consumed, so the next one is judged on its own: e2 41 becomes
            // \xe2A.
            escapeByte(b);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace engine
