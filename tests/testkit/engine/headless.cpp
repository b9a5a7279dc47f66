/*
 * Puts the engine's process-wide state into a known condition before each test and afterwards
 * reports what the test left behind as failures. The fixture's constructor swaps the assert
 * handler and resets screen, random seed, assets and prefs before it builds the world; its
 * destructor drops the world first, then runs the registered checks and asks the log capture for
 * errors. LogCapture diverts the engine's log sink while it lives and tracks which error lines
 * were read or expected. The other functions supply tests with files and JSON.
 */
#include "testkit/engine/headless.h"

#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/random.h"
#include "platform/time/screen.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testkit {
namespace {

// Throwing unwinds out of the failed assertion into the test, which can catch std::logic_error,
// and it keeps the promise of [[noreturn]].
[[noreturn]] void ThrowOnAssert(const char* expr, const char* file, int line, const char* message) {
    throw std::logic_error(std::string("assertion failed: ") + message + " (" + expr + ") at " + file + ":" +
                           std::to_string(line));
}

std::vector<Headless::TeardownCheck>& TeardownChecks() {
    // A function-local static is built on first use, so static objects in other source files can
    // register checks whatever order they are initialised in.
    static std::vector<Headless::TeardownCheck> checks;
    return checks;
}

} // namespace

LogCapture::LogCapture() {
    // The sink holds `this`, so the capture must stay at one address until the destructor puts the
    // old sink back. Nested captures must end in reverse order.
    previous_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { engine::Log::SetSink(std::move(previous_)); }

int LogCapture::Count(engine::LogLevel level, const std::string& text) {
    int n = 0;
    for (auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) {
            l.read = true;
            ++n;
        }
    return n;
}

bool LogCapture::Has(const std::string& text) {
    bool found = false;
    // There is no early exit on a match: every line holding the text has to be marked read, or the
    // later ones would fail the test at teardown.
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) found = l.read = true;
    return found;
}

void LogCapture::ExpectError(const std::string& text) { expected_.push_back({text}); }

bool LogCapture::Expected(const std::string& text) const {
    for (auto& e : expected_)
        if (text.find(e.text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::All() const {
    std::string s;
    for (auto& l : lines_) s += std::string(engine::Log::LevelName(l.level)) + ": " + l.text + "\n";
    return s;
}

void LogCapture::Clear() {
    // An error neither read nor expected by now moves to `cleared_` for good, so an ExpectError
    // made after Clear no longer excuses it.
    for (auto& l : lines_) {
        if (l.level != engine::LogLevel::Error) continue;
        // Expectations are met by what was logged, whenever it was.
        for (auto& e : expected_)
            if (l.text.find(e.text) != std::string::npos) e.met = true;
        if (!l.read && !Expected(l.text)) cleared_.push_back(l.text);
    }
    lines_.clear();
}

std::vector<std::string> LogCapture::Unaccounted() const {
    // Errors still in `lines_` are judged at the time of this call, so an ExpectError made after
    // the error was logged still covers it.
    std::vector<std::string> out = cleared_;
    for (auto& l : lines_)
        if (l.level == engine::LogLevel::Error && !l.read && !Expected(l.text)) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::Unmet() const {
    std::vector<std::string> out;
    for (auto& e : expected_) {
        // An expectation may have been met by a line that Clear has since dropped, or by one still
        // held. One line can meet several expectations.
        bool met = e.met;
        for (auto& l : lines_)
            if (l.level == engine::LogLevel::Error && l.text.find(e.text) != std::string::npos) met = true;
        if (!met) out.push_back(e.text);
    }
    return out;
}

engine::Json ParsedJson(std::string_view text) {
    engine::Json doc;
    std::string error;
    if (!engine::ParseJson(text, doc, error)) ADD_FAILURE() << "not JSON: " << error;
    return doc;
}

std::string SourceDir() {
    // The environment variable wins over the path compiled in, even when it is set but empty.
    if (const char* env = std::getenv("SNAPFIT_SOURCE_DIR")) return env;
    return SNAPFIT_SOURCE_DIR;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Headless::AddTeardownCheck(TeardownCheck check) {
    TeardownChecks().push_back(check);
    return true;
}

// `log` is declared before `previousAssert_`, so lines logged during this setup are already
// captured.
Headless::Headless() : previousAssert_(engine::SetAssertHandler(&ThrowOnAssert)) {
    engine::Screen::Set(engine::Screen::DEFAULT_WIDTH, engine::Screen::DEFAULT_HEIGHT,
                        engine::Screen::DEFAULT_DPI);
    engine::Random::Seed(1);
    engine::AssetStore::Get().SetRoot(SourceDir() + "/assets");
    engine::AssetStore::Get().Clear();
    engine::PlayerPrefs::Open("");
    world = std::make_unique<engine::World>();
}

Headless::~Headless() {
    // The world goes first so that the checks see only what outlives it. `log` is destroyed after
    // this body, so errors logged during teardown still count.
    world.reset();
    engine::AssetStore::Get().Clear();
    for (TeardownCheck check : TeardownChecks()) check();
    for (const auto& text : log.Unaccounted()) ADD_FAILURE() << "an error the test did not expect: " << text;
    for (const auto& text : log.Unmet()) ADD_FAILURE() << "an expected error was never logged: " << text;
    // SetAssertHandler returns the handler it replaces, so one call both restores the old one and
    // shows whether the test left another in place.
    if (engine::SetAssertHandler(previousAssert_) != &ThrowOnAssert)
        ADD_FAILURE() << "the test replaced the assert handler and did not put it back";
    if (!tempDir_.empty()) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

void Headless::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world->Step(dt);
}

std::string Headless::TempDir() {
    if (tempDir_.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names, which would otherwise turn into nested
        // folders.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        // The process id keeps test processes running side by side apart, and the test's name
        // separates tests within one process.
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
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path) << text;
    return path.string();
}

void Headless::UseTempAssets() {
    engine::AssetStore::Get().SetRoot(TempDir());
    engine::AssetStore::Get().Clear();
}

} // namespace testkit
