#pragma once

#include "app/options.h"

#include <memory>

namespace snapfit {

/// One run of the game, a frame at a time, so that either a plain loop (the native program)
/// or a loop that must not block (the browser's frame callback) can drive it:
///
///     Run run(options);
///     if (run.Start()) while (run.Step()) {}
///     return run.Finish();
///
/// Every frame is FRAME_TIME of game time whatever drives it. Natively a window on a display
/// waits out the rest of each frame in Step; in the browser the caller paces the calls.
class Run {
public:
    /// Every frame is this long, in a window too: a run repeats frame for frame, so a
    /// recorded session replays, and the window's loop is paced to it.
    static constexpr float FRAME_TIME = 1.0f / 60.0f;

    explicit Run(const Options& options);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    /// Reads the inputs, creates the outputs, opens the window and loads the scene. False
    /// when the run is over before its first frame (help, version, a bad file); Finish then
    /// gives the status.
    bool Start();
    /// Runs one frame: input, touches fed, the world's step, the frame shown. False once the
    /// run has ended (the frame limit, the end of a script, a quit asked for); then Finish.
    bool Step();
    /// Ends the run in order (the screenshot, the quit that saves, the output files) and
    /// returns the process exit status (0 after an orderly quit, 1 for an autoplay that did
    /// not win, 2 for bad options or bad data). Call once; a run destroyed without it ends
    /// in order too.
    int Finish();

    /// Opens the sound device of a running run with a window, if it has not tried yet. The
    /// native program's run opens it as it starts; in the browser the page calls this from its
    /// first touch or key, since browsers let a page start its sound only from one.
    void StartSound();

    /// Asks the running run to end in order before its next frame (SIGINT, SIGTERM, SIGHUP, or
    /// the page). Safe from a signal handler.
    static void RequestQuit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Runs the game with these options; returns the process exit status.
int RunProgram(const Options& options);

/// Takes the options of a good parse; false after reporting a bad one on standard error (the
/// exit status is then 2).
bool TakeOptions(const ParseResult& parsed, Options& out);

/// Parses argv (after the program name) as TakeOptions does.
bool ParseCommandLine(int argc, char** argv, Options& out);

/// The native program's entry: parses the command line, reports a bad one, runs.
int Main(int argc, char** argv);

} // namespace snapfit
