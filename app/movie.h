#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace snapfit {

/// Writes the frames of a run as a movie: numbered PNGs (frame_000000.png, ...) into a folder,
/// or, for a path ending in ".mp4" (any case), an H.264 video at 60 frames a second through a
/// pipe to ffmpeg. Every frame added is one frame of the movie, whatever the real time between
/// them. Neither kind ever replaces an earlier movie.
class MovieWriter {
public:
    MovieWriter() = default;
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    /// Checks that the movie can be written, before anything runs: the folder is made if
    /// missing and must hold no frames of an earlier movie (they would mix with these); an
    /// .mp4 needs ffmpeg on PATH and a new file, made now (and removed again if no frame
    /// comes). A name with another extension is refused. False with a one-line error.
    bool Open(const std::string& path, std::string& error);
    /// Adds a frame: RGBA rows, top row first. An .mp4 keeps the first frame's size: later
    /// frames of another size are cut or padded with black at their right and bottom.
    bool AddFrame(int width, int height, const std::vector<unsigned char>& rgba, std::string& error);
    /// Ends the movie (ffmpeg finishes the file); false with a one-line error. Called again,
    /// or by the destructor, it does nothing more.
    bool Close(std::string& error);

    int Frames() const { return frames_; }
    /// Whether the path names a video: its extension is .mp4, in any case.
    static bool IsVideoPath(const std::string& path);
    /// Where ffmpeg is on PATH, or empty.
    static std::string FindFfmpeg();

private:
    int frames_ = 0;
#ifndef __EMSCRIPTEN__ // the browser has no movies (movie.cpp)
    std::string path_;
    bool video_ = false;
    bool madeFile_ = false; // the video file is this writer's, still empty until ffmpeg writes it
    std::FILE* pipe_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> fitted_;
#endif
};

} // namespace snapfit
