#pragma once

// Running the built tools from a test: a command line, its status and what it printed.

#include "testkit/engine/headless.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;

    std::vector<std::string> OutLines() const { return Lines(out); }
    std::vector<std::string> ErrLines() const { return Lines(err); }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

class ToolTest : public testkit::Headless {
protected:
    /// Runs the tool with these arguments; its standard error goes to a file beside (never
    /// inside) the folders it works on.
    ToolRun Tool(const std::vector<std::string>& args) { return Run(SNAPFIT_ASSETS_EXE, args); }
    /// Runs a program of the build with these arguments, the same way.
    ToolRun Run(const std::string& program, const std::vector<std::string>& args) {
        const std::string errFile = TempDir() + "/stderr.txt";
        std::string command = ShellQuote(program);
        for (const std::string& a : args) command += " " + ShellQuote(a);
        command += " 2>" + ShellQuote(errFile);
        ToolRun run;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadText(errFile);
        return run;
    }
    /// An empty folder under the test's temp folder.
    std::string Folder(const std::string& name) {
        const std::string path = TempDir() + "/" + name;
        fs::create_directories(path);
        return path;
    }
    static std::set<std::string> FilesUnder(const std::string& dir) {
        std::set<std::string> files;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.insert(e.path().lexically_relative(dir).generic_string());
        return files;
    }
};

} // namespace tooltest
