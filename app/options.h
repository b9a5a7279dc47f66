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
    std::string wavPath;         ///< Where the mixed sound is written as a WAV file.
    bool mute = false;           ///< Start with the sound off.
    std::optional<int> level;    ///< The level number to start at instead of the saved one.
    std::optional<int> autoplay; ///< Levels to play by injected touches, then quit.
    bool version = false;
    bool help = false;
    bool edit = false; ///< Open the level editor instead of the game (native only).

    // The debug view and capture.
    bool debug = false;           ///< Start with the debug view on (F1 toggles it in the window).
    bool hand = false;            ///< Show the hand overlay at the touches.
    bool handFollowMouse = false; ///< The hand follows the pointer while no finger is down.
    bool handShadow = false;      ///< The hand has its drop shadow.
    int handType = 1;             ///< The hand look, counted from 1.
    float handOffsetX = 0;        ///< Added to the hand's position, in the overlay's units.
    float handOffsetY = 0;
    float handRotation = 0; ///< Degrees.
    bool frame16x9 = false; ///< Outline the capture frame (in the debug view).
    int frameWidth = 9;     ///< The capture frame's proportions.
    int frameHeight = 16;
    std::string moviePath;  ///< A folder for numbered PNGs, or an .mp4 made by ffmpeg.
    bool movieCrop = false; ///< The movie holds only the capture frame.
};

struct ParseResult {
    Options options;
    /// One line naming the bad option or value; empty when the command line is good.
    std::string error;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

} // namespace snapfit
