#pragma once

#include "platform/log/log.h"
#include "platform/world/world.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

/// Collects every log line while alive, instead of printing it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return lines_; }
    /// How many lines of this level hold this text.
    int Count(engine::LogLevel level, const std::string& text) const;
    bool Has(const std::string& text) const;
    std::string All() const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    engine::Log::Sink previous_;
};

/// A headless world with a fake fixed clock, the log captured and the asset folder pointed
/// at the project's assets (or a test's own folder).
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

private:
    std::string tempDir_;
};

/// The project's source tree, for tests that read the real assets.
std::string SourceDir();

} // namespace testkit
