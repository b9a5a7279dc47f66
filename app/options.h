#pragma once

#include <optional>
#include <string>
#include <vector>

namespace snapfit {

/// The program's command line.
struct Options {
    bool headless = false;
    bool fullscreen = false;         ///< Start the window filling the screen (F11 switches).
    std::optional<long long> frames; ///< Quit in order after this many frames.
    std::string prefsPath;           ///< Empty: the default preference file.
    std::string assetsDir;           ///< Empty: the assets beside the program.
    int width = 0;                   ///< 0: the default (a 450 x 800 window; 1080 x 1920 headless).
    int height = 0;
    float dpi = 0;
    unsigned long long seed = 1;
    bool seedGiven = false; ///< --seed was on the command line (a replay's own seed yields to it).
    std::string logFile;
    std::string tracePath;       ///< Empty: no trace.
    std::string replayPath;      ///< Touches to feed instead of live ones.
    std::string recordPath;      ///< Where the touches fed to the game are written.
    std::string screenshotPath;  ///< Where the last frame is written as a PNG.
    std::optional<int> level;    ///< The level number to start at instead of the saved one.
    std::optional<int> autoplay; ///< Levels to play by injected touches, then quit.
    bool version = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    /// One line naming the bad option or value; empty when the command line is good.
    std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

} // namespace snapfit
