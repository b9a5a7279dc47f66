#pragma once

#include <cstdio>
#include <string>

namespace snapfit {

/// An output file written a line at a time (traces, recorded touches), whose failures are
/// reported once, naming what it is ("trace", "record") and its path.
class LineFile {
public:
    explicit LineFile(const char* what) : what_(what) {}
    ~LineFile() {
        if (file_) std::fclose(file_);
    }
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    [[nodiscard]] bool Open(const std::string& path, std::string& error) {
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) {
            error = Failure(path);
            return false;
        }
        path_ = path;
        return true;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void WriteLine(const std::string& line) {
        if (file_) std::fprintf(file_, "%s\n", line.c_str());
    }
    /// Flushes and closes; false (with the error) when anything could not be written.
    [[nodiscard]] bool Close(std::string& error) {
        if (!file_) return true;
        const bool ok = std::ferror(file_) == 0 && std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) error = Failure(path_);
        return ok;
    }

private:
    std::string Failure(const std::string& path) const {
        return std::string("cannot write the ") + what_ + " file '" + path + "'";
    }
    const char* what_;
    std::FILE* file_ = nullptr;
    std::string path_;
};

} // namespace snapfit
