#include "app/touch_feed.h"

#include "app/options.h"
#include "platform/base/file_bytes.h"
#include "platform/base/json_text.h"
#include "platform/log/log.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace snapfit {
namespace {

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
    constexpr size_t LONGEST = 80;
    std::string text = j.is_string() ? "\"" + j.get<std::string>() + "\"" : engine::DumpJson(j);
    if (text.size() > LONGEST) text = text.substr(0, LONGEST - 3) + "...";
    return engine::PrintableText(text);
}

} // namespace

std::string ParseTouchLine(const std::string& text, TouchLine& out) {
    engine::Json doc;
    std::string unused;
    if (!engine::ParseJson(text, doc, unused)) return "not JSON";
    if (!doc.is_object()) return "expected a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "frame" && it.key() != "finger" && it.key() != "phase" && it.key() != "x" &&
            it.key() != "y")
            return "unknown key \"" + engine::PrintableText(it.key()) + "\"";
    const auto integer = [&](const char* key, long long max, long long& v) -> std::string {
        if (!doc.contains(key)) return std::string("missing \"") + key + "\"";
        const auto& j = doc[key];
        if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > max)
            return std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max) +
                   ", got " + Shown(j);
        v = j.get<long long>();
        return "";
    };
    const auto number = [&](const char* key, float& v) -> std::string {
        if (!doc.contains(key)) return std::string("missing \"") + key + "\"";
        const auto& j = doc[key];
        if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 1e7)
            return std::string("\"") + key + "\" must be a number of pixels, got " + Shown(j);
        v = j.get<float>();
        return "";
    };
    TouchLine t;
    long long finger = 0;
    // A touch no run could reach would keep the replay going for ever: the longest run --frames
    // allows ends at its frame MAX_FRAMES - 1.
    if (auto e = integer("frame", Options::MAX_FRAMES - 1, t.frame); !e.empty()) return e;
    if (auto e = integer("finger", 31, finger); !e.empty()) return e;
    t.finger = static_cast<int>(finger);
    if (!doc.contains("phase")) return "missing \"phase\"";
    const auto& phase = doc["phase"];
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
    if (auto e = number("x", t.x); !e.empty()) return e;
    if (auto e = number("y", t.y); !e.empty()) return e;
    out = t;
    return "";
}

std::string ParseRecordHeader(const std::string& text, RecordHeader& out) {
    engine::Json doc;
    std::string unused;
    if (!engine::ParseJson(text, doc, unused) || !doc.is_object()) return "expected a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "snapfit" && it.key() != "screen" && it.key() != "dpi" && it.key() != "level" &&
            it.key() != "seed")
            return "unknown header key \"" + engine::PrintableText(it.key()) + "\"";
    const auto whole = [&](const nlohmann::ordered_json& j, long long min, long long max, long long& v) {
        if (!j.is_number_integer() || j.get<long long>() < min || j.get<long long>() > max) return false;
        v = j.get<long long>();
        return true;
    };
    RecordHeader h;
    if (!doc.contains("snapfit") || !doc["snapfit"].is_string())
        return "\"snapfit\" must be the program's version";
    h.version = doc["snapfit"].get<std::string>();
    long long w = 0, ht = 0, level = 0, seed = 0;
    const auto screen = doc.value("screen", nlohmann::ordered_json());
    if (!screen.is_array() || screen.size() != 2 || !whole(screen[0], 1, 16384, w) ||
        !whole(screen[1], 1, 16384, ht))
        return "\"screen\" must be [width, height] in pixels, each from 1 to 16384, got " + Shown(screen);
    const auto dpi = doc.value("dpi", nlohmann::ordered_json());
    if (!dpi.is_number() || !(dpi.get<double>() > 0) || dpi.get<double>() > 10000)
        return "\"dpi\" must be a number above 0 and at most 10000, got " + Shown(dpi);
    if (!whole(doc.value("level", nlohmann::ordered_json()), 0, 1'000'000'000, level))
        return "\"level\" must be a whole number from 0 to 1000000000, got " +
               Shown(doc.value("level", nlohmann::ordered_json()));
    if (!whole(doc.value("seed", nlohmann::ordered_json()), 0, 1LL << 62, seed))
        return "\"seed\" must be a whole number from 0 to 4611686018427387904, got " +
               Shown(doc.value("seed", nlohmann::ordered_json()));
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(ht);
    h.dpi = dpi.get<float>();
    h.level = static_cast<int>(level);
    h.seed = static_cast<unsigned long long>(seed);
    out = h;
    return "";
}

std::string FormatRecordHeader(const RecordHeader& header) {
    nlohmann::ordered_json j;
    j["snapfit"] = header.version;
    j["screen"] = {header.width, header.height};
    j["dpi"] = static_cast<double>(header.dpi);
    j["level"] = header.level;
    j["seed"] = header.seed;
    return engine::DumpJson(j);
}

std::string FormatTouchLine(const TouchLine& touch) {
    nlohmann::ordered_json j;
    j["frame"] = touch.frame;
    j["finger"] = touch.finger;
    j["phase"] = PhaseName(touch.phase);
    // A float widened to double prints in full and reads back as the same float.
    j["x"] = static_cast<double>(touch.x);
    j["y"] = static_cast<double>(touch.y);
    return engine::DumpJson(j);
}

TouchFileResult ReadTouchFile(const std::string& path) {
    TouchFileResult r;
    // A folder opens as a stream on some standard libraries and reads as an empty file.
    std::error_code ec;
    std::string text;
    errno = std::filesystem::is_directory(path, ec) ? EISDIR : 0;
    if (errno != 0 || !engine::ReadFileBytes(path, text)) {
        r.error = "cannot read the replay file " + engine::QuotedText(path) + ": " +
                  std::strerror(errno != 0 ? errno : EIO);
        return r;
    }
    // Line by line as std::getline reads them: a last line needs no newline after it.
    for (size_t at = 0, number = 1; at < text.size(); ++number) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A recording's first line says what it was made on.
        if (r.touches.empty() && !r.header && line.find("\"snapfit\"") != std::string::npos) {
            RecordHeader h;
            const std::string wrong = ParseRecordHeader(line, h);
            if (!wrong.empty()) {
                r.error = "replay file " + engine::QuotedText(path) + " line " + std::to_string(number) +
                          ": " + wrong;
                return r;
            }
            r.header = h;
            continue;
        }
        TouchLine t;
        std::string wrong = ParseTouchLine(line, t);
        if (wrong.empty() && !r.touches.empty() && t.frame < r.touches.back().frame)
            wrong = "frame " + std::to_string(t.frame) + " comes after frame " +
                    std::to_string(r.touches.back().frame);
        if (!wrong.empty()) {
            r.error =
                "replay file " + engine::QuotedText(path) + " line " + std::to_string(number) + ": " + wrong;
            r.touches.clear();
            return r;
        }
        r.touches.push_back(t);
    }
    return r;
}

bool TouchFeed::OpenRecord(const std::string& path, std::string& error) { return record_.Open(path, error); }

void TouchFeed::WriteHeader(const RecordHeader& header) {
    if (record_.IsOpen()) record_.WriteLine(FormatRecordHeader(header));
}

void TouchFeed::Queue(const TouchLine& touch) {
    queue_.push_back(touch);
    if (touch.frame > lastFrame_) lastFrame_ = touch.frame;
}

void TouchFeed::Feed(long long frame) {
    while (!queue_.empty() && queue_.front().frame <= frame) {
        TouchLine t = queue_.front();
        queue_.pop_front();
        // A late touch is applied now, and recorded as the frame that applied it.
        t.frame = frame;
        engine::Touch::Get().Push({t.phase, t.finger, {t.x, t.y}, frame});
        if (record_.IsOpen()) record_.WriteLine(FormatTouchLine(t));
    }
}

bool TouchFeed::CloseRecord(std::string& error) { return record_.Close(error); }

} // namespace snapfit
