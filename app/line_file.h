#pragma once

#include "platform/log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace snapfit {

/// An output file written a line at a time (traces, recorded touches), "-" meaning standard
/// output, whose failures are reported once, at the close, naming what it is ("trace",
/// "record"), where it went and why.
class LineFile {
public:
    explicit LineFile(const char* what) : what_(what) {}
    ~LineFile() {
        if (file_ && file_ != stdout) std::fclose(file_);
    }
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    [[nodiscard]] bool Open(const std::string& path, std::string& error) {
        errno = 0;
        file_ = path == "-" ? stdout : std::fopen(path.c_str(), "w");
        path_ = path;
        error_ = 0;
        if (!file_) {
            error = Failure(errno);
            return false;
        }
        return true;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void WriteLine(const std::string& line) {
        // After the first failure the rest is lost anyway: the close reports it.
        if (!file_ || error_ != 0) return;
        errno = 0;
        if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF)
            error_ = errno != 0 ? errno : EIO;
    }
    /// Flushes and closes (standard output is only flushed); false with the error when any line
    /// could not be written.
    [[nodiscard]] bool Close(std::string& error) {
        if (!file_) return true;
        std::FILE* file = file_;
        file_ = nullptr;
        errno = 0;
        const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
        if (!flushed && error_ == 0) error_ = errno != 0 ? errno : EIO;
        if (file != stdout && std::fclose(file) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
        if (error_ == 0) return true;
        error = Failure(error_);
        return false;
    }

private:
    std::string Failure(int code) const {
        const std::string where = path_ == "-"
                                      ? std::string(what_) + " to standard output"
                                      : std::string(what_) + " file '" + engine::PrintableText(path_) + "'";
        return "cannot write the " + where + ": " + std::strerror(code != 0 ? code : EIO);
    }
    const char* what_;
    std::FILE* file_ = nullptr;
    std::string path_;
    int error_ = 0; // the first write's failure, reported at the close
};

} // namespace snapfit
