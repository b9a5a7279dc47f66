#include "app/movie.h"

#include "platform/render/png.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
namespace snapfit {

// The page has no ffmpeg, and frames written into its memory could not be taken out of it.
MovieWriter::~MovieWriter() = default;
bool MovieWriter::IsVideoPath(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
}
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
    std::string ignored;
    // An unfinished video is still ended here, but a destructor has no way to return the error.
    if (pipe_) static_cast<void>(Close(ignored));
}

// The case must match, and a bare ".mp4" with no name before it is taken as a folder.
bool MovieWriter::IsVideoPath(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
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
    video_ = IsVideoPath(path);
    namespace fs = std::filesystem;
    std::error_code ec;
    if (video_) {
        if (FindFfmpeg().empty()) {
            error = "option --movie needs ffmpeg on PATH to write the video '" + path +
                    "' (install ffmpeg, or give a folder for PNG frames)";
            return false;
        }
        // Append mode tests for writing without emptying a file that is already there; a missing
        // one is created.
        std::FILE* probe = std::fopen(path.c_str(), "a");
        if (!probe) {
            error = "cannot write the movie file '" + path + "'";
            return false;
        }
        std::fclose(probe);
        // A failing ffmpeg is reported when a frame cannot be written, not by a signal.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
        error = "option --movie needs a folder or an .mp4 file name, and '" + path + "' is a file";
        return false;
    }
    fs::create_directories(path, ec);
    // What counts is whether the folder is there now: create_directories also returns false for
    // one that already existed.
    if (!fs::is_directory(path, ec)) {
        error = "cannot make the movie folder '" + path + "'";
        return false;
    }
    // Numbering starts at 0 for each movie, so the first name is enough to find an earlier one.
    if (fs::exists(fs::path(path) / FrameName(0), ec)) {
        error = "the movie folder '" + path + "' already holds frames (" + FrameName(0) +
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
        // Counted only once written, so a failed frame leaves no gap in the numbers.
        ++frames_;
        return true;
    }
    if (!pipe_) {
        // ffmpeg's H.264 wants even sizes: the picture is padded by a pixel where needed.
        width_ = width;
        height_ = height;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        // Raw frames carry no header, so ffmpeg must be told their size and pixel format. The
        // padding rounds up to even: 1081 becomes 1082.
        const std::string command = ShellQuote(FindFfmpeg()) +
                                    " -loglevel error -y -f rawvideo -pixel_format rgba -video_size " + size +
                                    " -framerate 60 -i - -vf " + ShellQuote("pad=ceil(iw/2)*2:ceil(ih/2)*2") +
                                    " -c:v libx264"
                                    " -pix_fmt yuv420p " +
                                    ShellQuote(path_);
        pipe_ = ::popen(command.c_str(), "w");
        if (!pipe_) {
            error = "cannot start ffmpeg for the movie '" + path_ + "'";
            return false;
        }
    }
    const std::vector<unsigned char>* frame = &rgba;
    if (width != width_ || height != height_) {
        // Zeroed for each such frame, so nothing of the one before shows through. Rows are copied
        // one by one because the widths differ: an 80x60 frame in a 100x50 movie gives 80 pixels
        // of 50 rows, and the right 20 columns stay zero.
        fitted_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        const int w = std::min(width, width_), h = std::min(height, height_);
        for (int y = 0; y < h; ++y)
            std::copy_n(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                        static_cast<size_t>(w) * 4,
                        fitted_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4);
        frame = &fitted_;
    }
    if (std::fwrite(frame->data(), 1, frame->size(), pipe_) != frame->size()) {
        error = "ffmpeg stopped taking frames for the movie '" + path_ + "'";
        return false;
    }
    ++frames_;
    return true;
}

bool MovieWriter::Close(std::string& error) {
    // Nothing to end for PNG frames, for a video that got no frame, or on a second call.
    if (!pipe_) return true;
    const int status = ::pclose(pipe_);
    // Cleared before the status is looked at, so the destructor does not close the pipe again
    // after a failure.
    pipe_ = nullptr;
    if (status != 0) {
        error = "ffmpeg could not write the movie '" + path_ + "'";
        return false;
    }
    return true;
}

} // namespace snapfit
#endif
