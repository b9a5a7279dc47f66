#include "app/movie.h"

#include "platform/log/log.h"
#include "platform/render/png.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace snapfit {

bool MovieWriter::IsVideoPath(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mp4";
}

} // namespace snapfit

#ifdef __EMSCRIPTEN__
namespace snapfit {

// The page has no ffmpeg, and frames written into its memory could not be taken out of it.
MovieWriter::~MovieWriter() = default;
std::string MovieWriter::FindFfmpeg() { return ""; }
bool MovieWriter::Open(const std::string&, std::string& error) {
    error = "option --movie is not available in the browser";
    return false;
}
bool MovieWriter::AddFrame(int, int, const std::vector<unsigned char>&, std::string&) { return false; }
bool MovieWriter::Close(std::string&) { return true; }

} // namespace snapfit
#else
namespace snapfit {
namespace {

std::string FrameName(int index) {
    char name[32];
    // Zero-padded so that names sort in frame order: index 12 gives frame_000012.png.
    std::snprintf(name, sizeof name, "frame_%06d.png", index);
    return name;
}

/// Quoted for the shell: inside single quotes only a single quote needs care.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // A single quote closes the quoted part, adds an escaped quote and opens a new part: it's
    // becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

MovieWriter::~MovieWriter() {
    // A run that ended before Close (a start that failed) still lets ffmpeg finish, and takes
    // back the empty file it made.
    std::string ignored;
    static_cast<void>(Close(ignored));
}

std::string MovieWriter::FindFfmpeg() {
    const char* env = std::getenv("PATH");
    std::string list = env ? env : "";
    size_t start = 0;
    while (start <= list.size()) {
        // The last entry has no colon, so its end is clamped to the list's size. For "/a:/b" the
        // ends are 2 and 5, and start goes 0, 3, 6, which stops the loop.
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/ffmpeg";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

bool MovieWriter::Open(const std::string& path, std::string& error) {
    path_ = path;
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder named as one (a trailing '/'), or one already there, takes frames whatever its
    // name; otherwise the extension says, read case-blind, and one no writer here makes is
    // refused rather than taken for a folder.
    const bool folder = (!path.empty() && path.back() == '/') || fs::is_directory(path, ec);
    video_ = !folder && IsVideoPath(path);
    if (!folder && !video_ && !fs::path(path).extension().empty()) {
        error = "option --movie writes an .mp4 video or a folder of PNG frames (a name without an "
                "extension), and " +
                engine::QuotedText(path) + " is neither";
        return false;
    }
    if (video_) {
        if (FindFfmpeg().empty()) {
            error = "option --movie needs ffmpeg on PATH to write the video " + engine::QuotedText(path) +
                    " (install ffmpeg, or give a folder for PNG frames)";
            return false;
        }
        // Like a folder of frames, a video already there is kept: a movie never replaces one.
        errno = 0;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            error =
                errno == EEXIST
                    ? "the movie file " + engine::QuotedText(path) + " already exists; give a new name"
                    : "cannot write the movie file " + engine::QuotedText(path) + ": " + std::strerror(errno);
            return false;
        }
        ::close(fd);
        madeFile_ = true;
        // A failing ffmpeg is reported when a frame cannot be written, not by a signal.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
        error = "option --movie needs a folder or an .mp4 file name, and " + engine::QuotedText(path) +
                " is a file";
        return false;
    }
    fs::create_directories(path, ec);
    if (!fs::is_directory(path, ec)) {
        error = "cannot make the movie folder " + engine::QuotedText(path) +
                (ec ? ": " + ec.message() : std::string());
        return false;
    }
    if (fs::exists(fs::path(path) / FrameName(0), ec)) {
        error = "the movie folder " + engine::QuotedText(path) + " already holds frames (" + FrameName(0) +
                "); give an empty or new folder";
        return false;
    }
    return true;
}

bool MovieWriter::AddFrame(int width, int height, const std::vector<unsigned char>& rgba,
                           std::string& error) {
    if (!video_) {
        if (!engine::WritePng((std::filesystem::path(path_) / FrameName(frames_)).string(), width, height,
                              rgba, error))
            return false;
        ++frames_;
        return true;
    }
    if (!pipe_) {
        // ffmpeg's H.264 wants even sizes: the picture is padded by a pixel where needed.
        width_ = width;
        height_ = height;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string command = ShellQuote(FindFfmpeg()) +
                                    " -loglevel error -y -f rawvideo -pixel_format rgba -video_size " + size +
                                    " -framerate 60 -i - -vf " + ShellQuote("pad=ceil(iw/2)*2:ceil(ih/2)*2") +
                                    " -c:v libx264"
                                    " -pix_fmt yuv420p " +
                                    ShellQuote(path_);
        pipe_ = ::popen(command.c_str(), "w");
        if (!pipe_) {
            error = "cannot start ffmpeg for the movie " + engine::QuotedText(path_);
            return false;
        }
    }
    const std::vector<unsigned char>* frame = &rgba;
    if (width != width_ || height != height_) {
        fitted_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        const int w = std::min(width, width_), h = std::min(height, height_);
        for (int y = 0; y < h; ++y)
            std::copy_n(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                        static_cast<size_t>(w) * 4,
                        fitted_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4);
        frame = &fitted_;
    }
    if (std::fwrite(frame->data(), 1, frame->size(), pipe_) != frame->size()) {
        error = "ffmpeg stopped taking frames for the movie " + engine::QuotedText(path_);
        return false;
    }
    ++frames_;
    return true;
}

bool MovieWriter::Close(std::string& error) {
    if (!pipe_) {
        // No frame came (the run ended first): the empty file made to hold the place goes.
        if (madeFile_) ::unlink(path_.c_str());
        madeFile_ = false;
        return true;
    }
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    madeFile_ = false;
    if (status != 0) {
        error = "ffmpeg could not write the movie " + engine::QuotedText(path_) +
                (WIFEXITED(status) ? " (it exited with status " + std::to_string(WEXITSTATUS(status)) + ")"
                                   : std::string());
        return false;
    }
    return true;
}

} // namespace snapfit
#endif
