/*
 * Turns recorded touches and inputs into one JSON object a line and back, and plays them into the
 * engine frame by frame. ReadTouchFile splits a replay into an optional header, touches and
 * inputs, checking each line with the same parsers that ParseTouchLine and ParseInputLine use.
 * Parsers return an empty string on success and a message otherwise. TouchFeed holds queued lines
 * in two queues, and Feed hands the due ones to the engine and writes each to the recording if one
 * is open. The Format functions write the keys the parsers accept, so a key added on one side
 * needs adding on the other.
 */
#include "app/touch_feed.h"

#include "app/options.h"
#include "platform/base/file_bytes.h"
#include "platform/base/json_text.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

namespace snapfit {
namespace {

// Gives the words TouchFromJson reads back. Hover leaves the switch for the final return, so the
// function returns a string for any value.
const char* PhaseName(engine::TouchPhase phase) {
    switch (phase) {
    case engine::TouchPhase::Down:
        return "down";
    case engine::TouchPhase::Move:
        return "move";
    case engine::TouchPhase::Up:
        return "up";
    case engine::TouchPhase::Hover:
        break;
    }
    return "hover";
}

/// A value from the file as a message shows it: a string as its text in quotes, anything else
/// as JSON; escaped like every echo, and cut short past a line's worth.
std::string Shown(const engine::Json& j) {
    // The limit counts bytes before escaping: a text of 81 bytes becomes its first 77 plus the
    // three dots, 80 in all, and one of exactly 80 stays whole.
    constexpr size_t LONGEST = 80;
    std::string text = j.is_string() ? "\"" + j.get<std::string>() + "\"" : engine::DumpJson(j);
    if (text.size() > LONGEST) text = text.substr(0, LONGEST - 3) + "...";
    return engine::PrintableText(text);
}

/// The frame a line names. A line no run could reach would keep the replay going for ever:
/// the longest run --frames allows ends at its frame MAX_FRAMES - 1.
std::string LineFrame(const engine::Json& doc, long long& v) {
    constexpr long long LAST = Options::MAX_FRAMES - 1;
    if (!doc.contains("frame")) return "missing \"frame\"";
    const auto& j = doc["frame"];
    // The type test comes first because get throws on a string or an object. A whole number
    // written as 3.0 counts as a float and is refused. An unsigned value too big for long long
    // wraps below zero, 18446744073709551615 to -1, and so fails the range test too.
    if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > LAST)
        return "\"frame\" must be a whole number from 0 to " + std::to_string(LAST) + ", got " + Shown(j);
    v = j.get<long long>();
    return "";
}

/// A screen position's coordinate, in pixels.
std::string LinePixels(const engine::Json& doc, const char* key, float& v) {
    if (!doc.contains(key)) return std::string("missing \"") + key + "\"";
    const auto& j = doc[key];
    // The bound of ten million lies under 16777216, up to which a float holds every whole number,
    // so whole pixels survive the narrowing to float below.
    if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 1e7)
        return std::string("\"") + key + "\" must be a number of pixels, got " + Shown(j);
    v = j.get<float>();
    return "";
}

/// Every key of the line is one of `keys`.
/// Every key of the line is one of `keys`; else the message names the unknown key that sorts
/// first, whatever the line's order (as replays have always been read).
std::string OnlyKeys(const engine::Json& doc, std::initializer_list<std::string_view> keys) {
    // Points at a key inside doc, so no copy is made while searching. The document must be an
    // object, since key() throws on an array's iterator; callers test that first.
    const std::string* first = nullptr;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end() && (!first || it.key() < *first))
            first = &it.key();
    return first ? "unknown key \"" + engine::PrintableText(*first) + "\"" : "";
}

// Checks unknown keys first, then frame, finger, phase, x and y; a line with several mistakes
// reports the first in that order. The touch is built in a local, so a refused line leaves out as
// it was.
std::string TouchFromJson(const engine::Json& doc, TouchLine& out) {
    if (auto e = OnlyKeys(doc, {"frame", "finger", "phase", "x", "y"}); !e.empty()) return e;
    TouchLine t;
    if (auto e = LineFrame(doc, t.frame); !e.empty()) return e;
    if (!doc.contains("finger")) return "missing \"finger\"";
    const auto& finger = doc["finger"];
    if (!finger.is_number_integer() || finger.get<long long>() < 0 || finger.get<long long>() > 31)
        return "\"finger\" must be a whole number from 0 to 31, got " + Shown(finger);
    t.finger = finger.get<int>();
    if (!doc.contains("phase")) return "missing \"phase\"";
    const auto& phase = doc["phase"];
    // Comparing JSON of another type with a string is simply false, so a phase such as 1 or null
    // needs no type test and ends in the last else.
    if (phase == "down")
        t.phase = engine::TouchPhase::Down;
    else if (phase == "move")
        t.phase = engine::TouchPhase::Move;
    else if (phase == "up")
        t.phase = engine::TouchPhase::Up;
    else if (phase == "hover") // the mouse moving with no button held, in a window
        t.phase = engine::TouchPhase::Hover;
    else
        return "\"phase\" must be \"down\", \"move\", \"up\" or \"hover\", got " + Shown(phase);
    if (auto e = LinePixels(doc, "x", t.x); !e.empty()) return e;
    if (auto e = LinePixels(doc, "y", t.y); !e.empty()) return e;
    out = t;
    return "";
}

// ReadTouchFile puts this in place of the missing finger message when a line shows no sign of
// being either sort. InputFromJson returns the same words when it finds no kind.
constexpr const char* NO_KIND =
    "expected a touch (\"finger\") or an input (\"key\", \"text\", \"wheel\", \"button\" or \"mouse\")";

/// The keys that name an input line's kind, one to a line.
constexpr std::string_view INPUT_KINDS[] = {"key", "text", "wheel", "button", "mouse"};

// Strict about type: 1, 0 and "true" are refused, as they are not JSON booleans.
std::string LineDown(const engine::Json& doc, bool& down) {
    if (!doc.contains("down")) return "missing \"down\"";
    if (!doc["down"].is_boolean()) return "\"down\" must be true or false, got " + Shown(doc["down"]);
    down = doc["down"].get<bool>();
    return "";
}

// A bad y leaves at.x already overwritten, so callers pass the position of a local event that they
// drop on failure.
std::string LinePosition(const engine::Json& doc, glm::vec2& at) {
    if (auto e = LinePixels(doc, "x", at.x); !e.empty()) return e;
    return LinePixels(doc, "y", at.y);
}

// Finds the one kind key, then lets that kind's branch name the keys it allows and fill the event.
// Keys that belong to another kind are therefore unknown: a "text" line with an "x" is refused.
std::string InputFromJson(const engine::Json& doc, InputLine& out) {
    std::string_view kind;
    // Goes on after a match so that a second kind is noticed. For a line with both "text" and
    // "key" the message names "key" first, following the table and not the line.
    for (std::string_view k : INPUT_KINDS) {
        if (!doc.contains(k)) continue;
        if (!kind.empty())
            return "\"" + std::string(kind) + "\" and \"" + std::string(k) +
                   "\" cannot share a line: one event a line";
        kind = k;
    }
    // Must come before the lookup below: operator[] on a const document requires the key to exist.
    if (kind.empty())
        return "expected a touch (\"finger\") or an input (\"key\", \"text\", \"wheel\", \"button\" or "
               "\"mouse\")";
    InputLine line;
    // An alias into the local line, so what the branches set through e reaches out with the copy
    // at the end.
    engine::InputEvent& e = line.event;
    const auto& value = doc[std::string(kind)];
    if (kind == "key") {
        if (auto wrong = OnlyKeys(doc, {"frame", "key", "mods", "down"}); !wrong.empty()) return wrong;
        if (auto wrong = LineFrame(doc, line.frame); !wrong.empty()) return wrong;
        // A value that is not a string becomes nullopt without get, which would throw. A name that
        // maps to Key::None is refused along with unknown names.
        const auto key = value.is_string() ? engine::KeyFromName(value.get<std::string>()) : std::nullopt;
        if (!key || *key == engine::Key::None)
            return "\"key\" must be a key's name (\"a\", \"0\", \"f1\", \"escape\", \"pageup\", "
                   "\"ctrl\"...), got " +
                   Shown(value);
        e.kind = engine::InputKind::Key;
        e.key = *key;
        // Optional: without it the event keeps its default mods. FormatInputLine likewise leaves
        // the key out when the mods are None.
        if (doc.contains("mods")) {
            const auto& mods = doc["mods"];
            const auto read = mods.is_string() ? engine::ModsFromName(mods.get<std::string>()) : std::nullopt;
            if (!read)
                return "\"mods\" must be \"ctrl\", \"shift\" or \"alt\", or several joined by \"+\", got " +
                       Shown(mods);
            e.mods = *read;
        }
        if (auto wrong = LineDown(doc, e.down); !wrong.empty()) return wrong;
    } else if (kind == "text") {
        if (auto wrong = OnlyKeys(doc, {"frame", "text"}); !wrong.empty()) return wrong;
        if (auto wrong = LineFrame(doc, line.frame); !wrong.empty()) return wrong;
        if (!value.is_string() || !engine::IsTypedText(value.get<std::string>()))
            return "\"text\" must be typed text, 1 to " + std::to_string(engine::MAX_TYPED_TEXT) +
                   " bytes with no control characters, got " + Shown(value);
        e.kind = engine::InputKind::Text;
        e.text = value.get<std::string>();
    } else if (kind == "wheel") {
        if (auto wrong = OnlyKeys(doc, {"frame", "wheel", "x", "y"}); !wrong.empty()) return wrong;
        if (auto wrong = LineFrame(doc, line.frame); !wrong.empty()) return wrong;
        const auto notches = [](const engine::Json& j) {
            return j.is_number() && std::isfinite(j.get<double>()) &&
                   std::fabs(j.get<double>()) <= engine::MAX_WHEEL_NOTCHES;
        };
        // The array and size tests guard the indexing after them. Both limits are inclusive, and
        // the sign gives the direction, so zero and negative notches pass.
        if (!value.is_array() || value.size() != 2 || !notches(value[0]) || !notches(value[1]))
            return "\"wheel\" must be [dx, dy] in notches, each from -" +
                   std::to_string(engine::MAX_WHEEL_NOTCHES) + " to " +
                   std::to_string(engine::MAX_WHEEL_NOTCHES) + ", got " + Shown(value);
        e.kind = engine::InputKind::Wheel;
        e.wheel = {value[0].get<float>(), value[1].get<float>()};
        if (auto wrong = LinePosition(doc, e.position); !wrong.empty()) return wrong;
    } else if (kind == "button") {
        if (auto wrong = OnlyKeys(doc, {"frame", "button", "down", "x", "y"}); !wrong.empty()) return wrong;
        if (auto wrong = LineFrame(doc, line.frame); !wrong.empty()) return wrong;
        const auto button =
            value.is_string() ? engine::ButtonFromName(value.get<std::string>()) : std::nullopt;
        if (!button) return "\"button\" must be \"left\", \"right\" or \"middle\", got " + Shown(value);
        e.kind = engine::InputKind::Button;
        e.button = *button;
        if (auto wrong = LineDown(doc, e.down); !wrong.empty()) return wrong;
        if (auto wrong = LinePosition(doc, e.position); !wrong.empty()) return wrong;
    } else {
        if (auto wrong = OnlyKeys(doc, {"frame", "mouse", "x", "y"}); !wrong.empty()) return wrong;
        if (auto wrong = LineFrame(doc, line.frame); !wrong.empty()) return wrong;
        if (value != "move") return "\"mouse\" must be \"move\", got " + Shown(value);
        e.kind = engine::InputKind::Mouse;
        if (auto wrong = LinePosition(doc, e.position); !wrong.empty()) return wrong;
    }
    // Reached once every check has passed, so a refused line never changes the caller's InputLine.
    out = line;
    return "";
}

} // namespace

// The JSON parser's own message is dropped for a fixed short one. The object test is needed before
// TouchFromJson, which looks keys up by name.
std::string ParseTouchLine(const std::string& text, TouchLine& out) {
    engine::Json doc;
    std::string unused;
    if (!engine::ParseJson(text, doc, unused)) return "not JSON";
    if (!doc.is_object()) return "expected a JSON object";
    return TouchFromJson(doc, out);
}

// Takes input lines alone: a good touch line has none of the kind keys, so it gets the message
// that asks for a touch or an input.
std::string ParseInputLine(const std::string& text, InputLine& out) {
    engine::Json doc;
    std::string unused;
    if (!engine::ParseJson(text, doc, unused)) return "not JSON";
    if (!doc.is_object()) return "expected a JSON object";
    return InputFromJson(doc, out);
}

// All five keys are required, and the header is copied to out after the last check, so a failure
// leaves out unchanged.
std::string ParseRecordHeader(const std::string& text, RecordHeader& out) {
    engine::Json doc;
    std::string unused;
    if (!engine::ParseJson(text, doc, unused) || !doc.is_object()) return "expected a JSON object";
    // Swaps the front of OnlyKeys' message: unknown key "foo" becomes unknown header key "foo". It
    // relies on that message starting with exactly those words.
    if (auto wrong = OnlyKeys(doc, {"snapfit", "screen", "dpi", "level", "seed"}); !wrong.empty())
        return "unknown header key" + wrong.substr(std::string_view("unknown key").size());
    // Writes v when the value is a whole number within both limits, inclusive. A null is no
    // integer, so a missing key, read below with a null default, fails here without a separate
    // test.
    const auto whole = [&](const engine::Json& j, long long min, long long max, long long& v) {
        if (!j.is_number_integer() || j.get<long long>() < min || j.get<long long>() > max) return false;
        v = j.get<long long>();
        return true;
    };
    RecordHeader h;
    if (!doc.contains("snapfit") || !doc["snapfit"].is_string())
        return "\"snapfit\" must be the program's version";
    h.version = doc["snapfit"].get<std::string>();
    long long w = 0, ht = 0, level = 0, seed = 0;
    // A missing key becomes null, which fails the array test and is shown as null in the message.
    const auto screen = doc.value("screen", engine::Json());
    if (!screen.is_array() || screen.size() != 2 || !whole(screen[0], 1, 16384, w) ||
        !whole(screen[1], 1, 16384, ht))
        return "\"screen\" must be [width, height] in pixels, each from 1 to 16384, got " + Shown(screen);
    const auto dpi = doc.value("dpi", engine::Json());
    // Written as not above zero, so that a NaN, for which each comparison is false, would be
    // refused too.
    if (!dpi.is_number() || !(dpi.get<double>() > 0) || dpi.get<double>() > 10000)
        return "\"dpi\" must be a number above 0 and at most 10000, got " + Shown(dpi);
    if (!whole(doc.value("level", engine::Json()), 0, 1'000'000'000, level))
        return "\"level\" must be a whole number from 0 to 1000000000, got " +
               Shown(doc.value("level", engine::Json()));
    // The top is 2 to the power 62, which fits a signed long long, so the range can be tested
    // there before the cast to unsigned.
    if (!whole(doc.value("seed", engine::Json()), 0, 1LL << 62, seed))
        return "\"seed\" must be a whole number from 0 to 4611686018427387904, got " +
               Shown(doc.value("seed", engine::Json()));
    // The limits above, 16384 and 1000000000, fit a 32-bit int, so these casts lose nothing.
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(ht);
    h.dpi = dpi.get<float>();
    h.level = static_cast<int>(level);
    h.seed = static_cast<unsigned long long>(seed);
    out = h;
    return "";
}

// Writes the five keys ParseRecordHeader requires. It checks no ranges itself.
std::string FormatRecordHeader(const RecordHeader& header) {
    engine::Json j;
    j["snapfit"] = header.version;
    j["screen"] = {header.width, header.height};
    j["dpi"] = static_cast<double>(header.dpi);
    j["level"] = header.level;
    j["seed"] = header.seed;
    return engine::DumpJson(j);
}

std::string FormatTouchLine(const TouchLine& touch) {
    engine::Json j;
    j["frame"] = touch.frame;
    j["finger"] = touch.finger;
    j["phase"] = PhaseName(touch.phase);
    // A float widened to double prints in full and reads back as the same float.
    j["x"] = static_cast<double>(touch.x);
    j["y"] = static_cast<double>(touch.y);
    return engine::DumpJson(j);
}

// Key and text return early because their lines may carry no position: the parser would refuse "x"
// and "y" there as unknown keys. The other kinds break out to the shared lines that add it.
std::string FormatInputLine(const InputLine& input) {
    const engine::InputEvent& e = input.event;
    engine::Json j;
    j["frame"] = input.frame;
    // Floats widened to double print in full and read back as the same floats.
    switch (e.kind) {
    case engine::InputKind::Key:
        j["key"] = engine::KeyName(e.key);
        if (e.mods != engine::KeyMods::None) j["mods"] = engine::ModsName(e.mods);
        j["down"] = e.down;
        return engine::DumpJson(j);
    case engine::InputKind::Text:
        j["text"] = e.text;
        return engine::DumpJson(j);
    case engine::InputKind::Wheel:
        j["wheel"] = {static_cast<double>(e.wheel.x), static_cast<double>(e.wheel.y)};
        break;
    case engine::InputKind::Button:
        j["button"] = engine::ButtonName(e.button);
        j["down"] = e.down;
        break;
    case engine::InputKind::Mouse:
        j["mouse"] = "move";
        break;
    }
    j["x"] = static_cast<double>(e.position.x);
    j["y"] = static_cast<double>(e.position.y);
    return engine::DumpJson(j);
}

// Stops at the first bad line and reports its number. The touches and inputs read before it are
// dropped, so an error never comes with half a replay, though a header already read stays in the
// result. An empty file gives an empty result and no error.
TouchFileResult ReadTouchFile(const std::string& path) {
    TouchFileResult r;
    // A folder opens as a stream on some standard libraries and reads as an empty file.
    std::error_code ec;
    std::string text;
    // Setting errno to 0 for a path that is no folder keeps an older failure out of the message;
    // if the read then fails without setting it, EIO stands in. The ec overload keeps a missing
    // path from throwing.
    errno = std::filesystem::is_directory(path, ec) ? EISDIR : 0;
    if (errno != 0 || !engine::ReadFileBytes(path, text)) {
        r.error = "cannot read the replay file " + engine::QuotedText(path) + ": " +
                  std::strerror(errno != 0 ? errno : EIO);
        return r;
    }
    // Lies below the lowest allowed frame, so it also means that no touch or input has been read
    // yet.
    long long lastFrame = -1; // of the last touch or input line
    // Line by line as std::getline reads them: a last line needs no newline after it.
    for (size_t at = 0, number = 1; at < text.size(); ++number) {
        // With no newline left, find gives npos and the minimum turns that into the text's size.
        // For "ab" newline "cd", the ends are 2 and 5, and at goes 0, 3, 6, which is past the size
        // of 5 and ends the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines are skipped yet still counted, so reported numbers match an editor's. The
        // carriage return covers files with Windows line ends.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A recording's first line says what it was made on.
        if (lastFrame < 0 && !r.header && line.find("\"snapfit\"") != std::string::npos) {
            RecordHeader h;
            const std::string wrong = ParseRecordHeader(line, h);
            if (!wrong.empty()) {
                r.error = "replay file " + engine::QuotedText(path) + " line " + std::to_string(number) +
                          ": " + wrong;
                return r;
            }
            // Once set, a second header is not taken as one: it goes on to the touch parser, which
            // refuses its keys as unknown.
            r.header = h;
            continue;
        }
        // A touch line names a finger; an input line names its kind ("key", "text"...).
        engine::Json doc;
        std::string unused;
        const bool parsed = engine::ParseJson(line, doc, unused);
        TouchLine touch;
        InputLine input;
        // A line with neither kind's keys is read as a touch, as before there were others, and
        // a missing finger then names both.
        const bool isInput = doc.is_object() && !doc.contains("finger") && !doc.contains("phase") &&
                             std::any_of(std::begin(INPUT_KINDS), std::end(INPUT_KINDS),
                                         [&doc](std::string_view kind) { return doc.contains(kind); });
        std::string wrong;
        if (!parsed)
            wrong = "not JSON";
        else if (!doc.is_object())
            wrong = "expected a JSON object";
        else if (isInput)
            wrong = InputFromJson(doc, input);
        else {
            wrong = TouchFromJson(doc, touch);
            // A line with frame, x and y alone gets the message naming both sorts. One with a
            // "phase" is clearly meant as a touch, so it keeps the plain missing finger message.
            if (wrong == "missing \"finger\"" && !doc.contains("phase")) wrong = NO_KIND;
        }
        const long long frame = isInput ? input.frame : touch.frame;
        // Equal frames are fine, as several events can share one. Going back is refused, across
        // touches and inputs together: after frame 5, another 5 passes and a 4 does not. Feed
        // depends on this order, since it looks no further than the front of each queue.
        if (wrong.empty() && frame < lastFrame)
            wrong = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame);
        if (!wrong.empty()) {
            r.error =
                "replay file " + engine::QuotedText(path) + " line " + std::to_string(number) + ": " + wrong;
            r.touches.clear();
            r.inputs.clear();
            return r;
        }
        lastFrame = frame;
        if (isInput)
            r.inputs.push_back(std::move(input));
        else
            r.touches.push_back(touch);
    }
    return r;
}

// Recording is optional: without an open record, WriteHeader and Feed skip their writing and
// touches and inputs still reach the engine.
bool TouchFeed::OpenRecord(const std::string& path, std::string& error) { return record_.Open(path, error); }

// Call after OpenRecord and before the first Feed: ReadTouchFile takes a header only ahead of the
// first touch or input line.
void TouchFeed::WriteHeader(const RecordHeader& header) {
    if (record_.IsOpen()) record_.WriteLine(FormatRecordHeader(header));
}

// Lines must be queued in frame order. With 9 queued before 4, the 4 waits behind it and is
// applied at frame 9. lastFrame_ keeps the highest frame over both queues, whatever the order.
void TouchFeed::Queue(const TouchLine& touch) {
    queue_.push_back(touch);
    if (touch.frame > lastFrame_) lastFrame_ = touch.frame;
}

void TouchFeed::Queue(const InputLine& input) {
    inputQueue_.push_back(input);
    if (input.frame > lastFrame_) lastFrame_ = input.frame;
}

// Applies everything due up to this frame, touches first and then inputs. Order holds within each
// queue, but a file's interleaving of the two within one frame does not. A frame with nothing due
// does nothing.
void TouchFeed::Feed(long long frame) {
    while (!queue_.empty() && queue_.front().frame <= frame) {
        TouchLine t = queue_.front();
        queue_.pop_front();
        // A late touch is applied now, and recorded as the frame that applied it.
        t.frame = frame;
        // A touch queued for frame 3 but first fed at frame 5 reaches the engine and the recording
        // as 5, so a replay of the recording applies it when this run did.
        engine::Touch::Get().Push({t.phase, t.finger, {t.x, t.y}, frame});
        if (record_.IsOpen()) record_.WriteLine(FormatTouchLine(t));
    }
    while (!inputQueue_.empty() && inputQueue_.front().frame <= frame) {
        // Moved out before pop_front destroys the element; the typed text of an event need not be
        // copied.
        InputLine in = std::move(inputQueue_.front());
        inputQueue_.pop_front();
        in.frame = frame;
        in.event.frame = frame;
        // The event carries its frame while it is pushed, and in stays usable afterwards because
        // the recording below still needs it.
        engine::InputEvents::Get().Push(in.event);
        // The line keeps the event's frame out of it: it is the line's own.
        in.event.frame = -1;
        if (record_.IsOpen()) record_.WriteLine(FormatInputLine(in));
    }
}

bool TouchFeed::CloseRecord(std::string& error) { return record_.Close(error); }

} // namespace snapfit
