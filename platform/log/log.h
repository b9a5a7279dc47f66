#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// The engine's log: one line per message, to standard error and, when opened, a file.
/// Tests install a capture to read what was logged instead of printing it.
class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    /// Also appends every line to this file; an empty path closes it. False when it cannot be opened.
    [[nodiscard]] static bool OpenFile(const std::string& path);

    using Sink = std::function<void(LogLevel, std::string_view)>;
    /// Replaces standard error as the destination (the file, if open, still gets every line).
    /// Returns the previous sink; an empty sink restores standard error.
    static Sink SetSink(Sink sink);

    static const char* LevelName(LogLevel level);
};

/// Text from outside (a data file, a saved key) made safe to log as one line: control
/// characters, backslashes and bytes that are not valid UTF-8 become escapes (\n, \\, \xff).
std::string PrintableText(std::string_view text);

/// Programmer errors go through one handler the program can replace (tests make it throw).
using AssertHandler = void (*)(const char* expr, const char* file, int line, const char* message);
AssertHandler SetAssertHandler(AssertHandler handler);
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, const char* message);

} // namespace engine

#define SNAPFIT_ASSERT(expr, message)                                                                        \
    do {                                                                                                     \
        if (!(expr)) ::engine::AssertFailed(#expr, __FILE__, __LINE__, message);                             \
    } while (false)
