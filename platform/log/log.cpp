#include "platform/log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

struct LogState {
    Log::Sink sink;
    std::FILE* file = nullptr; // stdout for "-"
    std::string fileShown;     // how messages name it
    bool fileLost = false;     // a line did not reach the file since it was opened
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
    if (s.file) {
        const std::string line = std::string(LevelName(level)) + ": " + std::string(message) + "\n";
        errno = 0;
        if (std::fputs(line.c_str(), s.file) < 0 || std::fflush(s.file) != 0) {
            const int error = errno;
            // Said once, after the file is let go: the warning itself must not try it again.
            if (s.file != stdout) std::fclose(s.file);
            s.file = nullptr;
            s.fileLost = true;
            Write(LogLevel::Warning, "cannot write to " + s.fileShown + ": " +
                                         std::strerror(error != 0 ? error : EIO) +
                                         "; the log goes on without it");
        }
    }
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    // Standard output first, as std::cerr would: what was printed before the message reads before it.
    std::fflush(stdout);
    const std::string line = std::string(LevelName(level)) + ": " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool Log::OpenFile(const std::string& path, std::string& error) {
    // An earlier file's loss was reported as it happened; this one starts afresh.
    static_cast<void>(CloseFile());
    auto& s = State();
    if (path.empty()) return true;
    errno = 0;
    std::FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "a");
    if (!file) {
        error = "cannot open the log file '" + PrintableText(path) +
                "': " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    s.file = file;
    s.fileShown = path == "-" ? "standard output" : "the log file '" + PrintableText(path) + "'";
    s.fileLost = false;
    return true;
}

bool Log::CloseFile() {
    auto& s = State();
    const bool lost = s.fileLost;
    s.fileLost = false;
    if (!s.file) return !lost;
    std::FILE* file = s.file;
    s.file = nullptr;
    errno = 0;
    // Standard output stays open for the program's own use; it is only flushed.
    const bool closed =
        file == stdout ? std::fflush(file) == 0 && !std::ferror(file) : std::fclose(file) == 0;
    if (closed) return !lost;
    Write(LogLevel::Warning,
          "cannot write to " + s.fileShown + ": " + std::strerror(errno != 0 ? errno : EIO));
    return false;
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
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xc0) == 0x80;
            code = (code << 6) | (c & 0x3f);
        }
        if (valid)
            valid = !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10ffff)) &&
                    !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) {
            escapeByte(b);
            ++i;
            continue;
        }
        // Valid, but still control characters: C1 (U+0080 to U+009F; a terminal may take
        // U+009B as the start of an escape) and the line and paragraph separators, which
        // some viewers break a line at.
        if (code <= 0x9f || code == 0x2028 || code == 0x2029) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            out += escaped;
            i += length;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace engine
