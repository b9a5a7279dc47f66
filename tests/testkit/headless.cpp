/*
 * Gives each test a fresh world on top of process-wide state: the assert handler, screen, random
 * seed, asset store and preferences are all set again in the constructor, so nothing carries over
 * from the test before. Failed asserts become exceptions, and log lines go into a list that tests
 * can search.
 */
#include "testkit/headless.h"

#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/random.h"
#include "platform/time/screen.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace testkit {
namespace {

[[noreturn]] void ThrowOnAssert(const char* expr, const char* file, int line, const char* message) {
    throw std::logic_error(std::string("assertion failed: ") + message + " (" + expr + ") at " + file + ":" +
                           std::to_string(line));
}

} // namespace

LogCapture::LogCapture() {
    // The sink holds `this`, so the capture must stay at one address until its destructor puts the
    // earlier sink back. Nested captures have to end in reverse order.
    previous_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { engine::Log::SetSink(std::move(previous_)); }

int LogCapture::Count(engine::LogLevel level, const std::string& text) const {
    int n = 0;
    for (auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) ++n;
    return n;
}

bool LogCapture::Has(const std::string& text) const {
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::All() const {
    std::string s;
    for (auto& l : lines_) s += std::string(engine::Log::LevelName(l.level)) + ": " + l.text + "\n";
    return s;
}

std::string SourceDir() {
    // The environment variable wins over the path compiled in, so a built test can run against
    // another source tree.
    if (const char* env = std::getenv("SNAPFIT_SOURCE_DIR")) return env;
    return SNAPFIT_SOURCE_DIR;
}

Headless::Headless() {
    engine::SetAssertHandler(&ThrowOnAssert);
    engine::Screen::Set(engine::Screen::DEFAULT_WIDTH, engine::Screen::DEFAULT_HEIGHT,
                        engine::Screen::DEFAULT_DPI);
    engine::Random::Seed(1);
    engine::AssetStore::Get().SetRoot(SourceDir() + "/assets");
    engine::AssetStore::Get().Clear();
    engine::PlayerPrefs::Open("");
    world = std::make_unique<engine::World>();
}

Headless::~Headless() {
    // The world goes first, while the asset store is still filled and the log is still captured.
    world.reset();
    engine::AssetStore::Get().Clear();
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

void Headless::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world->Step(dt);
}

std::string Headless::TempDir() {
    if (tempDir_.empty()) {
        // There is a current test only while one is running, so this must not be called from
        // outside a test.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have a '/' in their names, which would otherwise create nested
        // folders.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        tempDir_ = (std::filesystem::temp_directory_path() /
                    ("snapfit-test-" + std::to_string(::getpid()) + "-" + name))
                       .string();
        std::filesystem::remove_all(tempDir_);
        std::filesystem::create_directories(tempDir_);
    }
    return tempDir_;
}

std::string Headless::WriteFile(const std::string& relative, const std::string& text) {
    const auto path = std::filesystem::path(TempDir()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
}

void Headless::UseTempAssets() {
    engine::AssetStore::Get().SetRoot(TempDir());
    engine::AssetStore::Get().Clear();
}

} // namespace testkit
