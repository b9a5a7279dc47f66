// The first minutes on the real game, run whole and headless: the first-run guide and the idle
// hint as a trace tells them, with replayed touches.
#include "run_game.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using e2e::Drag;
using e2e::Events;
using e2e::ReadTrace;
using e2e::RunGame;
using e2e::RunResult;
using e2e::TouchAt;
using json = engine::Json;

class FirstMinutes : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch.Path(name); }
    /// The real game headless at this level number, with a preference file of its own.
    std::vector<json> Run(int level, const std::string& args) {
        RunResult r = RunGame("--headless --prefs " + Path("prefs.json") + " --level " +
                              std::to_string(level) + " " + args + " --trace " + Path("t.jsonl"));
        EXPECT_EQ(r.status, 0) << r.output;
        return ReadTrace(Path("t.jsonl"));
    }
    std::string Replay(const std::string& touches) {
        std::ofstream(Path("touches.jsonl")) << touches;
        return "--replay " + Path("touches.jsonl");
    }

    e2e::ScratchDir scratch{"hint"};
};

using Point = std::array<double, 2>;

Point CardCentre(const json& loaded, int id) {
    const auto& r = loaded["cards"].at(static_cast<size_t>(id))["screen"];
    return {r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2};
}

Point SlotOf(const json& loaded, int type) {
    for (const json& s : loaded["slots"])
        if (s["type"] == type) return {s["screen"][0].get<double>(), s["screen"][1].get<double>()};
    ADD_FAILURE() << "no slot of type " << type;
    return {0, 0};
}

long long FrameOf(const json& e) { return e["frame"].get<long long>(); }

TEST_F(FirstMinutes, TheGuideShowsOnTheFirstLevelUntilItsCardIsPressedAndNeverAfterASuccess) {
    // With no touch the guide shows soon after the strip is filled, and stays.
    const auto quiet = Run(0, "--frames 240");
    const auto shown = Events(quiet, "hint_shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["guide"], true);
    EXPECT_EQ(shown[0]["card"], 0);
    EXPECT_EQ(shown[0]["slot"], 1);
    const json loaded = Events(quiet, "level_loaded").at(0);
    EXPECT_LT(FrameOf(shown[0]) - FrameOf(loaded), 60);
    EXPECT_TRUE(Events(quiet, "hint_hidden").empty());

    // The first card pressed while the hand carries its ghost (a second after the guide came),
    // dragged into its slot; then nine seconds without a touch.
    const long long press = FrameOf(shown[0]) + 60;
    const auto played = Run(0, Replay(Drag(press, CardCentre(loaded, 0), SlotOf(loaded, 1)) +
                                      TouchAt(press + 560, "hover", {5, 5})));
    const auto hidden = Events(played, "hint_hidden");
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(FrameOf(hidden[0]), press) << "gone with the press";
    const auto pressed = Events(played, "card_pressed");
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(FrameOf(pressed[0]), press) << "which the guide let through";
    const auto drops = Events(played, "drop");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]["success"], true);
    // Only the idle hint comes back, six seconds after the game waits again.
    const auto later = Events(played, "hint_shown");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1]["guide"], false);
    EXPECT_EQ(later[1]["card"], 0);
    EXPECT_EQ(later[1]["slot"], 2);
    EXPECT_NEAR(static_cast<double>(FrameOf(later[1]) - FrameOf(drops[0])), 6 * 60 + 15, 30);
}

TEST_F(FirstMinutes, OnALaterLevelTheIdleHintShowsAfterSixSecondsAndATouchHidesIt) {
    const auto quiet = Run(1, "--frames 480");
    const auto shown = Events(quiet, "hint_shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["guide"], false);
    EXPECT_EQ(shown[0]["card"], 0);
    EXPECT_EQ(shown[0]["slot"], 1);
    const json loaded = Events(quiet, "level_loaded").at(0);
    EXPECT_NEAR(static_cast<double>(FrameOf(shown[0]) - FrameOf(loaded)), 6 * 60, 30);

    // A tap on the sky ends it; six seconds later it is back.
    const long long tap = FrameOf(shown[0]) + 30;
    const auto tapped =
        Run(1, Replay(TouchAt(tap, "down", {540, 1750}) + TouchAt(tap + 1, "up", {540, 1750})) +
                   " --frames " + std::to_string(tap + 420));
    const auto hidden = Events(tapped, "hint_hidden");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(FrameOf(hidden[0]), tap);
    const auto again = Events(tapped, "hint_shown");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]["guide"], false);
    EXPECT_NEAR(static_cast<double>(FrameOf(again[1]) - tap), 6 * 60, 5);
    EXPECT_TRUE(Events(tapped, "card_pressed").empty()) << "the hint's hand presses nothing";
    EXPECT_TRUE(Events(tapped, "drop").empty());
}

} // namespace
