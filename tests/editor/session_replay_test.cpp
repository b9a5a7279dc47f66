// An editing session as a replay file: made by driving the editor in process, then replayed
// by the program headless onto a second copy of the assets, which must come out the same; and
// the game then played on what the session saved.

#include "editor_driver.h"
#include "testkit/engine/headless.h"

#include "platform/base/json_text.h"
#include "platform/object/transform.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>

namespace editortest {
namespace {

/// The replay file's line for an event of the editor's input (the format the program reads).
std::string Line(long long frame, const engine::InputEvent& e) {
    engine::Json j = {{"frame", frame}};
    switch (e.kind) {
    case engine::InputKind::Key:
        j["key"] = engine::KeyName(e.key);
        if (e.mods != engine::KeyMods::None) j["mods"] = engine::ModsName(e.mods);
        j["down"] = e.down;
        break;
    case engine::InputKind::Text:
        j["text"] = e.text;
        break;
    case engine::InputKind::Wheel:
        j["wheel"] = {e.wheel.x, e.wheel.y};
        j["x"] = e.position.x;
        j["y"] = e.position.y;
        break;
    case engine::InputKind::Button:
        j["button"] = engine::ButtonName(e.button);
        j["down"] = e.down;
        j["x"] = e.position.x;
        j["y"] = e.position.y;
        break;
    case engine::InputKind::Mouse:
        j["mouse"] = "move";
        j["x"] = e.position.x;
        j["y"] = e.position.y;
        break;
    }
    return engine::DumpJson(j);
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun Program(const std::string& args, const std::string& env = "") {
    ProgramRun r;
    FILE* pipe = popen((env + std::string(SNAPFIT_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) r.output += buffer.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

/// The screen point of the slot of `type` (2: Insert2) in the game's first level_loaded trace line.
std::array<double, 2> SlotOnScreen(const std::string& trace, int type) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        engine::Json j;
        std::string error;
        if (!engine::ParseJson(line, j, error) || j.value("event", "") != "level_loaded") continue;
        for (const auto& slot : j["slots"])
            if (slot["type"] == type)
                return {slot["screen"][0].get<double>(), slot["screen"][1].get<double>()};
    }
    ADD_FAILURE() << "no level_loaded line with a slot of type " << type;
    return {0, 0};
}

TEST(EditorSession, AMovedSlotIsSavedAloneReplaysTheSameAndTheGameWinsWithIt) {
    ScratchAssets edited;
    ScratchAssets replayed;
    const std::string original = edited.Read(PENCILBOX_MODEL);
    std::string replay;
    {
        Driver d(edited.Dir().string());
        engine::GameObject* slot = d.Find("SlotPencil");
        ASSERT_NE(slot, nullptr);
        d.SelectInHierarchy(*slot);
        const engine::Transform* t = slot->GetTransform();
        const glm::vec2 o = d.OnScreen(t->Position());
        const glm::vec2 tip =
            d.OnScreen(t->Parent()->TransformPoint(t->LocalPosition() + glm::vec3(1, 0, 0)));
        const glm::vec2 grab = o + glm::normalize(tip - o) * 60.0f;
        d.Drag(grab, grab + (tip - o) * 0.5f, 8, true);
        d.Key(engine::Key::S, engine::KeyMods::Ctrl);
        ASSERT_TRUE(d.Ed().EditedFiles().empty()) << d.Ed().Status();
        for (const auto& [frame, e] : d.Fed()) replay += Line(frame, e) + "\n";
    }
    const std::string saved = edited.Read(PENCILBOX_MODEL);
    ASSERT_NE(saved, original);
    // Exactly the one value: the lines differ in that slot's x alone.
    std::istringstream a(original), b(saved);
    int differing = 0;
    for (std::string la, lb; std::getline(a, la) && std::getline(b, lb);)
        if (la != lb) {
            ++differing;
            EXPECT_NE(la.find("\"position\": [-1.7, 0.0, 0]"), std::string::npos) << la;
            EXPECT_NE(lb.find("\"position\": [-1.2, 0.0, 0]"), std::string::npos) << lb;
        }
    EXPECT_EQ(differing, 1);

    // The same session replayed by the program, headless, on the other copy.
    const std::string replayPath = (replayed.Dir() / "session.jsonl").string();
    std::ofstream(replayPath) << replay;
    const ProgramRun session =
        Program("--edit --headless --dpi 96 --assets " + replayed.Dir().string() + " --replay " + replayPath);
    ASSERT_EQ(session.status, 0) << session.output;
    EXPECT_EQ(replayed.Read(PENCILBOX_MODEL), saved);

    // The game loads the moved slot, and the autoplay still wins: the piece goes there.
    const std::string movedTrace = (replayed.Dir() / "moved.jsonl").string();
    const std::string shippedTrace = (replayed.Dir() / "shipped.jsonl").string();
    const ProgramRun moved = Program("--headless --autoplay 1 --level 0 --assets " + replayed.Dir().string() +
                                     " --trace " + movedTrace);
    ASSERT_EQ(moved.status, 0) << moved.output;
    const ProgramRun shipped = Program("--headless --autoplay 1 --level 0 --assets " +
                                       std::string(SNAPFIT_SOURCE_DIR) + "/assets --trace " + shippedTrace);
    ASSERT_EQ(shipped.status, 0) << shipped.output;
    const auto now = SlotOnScreen(testkit::ReadText(movedTrace), 2);
    const auto before = SlotOnScreen(testkit::ReadText(shippedTrace), 2);
    EXPECT_GT(std::abs(now[0] - before[0]) + std::abs(now[1] - before[1]), 10)
        << "the slot is drawn elsewhere";
    EXPECT_NE(testkit::ReadText(movedTrace).find("\"event\":\"win\""), std::string::npos);
}

TEST(EditorSession, ANewLevelFromTheMenuWithItsSlotsPlacedByHandleIsPlayableAndWon) {
    ScratchAssets edited;
    ScratchAssets replayed;
    std::string replay;
    // Each slot moved its own way: (axis, units).
    const std::vector<std::pair<std::string, std::pair<int, float>>> moves = {
        {"SlotBox", {0, -0.3f}}, {"SlotBall", {0, 0.3f}}, {"SlotDrum", {1, -0.2f}}, {"SlotCone", {1, -0.4f}}};
    std::map<std::string, glm::vec3> placed;
    {
        Driver d(edited.Dir().string());
        d.ClickItem("Game Data");
        d.ClickItem("New Level...");
        d.Key(engine::Key::A, engine::KeyMods::Ctrl);
        d.Type("meadow");
        d.ClickItem("Create");
        ASSERT_FALSE(d.Ed().StatusIsError()) << d.Ed().Status();
        ASSERT_TRUE(std::filesystem::exists(edited.Dir() / "levels/meadow/level.json"));
        for (const auto& [name, move] : moves) {
            engine::GameObject* slot = d.Find(name);
            ASSERT_NE(slot, nullptr) << name << " is not in the new level";
            const glm::vec3 before = slot->GetTransform()->LocalPosition();
            d.MoveByHandle(*slot, move.first, move.second);
            EXPECT_NEAR(slot->GetTransform()->LocalPosition()[move.first], before[move.first] + move.second,
                        1e-5)
                << name;
            placed[name] = slot->GetTransform()->LocalPosition();
        }
        EXPECT_EQ(d.Ed().EditedFiles(), std::vector<std::string>{"templates/meadow/model.json"});
        d.ClickItem("File");
        d.ClickItem("Save");
        ASSERT_TRUE(d.Ed().EditedFiles().empty()) << d.Ed().Status();
        EXPECT_TRUE(d.Ed().Problems().empty());
        for (const auto& [frame, e] : d.Fed()) replay += Line(frame, e) + "\n";
    }
    const std::string model = edited.Read("templates/meadow/model.json");
    // Each slot is saved where its handle put it.
    engine::Json doc;
    std::string error;
    ASSERT_TRUE(engine::ParseJson(model, doc, error)) << error;
    for (const auto& [slotName, at] : placed) {
        const std::string name = slotName;
        const auto entry = std::find_if(doc["objects"].begin(), doc["objects"].end(),
                                        [&](const engine::Json& e) { return e.value("name", "") == name; });
        ASSERT_NE(entry, doc["objects"].end()) << name;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ((*entry)["position"][static_cast<size_t>(i)].get<float>(), at[i]) << name;
    }

    const std::string replayPath = (replayed.Dir() / "session.jsonl").string();
    std::ofstream(replayPath) << replay;
    const ProgramRun session =
        Program("--edit --headless --dpi 96 --assets " + replayed.Dir().string() + " --replay " + replayPath);
    ASSERT_EQ(session.status, 0) << session.output;
    EXPECT_EQ(replayed.Read("templates/meadow/model.json"), model);
    EXPECT_EQ(replayed.Read("data/GameData.json"), edited.Read("data/GameData.json"));

    // The game's own checks take the whole folder, and the autoplay wins the new level (the
    // fifth) with its pieces going to the slots where they were put.
    const ProgramRun check = Program("--headless --frames 1 --level 4 --assets " + replayed.Dir().string());
    ASSERT_EQ(check.status, 0) << check.output;
    const ProgramRun won = Program("--headless --autoplay 1 --level 4 --assets " + replayed.Dir().string());
    EXPECT_EQ(won.status, 0) << won.output;
}

/// How far apart two colours are, channel by channel at most.
int Distance(const unsigned char* p, int r, int g, int b) {
    return std::max({std::abs(p[0] - r), std::abs(p[1] - g), std::abs(p[2] - b)});
}

TEST(EditorSession, AnOffscreenWindowShowsThePanelsTheSelectedSlotAndTheSceneView) {
    ScratchAssets assets;
    std::string replay;
    glm::vec4 row{0.0f};
    glm::vec2 slotOnScreen{0.0f};
    {
        Driver d(assets.Dir().string());
        engine::GameObject* slot = d.Find("SlotPencil");
        ASSERT_NE(slot, nullptr);
        d.SelectInHierarchy(*slot);
        d.MoveTo({600, 690}); // off the row, which would show hovered
        d.Frames(2);
        row = *d.Ed().HierarchyRow(*slot);
        slotOnScreen = d.OnScreen(slot->GetTransform()->Position());
        for (const auto& [frame, e] : d.Fed()) replay += Line(frame, e) + "\n";
    }
    const std::string replayPath = (assets.Dir() / "select.jsonl").string();
    const std::string png = (assets.Dir() / "editor.png").string();
    std::ofstream(replayPath) << replay;
    // The window's GL driver keeps its own allocations to the end.
    const ProgramRun run = Program("--edit --dpi 96 --frames 40 --assets " + assets.Dir().string() +
                                       " --replay " + replayPath + " --screenshot " + png,
                                   "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ");
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load(png.c_str(), &width, &height, &channels, 4), stbi_image_free);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(width, Driver::WIDTH);
    ASSERT_EQ(height, Driver::HEIGHT);
    const auto at = [&](float x, float y) {
        return pixels.get() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    };
    // The hierarchy's empty part is the panels' colour; the selected row its highlight.
    EXPECT_LE(Distance(at(130, 650), 33, 36, 41), 3);
    EXPECT_LE(Distance(at(row.x + row.z - 12, row.y + row.w / 2), 56, 92, 140), 3);
    // The scene view shows the model where the slot is, not its plain background.
    EXPECT_GT(Distance(at(slotOnScreen.x, slotOnScreen.y), 56, 59, 64), 12);
    // The inspector has text in it (the slot's name, fields and components).
    int bright = 0;
    for (int y = 40; y < 400; ++y)
        for (int x = Driver::WIDTH - 350; x < Driver::WIDTH - 10; ++x)
            bright += at(static_cast<float>(x), static_cast<float>(y))[0] > 180 ? 1 : 0;
    EXPECT_GT(bright, 500);
}

} // namespace
} // namespace editortest
