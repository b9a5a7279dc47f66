#pragma once

// Runs the real program and reads what it wrote, for the whole-program tests.

#include "testkit/engine/headless.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;
    std::string output; // standard error and standard output together
};

/// A fresh folder for the running test, named after it, removed when the test ends.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() /
               ("snapfit-" + prefix + "-" + std::to_string(::getpid()) + "-" + TestName())) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() { std::filesystem::remove_all(dir_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    // A parameterised test's name holds a '/', which would leave the folder above behind.
    static std::string TestName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }

    std::filesystem::path dir_;
};

/// Runs the built program with these arguments (as one shell word list), after `env`: shell
/// assignments for it alone (`NAME=value ...`), or a command before it (`cd DIR && `).
inline RunResult RunGame(const std::string& args, const std::string& env = "") {
    RunResult r;
    const std::string cmd = env + std::string(SNAPFIT_EXE) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A --trace file, one JSON object a line.
inline std::vector<engine::Json> ReadTrace(const std::string& path) {
    std::vector<engine::Json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(testkit::ParsedJson(line));
    return out;
}

inline std::vector<engine::Json> Events(const std::vector<engine::Json>& trace, const std::string& name) {
    std::vector<engine::Json> out;
    for (const auto& e : trace)
        if (e["event"] == name) out.push_back(e);
    return out;
}

/// One line of a --replay file: finger 0 at this frame, going down, moving or coming up.
inline std::string TouchAt(long long frame, const char* phase, std::array<double, 2> at) {
    return nlohmann::json{{"frame", frame}, {"finger", 0}, {"phase", phase}, {"x", at[0]}, {"y", at[1]}}
               .dump() +
           "\n";
}

/// A press at `from`, ten moves to `to`, a lift there.
inline std::string Drag(long long frame, std::array<double, 2> from, std::array<double, 2> to) {
    std::string s = TouchAt(frame, "down", from);
    for (int i = 1; i <= 10; ++i)
        s += TouchAt(frame + i, "move",
                     {from[0] + (to[0] - from[0]) * i / 10.0, from[1] + (to[1] - from[1]) * i / 10.0});
    return s + TouchAt(frame + 11, "up", to);
}

} // namespace e2e
