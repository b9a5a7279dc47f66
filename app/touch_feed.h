#pragma once

// Touches, keys and the mouse as files: the lines --replay reads and --record writes, and the
// feed that hands them to the touch layer and the input events frame by frame.

#include "app/line_file.h"
#include "platform/input/input_events.h"
#include "platform/input/touch.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace snapfit {

/// One touch: applied in the input step of frame `frame` (counted from 0), screen pixels with
/// the origin at the bottom-left. A line: {"frame":F,"finger":I,"phase":"down","x":X,"y":Y}.
struct TouchLine {
    long long frame = 0;
    int finger = 0;
    engine::TouchPhase phase = engine::TouchPhase::Down;
    float x = 0;
    float y = 0;
    bool operator==(const TouchLine&) const = default;
};

/// Reads one line into `out`; returns what is wrong with it, or an empty string.
[[nodiscard]] std::string ParseTouchLine(const std::string& text, TouchLine& out);
/// The line for a touch, without its newline; ParseTouchLine reads back the same touch.
std::string FormatTouchLine(const TouchLine& touch);

/// A keyboard or mouse event, applied in the input step of frame `frame` (`event.frame` is
/// left at -1). A line is one of, by the key that names its kind:
///   {"frame":F,"key":"a","mods":"ctrl+shift","down":true}   ("mods" left out with none held)
///   {"frame":F,"text":"1.5"}                                 (UTF-8, no control characters)
///   {"frame":F,"wheel":[DX,DY],"x":X,"y":Y}                  (notches, y up: away)
///   {"frame":F,"button":"right","down":true,"x":X,"y":Y}     ("left", "right" or "middle")
///   {"frame":F,"mouse":"move","x":X,"y":Y}
struct InputLine {
    long long frame = 0;
    engine::InputEvent event;
    bool operator==(const InputLine&) const = default;
};

/// Reads one line into `out`; returns what is wrong with it, or an empty string.
[[nodiscard]] std::string ParseInputLine(const std::string& text, InputLine& out);
/// The line for an event, without its newline; ParseInputLine reads back the same event.
std::string FormatInputLine(const InputLine& input);

/// What a recording starts with: the program and the screen it was made on, and the level and
/// seed it started from, so a replay can set them up again. A line:
/// {"snapfit":"0.1.0","screen":[W,H],"dpi":D,"level":L,"seed":S}.
struct RecordHeader {
    std::string version;
    int width = 0;
    int height = 0;
    float dpi = 0;
    int level = 0;
    unsigned long long seed = 0;
    bool operator==(const RecordHeader&) const = default;
};

/// Reads a header line into `out`; returns what is wrong with it, or an empty string.
[[nodiscard]] std::string ParseRecordHeader(const std::string& text, RecordHeader& out);
/// The header's line, without its newline; ParseRecordHeader reads back the same header.
std::string FormatRecordHeader(const RecordHeader& header);

struct TouchFileResult {
    /// The recording's header, when the file starts with one (files written by hand need none).
    std::optional<RecordHeader> header;
    std::vector<TouchLine> touches;
    /// The keyboard and mouse lines, in file order (frames never go back across both kinds).
    std::vector<InputLine> inputs;
    /// One line naming the file, the line number and what is wrong; empty when the file is good.
    std::string error;
};
/// Reads a whole touch file: touch lines and input lines in any mix. Blank lines are skipped;
/// frames must not go back.
[[nodiscard]] TouchFileResult ReadTouchFile(const std::string& path);

/// Hands queued touches to the current world's touch layer, and queued keyboard and mouse
/// events to its input events, in the frames they name, and writes each one it hands over to
/// the record file, if one is open (a frame's touches first, then its other input).
class TouchFeed {
public:
    TouchFeed() = default;
    TouchFeed(const TouchFeed&) = delete;
    TouchFeed& operator=(const TouchFeed&) = delete;
    ~TouchFeed() = default;

    /// Creates (truncates) the record file; false with a one-line error when it cannot.
    [[nodiscard]] bool OpenRecord(const std::string& path, std::string& error);
    /// Writes the recording's header; once, before the first touch is fed.
    void WriteHeader(const RecordHeader& header);
    /// Queues a touch; touches must be queued in frame order.
    void Queue(const TouchLine& touch);
    /// Queues a keyboard or mouse event; these too must be queued in frame order.
    void Queue(const InputLine& input);
    /// Before stepping `frame`: pushes every queued touch and event of that frame (or an
    /// earlier one).
    void Feed(long long frame);
    /// Nothing is left to feed.
    bool Idle() const { return queue_.empty() && inputQueue_.empty(); }
    /// The frame of the last touch or event queued, or -1.
    long long LastFrame() const { return lastFrame_; }
    /// Flushes and closes the record file; false with an error when the write failed.
    [[nodiscard]] bool CloseRecord(std::string& error);

private:
    std::deque<TouchLine> queue_;
    std::deque<InputLine> inputQueue_;
    long long lastFrame_ = -1;
    LineFile record_{"record"};
};

} // namespace snapfit
