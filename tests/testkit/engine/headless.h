#pragma once

#include "platform/base/json_text.h"
#include "platform/log/log.h"
#include "platform/time/reduced_motion.h"
#include "platform/world/world.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

/// Collects every log line while alive, instead of printing it.
///
/// An error line is a failure unless the test accounted for it: named it beforehand with
/// `ExpectError`, or read it with `Count` or `Has` (a text the line holds). `Headless` checks
/// that at teardown, with `Unaccounted()` and `Unmet()`.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        engine::LogLevel level;
        std::string text;
        bool read = false; ///< accounted for by the test (errors only matter)
    };
    const std::vector<Line>& Lines() const { return lines_; }
    /// How many lines of this level hold this text; the error lines counted are accounted for.
    int Count(engine::LogLevel level, const std::string& text);
    /// Whether a line holds this text; the error lines that do are accounted for.
    bool Has(const std::string& text);
    /// Declares that an error holding this text will be logged, at least once, before teardown.
    void ExpectError(const std::string& text);
    std::string All() const;
    /// Forgets the lines read so far; an error not accounted for is kept for the teardown check.
    void Clear();

    /// The error lines nobody expected or read.
    std::vector<std::string> Unaccounted() const;
    /// The expected errors that were never logged.
    std::vector<std::string> Unmet() const;

private:
    bool Expected(const std::string& text) const;

    std::vector<Line> lines_;
    std::vector<std::string> cleared_; // unaccounted errors dropped by Clear()
    struct Expectation {
        std::string text;
        bool met = false;
    };
    std::vector<Expectation> expected_;
    engine::Log::Sink previous_;
};

/// A headless world with a fake fixed clock, the log captured and the asset folder pointed
/// at the project's assets (or a test's own folder).
///
/// At teardown it fails the test on an error logged that the test did not account for (see
/// `LogCapture`), on an expected error never logged, and on an assert handler left replaced;
/// then it puts the handler back. Layers above add their own teardown checks.
class Headless : public ::testing::Test {
protected:
    Headless();
    ~Headless() override;

    /// Steps n frames of 1/60 s.
    void Frames(int n = 1, float dt = 1.0f / 60.0f);
    /// A folder for this test's files, empty at the start.
    std::string TempDir();
    /// Writes a file under TempDir() and returns its path.
    std::string WriteFile(const std::string& relative, const std::string& text);
    /// Points the asset store at TempDir().
    void UseTempAssets();

    LogCapture log;
    std::unique_ptr<engine::World> world;

public:
    /// A check run after the world is gone: reports a failure for what the test left behind,
    /// then puts it right for the next test.
    using TeardownCheck = void (*)();
    /// Adds a check for every Headless test (from a static object of the layer that owns what
    /// it checks). Returns true, for use in an initializer.
    static bool AddTeardownCheck(TeardownCheck check);

private:
    std::string tempDir_;
    engine::AssertHandler previousAssert_;
};

/// The project's source tree, for tests that read the real assets.
std::string SourceDir();

/// JSON text a test reads (a file the game wrote, an expected value), through the engine's one
/// parser; null, and a failure of the test, when it is not JSON.
engine::Json ParsedJson(std::string_view text);

/// Reduced motion on while it lives, off again after (a failed expectation included).
struct ReducedMotionOn {
    ReducedMotionOn() { engine::ReducedMotion::Set(true); }
    ~ReducedMotionOn() { engine::ReducedMotion::Set(false); }
    ReducedMotionOn(const ReducedMotionOn&) = delete;
    ReducedMotionOn& operator=(const ReducedMotionOn&) = delete;
};

} // namespace testkit
