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
    if (Handler()) Handler()(expr, file, line, message);
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", message, expr, file, line);
    std::abort();
}

} // namespace engine
