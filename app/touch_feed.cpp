#include "app/touch_feed.h"

#include <cmath>
#include <fstream>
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

} // namespace

std::string ParseTouchLine(const std::string& text, TouchLine& out) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "not JSON";
    if (!doc.is_object()) return "expected a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "frame" && it.key() != "finger" && it.key() != "phase" && it.key() != "x" &&
            it.key() != "y")
            return "unknown key \"" + it.key() + "\"";
    const auto integer = [&](const char* key, long long max, long long& v) -> std::string {
        if (!doc.contains(key)) return std::string("missing \"") + key + "\"";
        const auto& j = doc[key];
        if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > max)
            return std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max) +
                   ", got " + j.dump();
        v = j.get<long long>();
        return "";
    };
    const auto number = [&](const char* key, float& v) -> std::string {
        if (!doc.contains(key)) return std::string("missing \"") + key + "\"";
        const auto& j = doc[key];
        if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 1e7)
            return std::string("\"") + key + "\" must be a number of pixels, got " + j.dump();
        v = j.get<float>();
        return "";
    };
    TouchLine t;
    long long finger = 0;
    if (auto e = integer("frame", 1LL << 40, t.frame); !e.empty()) return e;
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
        return "\"phase\" must be \"down\", \"move\", \"up\" or \"hover\", got " + phase.dump();
    if (auto e = number("x", t.x); !e.empty()) return e;
    if (auto e = number("y", t.y); !e.empty()) return e;
    out = t;
    return "";
}

std::string FormatTouchLine(const TouchLine& touch) {
    nlohmann::ordered_json j;
    j["frame"] = touch.frame;
    j["finger"] = touch.finger;
    j["phase"] = PhaseName(touch.phase);
    // A float widened to double prints in full and reads back as the same float.
    j["x"] = static_cast<double>(touch.x);
    j["y"] = static_cast<double>(touch.y);
    return j.dump();
}

TouchFileResult ReadTouchFile(const std::string& path) {
    TouchFileResult r;
    std::ifstream in(path);
    if (!in) {
        r.error = "cannot read the replay file '" + path + "'";
        return r;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        TouchLine t;
        std::string wrong = ParseTouchLine(line, t);
        if (wrong.empty() && !r.touches.empty() && t.frame < r.touches.back().frame)
            wrong = "frame " + std::to_string(t.frame) + " comes after frame " +
                    std::to_string(r.touches.back().frame);
        if (!wrong.empty()) {
            r.error = "replay file '" + path + "' line " + std::to_string(number) + ": " + wrong;
            r.touches.clear();
            return r;
        }
        r.touches.push_back(t);
    }
    if (in.bad()) r.error = "cannot read the replay file '" + path + "'";
    return r;
}

bool TouchFeed::OpenRecord(const std::string& path, std::string& error) { return record_.Open(path, error); }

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
