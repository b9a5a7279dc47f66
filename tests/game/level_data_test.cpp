// Levels that cannot be won are refused as they load, with one line naming the file, the
// JSON path and what is missing.

#include "platform/world/world.h"
#include "testkit/engine/headless.h"
#include "testkit/game/game_fixture.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

using namespace engine;

namespace {

// Breaks a playable game fixture in one place per row, loads the main scene from it, and checks
// the reported error. A row edits one fixture file as plain text, so the rest of the game stays
// valid and the refusal can be put down to that edit. The parameterised test does the edit, the
// load and the checks, and the table below supplies the rows. A separate test does the same for a
// Human whose animator lacks the trigger it sets, with a small scene of its own.
struct UnplayableRow {
    const char* what;
    const char* file;  ///< The fixture file changed.
    // Must match the fixture's text exactly, spaces included, since the search is on raw text and
    // not on parsed JSON.
    const char* from;  ///< Its first occurrence of this text is replaced...
    // An empty string deletes the matched text.
    const char* to;    ///< ...by this.
    const char* error; ///< How the line starts, after "<asset folder>/".
};

// Headless already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Unplayable : public testkit::Headless, public ::testing::WithParamInterface<UnplayableRow> {};

TEST_P(Unplayable, LevelIsRefusedAtLoadWithOneLine) {
    const UnplayableRow& row = GetParam();
    UseTempAssets();
    // Written out for each row before its edit, so one row's change does not carry into the next.
    testkit::WriteGameFixture(TempDir(), 1);
    // A controller with a state but no transitions. Of the rows, only the last one points an
    // animator at it.
    WriteFile(
        "anim/idle.json",
        R"({ "type": "AnimatorController", "states": [ { "name": "Idle", "clip": { "loop": true } } ] })");
    std::ifstream in(TempDir() + "/" + row.file);
    std::stringstream text;
    text << in.rdbuf();
    std::string changed = text.str();
    const size_t at = changed.find(row.from);
    // Stops a row whose text is no longer in the fixture, which would otherwise have nothing to
    // change. A file that could not be opened reads as empty text and stops here too.
    ASSERT_NE(at, std::string::npos) << row.from;
    changed.replace(at, std::string(row.from).size(), row.to);
    WriteFile(row.file, changed);

    // Loading the main scene is enough to reach faults in the levels, models and pieces it leads
    // to.
    ASSERT_FALSE(world->LoadScene("scenes/main.json")) << row.what;
    const std::string error = world->LastLoadError();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the rest of the message is left free.
    EXPECT_EQ(error.rfind(TempDir() + "/" + row.error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(world->Objects().empty()) << "nothing half-loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Unplayable,
    ::testing::Values(
        UnplayableRow{"no level at all", "data/game.json", R"({ "asset": "levels/level.json" })", "",
                      "data/game.json: at /: levelDatas needs at least one level"},
        UnplayableRow{
            "the model has no slot of a card's type", "templates/model.json", R"({ "type": "Insert3" })",
            R"({ "type": "Insert4" })",
            "levels/level.json: at /item: the model has no slot for Insert3 that its piece can find"},
        UnplayableRow{
            "a slot without a collider", "templates/model.json",
            R"({ "type": "BoxCollider", "size": [0.9, 0.9, 0.2] },)", "",
            "levels/level.json: at /item: the model has no slot for Insert1 that its piece can find"},
        UnplayableRow{
            "a slot far behind the model, past the sensor's reach", "templates/model.json",
            R"(, 0], "components": [)", R"(, 500], "components": [)",
            "levels/level.json: at /item: the model's slot for Insert1 lies out of reach of the piece's "
            "sensor dropped over it"},
        UnplayableRow{
            "slots outside the box the camera frames", "templates/model.json", R"("position": [0, 1, 0] })",
            R"("position": [0, 1, 0], "components": [ { "type": "FrameTarget", "size": [0.1, 0.1] } ] })",
            "levels/level.json: at /item: the model's slot for Insert1 lies outside the box the camera "
            "frames"},
        UnplayableRow{
            "a slot on a layer its piece's sensor skips", "templates/piece3.json", R"("hitMask": [6])",
            R"("hitMask": [7])",
            "levels/level.json: at /item: the model has no slot for Insert3 that its piece can find"},
        UnplayableRow{
            "a piece without its drag", "templates/piece2.json",
            R"({ "type": "ItemDrag", "fields": { "type": "Insert2" }, "sensor": { "ref": "probe" } })",
            R"({ "type": "Sensor" })",
            "levels/level.json: at /objectData: the piece for Insert2 (levels/objects.json) needs an "
            "ItemDrag of type Insert2 on its root"},
        UnplayableRow{
            "a piece of another type", "templates/piece2.json", R"({ "type": "Insert2" })",
            R"({ "type": "Insert1" })",
            "levels/level.json: at /objectData: the piece for Insert2 (levels/objects.json) needs an "
            "ItemDrag of type Insert2 on its root"},
        UnplayableRow{"a drag without a sensor", "templates/piece4.json", R"(, "sensor": { "ref": "probe" })",
                      "",
                      "levels/level.json: at /objectData: the ItemDrag of the piece for Insert4 needs a "
                      "sensor that reaches"},
        UnplayableRow{
            "a sensor that reaches nothing", "templates/piece1.json", R"("raycastLength": 2)",
            R"("raycastLength": 0)",
            "levels/level.json: at /objectData: the ItemDrag of the piece for Insert1 needs a sensor that "
            "reaches"},
        UnplayableRow{
            "an animated model the win cannot start", "templates/animated.json",
            R"(, { "type": "ItemController", "animator": { "ref": "a" } })", "",
            "levels/level.json: at /itemAnimtion: the animated model needs an ItemController with an "
            "animator on its root"},
        UnplayableRow{
            "a win trigger that names nothing", "templates/animated.json", R"({ "type": "Animator" })",
            R"({ "type": "Animator", "controller": { "asset": "anim/idle.json" } })",
            "levels/level.json: at /itemAnimtion: the animated model's controller anim/idle.json has no "
            "transition on the trigger \"Run\""}),
    [](const auto& row) {
        // gtest accepts only letters, digits and underscores here, and names must be unique: "no
        // level at all" becomes "no_level_at_all". Two descriptions that differ only in
        // punctuation would clash.
        std::string name = row.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

class HumanTrigger : public testkit::Headless {};

// The pencil volley's figure sets "Run" on its animator: a controller without it is refused.
TEST_F(HumanTrigger, AControllerWithoutTheRunTriggerIsRefused) {
    UseTempAssets();
    WriteFile(
        "anim/idle.json",
        R"({ "type": "AnimatorController", "states": [ { "name": "Idle", "clip": { "loop": true } } ] })");
    // One object holds both components, and the Human's reference names that same object.
    WriteFile("scenes/s.json", R"({ "objects": [ { "id": "h", "components": [
        { "type": "Human", "animator": { "ref": "h" } },
        { "type": "Animator", "controller": { "asset": "anim/idle.json" } } ] } ] })");
    ASSERT_FALSE(world->LoadScene("scenes/s.json"));
    // Compared in full, unlike the rows above. The path ends at the Human's animator field,
    // component 0, not at the Animator itself, because the Human is what needs the trigger.
    EXPECT_EQ(world->LastLoadError(), TempDir() +
                                          "/scenes/s.json: at /objects/0/components/0/animator: the "
                                          "animator's controller has no transition on the trigger \"Run\"");
}

} // namespace
