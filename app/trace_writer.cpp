/*
 * Turns the watched game's callbacks into JSON text, one line for each event. A callback packs its
 * values into a JSON object, Fields strips that object's braces, and Write joins the result to a
 * common head of frame, time and event name. Frame and time are read from the engine clock when
 * the callback runs, not passed in by the caller. Events that arrive while the file isn't open are
 * dropped.
 */
#include "app/trace_writer.h"

#include "platform/base/json_text.h"
#include "platform/time/time.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace snapfit {
namespace {

using Json = nlohmann::ordered_json;

// Rounded so a line reads plainly; the trace compares runs, and equal runs round equally.
double Pixels(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

// Types are written as their enum value, so changing an enumerator's value changes what a trace
// says.
int TypeNumber(ObjectType type) { return static_cast<int>(type); }

Json CardsJson(const std::vector<CardView>& cards) {
    // Starts as an array because a default Json is null: with no cards the line holds [] rather
    // than null.
    Json out = Json::array();
    for (const CardView& c : cards)
        out.push_back({{"id", c.id},
                       {"type", TypeNumber(c.type)},
                       {"screen", {Pixels(c.min.x), Pixels(c.min.y), Pixels(c.size.x), Pixels(c.size.y)}}});
    return out;
}

// The fields after "event", as JSON text without its braces.
std::string Fields(const Json& j) {
    // {"index":3} becomes "index":3, and an empty object becomes an empty string, which Write
    // takes as no fields.
    const std::string text = engine::DumpJson(j);
    return text.size() > 2 ? text.substr(1, text.size() - 2) : std::string();
}

} // namespace

bool TraceWriter::Open(const std::string& path, std::string& error) { return file_.Open(path, error); }

bool TraceWriter::Close(std::string& error) { return file_.Close(error); }

void TraceWriter::Write(const char* event, const std::string& fields) {
    if (!file_.IsOpen()) return;
    // Rounded to four decimals: 1.23456 is written as 1.2346.
    const double time = std::round(engine::Time::Now() * 10000.0) / 10000.0;
    // The ordered JSON type keeps insertion order, so these three keys lead the line.
    Json head{{"frame", engine::Time::FrameCount()}, {"time", time}, {"event", event}};
    std::string line = engine::DumpJson(head);
    if (!fields.empty()) {
        // Drops the head's closing brace so the fields can follow inside the same object; this
        // relies on the dumped text ending in that brace.
        line.pop_back();
        line += "," + fields + "}";
    }
    file_.WriteLine(line);
}

void TraceWriter::OnLevelLoaded(int level, int index, const std::vector<CardView>& cards,
                                const std::vector<SlotView>& slots) {
    // An array from the start, so a level without slots still writes [].
    Json s = Json::array();
    for (const SlotView& v : slots)
        s.push_back({{"type", TypeNumber(v.type)}, {"screen", {Pixels(v.screen.x), Pixels(v.screen.y)}}});
    Write("level_loaded",
          Fields({{"level", level}, {"index", index}, {"cards", CardsJson(cards)}, {"slots", s}}));
}

void TraceWriter::OnStrip(const std::vector<CardView>& cards) {
    Write("strip", Fields({{"cards", CardsJson(cards)}}));
}

void TraceWriter::OnCardPressed(int id, ObjectType type) {
    Write("card_pressed", Fields({{"id", id}, {"type", TypeNumber(type)}}));
}

void TraceWriter::OnDrop(ObjectType type, ObjectType slot, bool success) {
    Write("drop", Fields({{"type", TypeNumber(type)}, {"slot", TypeNumber(slot)}, {"success", success}}));
}

void TraceWriter::OnMatch(ObjectType type, bool success) {
    Write("match_event", Fields({{"type", TypeNumber(type)}, {"success", success}}));
}

void TraceWriter::OnLanded(ObjectType type) { Write("landed", Fields({{"type", TypeNumber(type)}})); }

void TraceWriter::OnWin(int index) { Write("win", Fields({{"index", index}})); }
// Events without data pass an empty string, so their line is the head alone.
void TraceWriter::OnFinish() { Write("finish", ""); }
void TraceWriter::OnPanelShown() { Write("panel_shown", ""); }
void TraceWriter::OnContinue() { Write("continue", ""); }
void TraceWriter::OnPencil() { Write("pencil", ""); }

void TraceWriter::OnSaved(const std::string& key, int value) {
    Write("saved", Fields({{"key", key}, {"value", value}}));
}

void TraceWriter::OnHintShown(int card, ObjectType slot, bool guide) {
    Write("hint_shown", Fields({{"card", card}, {"slot", TypeNumber(slot)}, {"guide", guide}}));
}

void TraceWriter::OnHintHidden() { Write("hint_hidden", ""); }

void TraceWriter::OnReloaded(const std::string& file) { Write("reloaded", Fields({{"file", file}})); }

// JSON escaping keeps quotes and line breaks in the error text from splitting the line.
void TraceWriter::OnReloadFailed(const std::string& file, const std::string& error) {
    Write("reload_failed", Fields({{"file", file}, {"error", error}}));
}

} // namespace snapfit
