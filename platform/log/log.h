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

    /// Also appends every line to this file ("-": standard output), in place of any earlier
    /// one; an empty path only closes that. False, with one line naming it and why, when it
    /// cannot be opened. A line that cannot be written (a full disk) lets the file go with one
    /// warning, and the log goes on to its other destination.
    [[nodiscard]] static bool OpenFile(const std::string& path, std::string& error);
    /// Closes the file; false when a line has not reached it since it was opened (that was
    /// logged as a warning, once, when it happened).
    [[nodiscard]] static bool CloseFile();

    using Sink = std::function<void(LogLevel, std::string_view)>;
    /// Replaces standard error as the destination (the file, if open, still gets every line).
    /// Returns the previous sink; an empty sink restores standard error.
    static Sink SetSink(Sink sink);

    static const char* LevelName(LogLevel level);
};

/// Text from outside (a path, an option, a data file's key or value) made safe to echo as one
/// line of valid UTF-8: control characters, backslashes and bytes that are not valid UTF-8
/// become escapes (\n, \\, \x1b, \xff), and so do the C1 controls and the line and paragraph
/// separators (\u009b, \u2028). Every message that echoes input goes through it.
std::string PrintableText(std::string_view text);
/// The same between single quotes, as messages name a path: 'PATH'.
inline std::string QuotedText(std::string_view text) { return "'" + PrintableText(text) + "'"; }

/// Programmer errors go through one handler the program can replace (tests make it throw).
using AssertHandler = void (*)(const char* expr, const char* file, int line, const char* message);
AssertHandler SetAssertHandler(AssertHandler handler);
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, const char* message);

} // namespace engine

#define SNAPFIT_ASSERT(expr, message)                                                                        \
    do {                                                                                                     \
        if (!(expr)) ::engine::AssertFailed(#expr, __FILE__, __LINE__, message);                             \
    } while (false)
