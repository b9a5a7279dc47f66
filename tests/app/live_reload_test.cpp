// --watch: a file changed under the asset folder while the game runs headless is in the
// running level within a second of game time; a broken one is reported and the game plays on
// as it was.

#include "app/run.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/item_object_info.h"
#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/time/time.h"
#include "platform/ui/text.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Json;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string NoSpace(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
    return s;
}

class LiveReloadRun : public ::testing::Test {
protected:
    LiveReloadRun() {
        dir = fs::temp_directory_path() / ("snapfit-reload-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(testkit::SourceDir() + "/assets", dir / "assets", fs::copy_options::recursive);
        options.headless = true;
        options.assetsDir = (dir / "assets").string();
        options.prefsPath = (dir / "prefs.json").string();
        options.tracePath = (dir / "trace.jsonl").string();
        options.watch = true;
        options.level = 1; // the horn
    }
    ~LiveReloadRun() override { fs::remove_all(dir); }

    fs::path Asset(const std::string& path) const { return dir / "assets" / path; }

    /// Edits an asset file through the document model, as the editor saves.
    void Edit(const std::string& path, const std::string& pointer, const Json& value) {
        engine::JsonDocument doc;
        std::string error;
        ASSERT_TRUE(doc.ReadFile(Asset(path).string(), error)) << error;
        ASSERT_TRUE(doc.Set(pointer, value, error)) << error;
        ASSERT_TRUE(doc.Save(Asset(path).string(), error)) << error;
    }

    /// The trace's events of this name, in order.
    std::vector<engine::Json> Events(const std::string& name) const {
        std::vector<engine::Json> out;
        std::istringstream lines(ReadText(options.tracePath));
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.value("event", "") == name) out.push_back(j);
        }
        return out;
    }

    /// The local position of the running model's slot for the bell (Insert1).
    static glm::vec3 BellSlot() {
        GameController* gc = GameController::Instance();
        if (!gc || !gc->levelController || !gc->levelController->item) return glm::vec3(-99);
        for (ItemObjectInfo* slot : gc->levelController->item->GetComponentsInChildren<ItemObjectInfo>())
            if (slot->type == ObjectType::Insert1) return slot->GetTransform()->LocalPosition();
        return glm::vec3(-99);
    }

    /// Steps until `done` or `frames` frames went; the frames it took.
    static int StepUntil(snapfit::Run& run, int frames, const std::function<bool()>& done) {
        for (int i = 1; i <= frames; ++i) {
            if (!run.Step()) return -1;
            if (done()) return i;
        }
        return frames + 1;
    }

    /// The banner's text, or empty when none is shown.
    static std::string Banner() {
        for (const auto& go : engine::World::Current().Objects())
            if (!go->IsDestroyed() && go->GetName() == "ReloadBanner")
                for (const engine::Text* t : go->GetComponentsInChildren<engine::Text>()) return t->GetText();
        return {};
    }

    fs::path dir;
    snapfit::Options options;
    testkit::LogCapture log;
};

TEST_F(LiveReloadRun, AMovedSlotIsInTheRunningLevelWithinASecondAndABrokenFileLeavesItAsItWas) {
    snapfit::Run run(options);
    ASSERT_TRUE(run.Start());
    ASSERT_GT(StepUntil(run, 120, [] { return BellSlot() == glm::vec3(1.2f, 0.3f, 0); }), 0);

    // The slot moved on disk, by the editor's writer.
    Edit("templates/horn/model.json", "/objects/2/position", {1.5, 0.3, 0});
    const double movedAt = engine::Time::Now();
    const int took = StepUntil(run, 60, [] { return BellSlot() == glm::vec3(1.5f, 0.3f, 0); });
    EXPECT_GT(took, 0) << "the moved slot is in the running level within a second";
    EXPECT_TRUE(log.Has("reloaded templates/horn/model.json"));
    EXPECT_TRUE(Banner().empty());
    EXPECT_EQ(GameManager::Instance()->PlayerProfile->GameLevel, 1) << "the same level, rebuilt";

    // A file that does not load: the loader's line, logged and shown; the level plays on as
    // it was, with its moved slot.
    const std::string broken = "{ \"objects\": [\n    {\"id\": \"model\", \"position\": [0, 1.2]} ] }\n";
    WriteText(Asset("templates/horn/model.json"), broken);
    const double brokenAt = engine::Time::Now();
    // The loader's own line for that text.
    engine::LoadContext ctx;
    ASSERT_EQ(engine::AssetStore::Get().LoadText(broken, "templates/horn/model.json", ctx), nullptr);
    const std::string line = ctx.error;
    EXPECT_EQ(line.rfind(options.assetsDir + "/templates/horn/model.json: at /objects/0/position: ", 0), 0u)
        << line;
    const engine::GameObject* model = GameController::Instance()->levelController->item.Get();
    EXPECT_GT(StepUntil(run, 60, [&] { return log.Has(line); }), 0) << log.All();
    EXPECT_EQ(NoSpace(Banner()), NoSpace(line));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(run.Step()) << "the game plays on";
    EXPECT_EQ(GameController::Instance()->levelController->item.Get(), model) << "not rebuilt";
    EXPECT_EQ(BellSlot(), glm::vec3(1.5f, 0.3f, 0));

    // Mended, it loads again and the banner goes.
    WriteText(Asset("templates/horn/model.json"),
              ReadText(testkit::SourceDir() + "/assets/templates/horn/model.json"));
    EXPECT_GT(StepUntil(run, 60, [] { return BellSlot() == glm::vec3(1.2f, 0.3f, 0); }), 0);
    run.Step();
    EXPECT_TRUE(Banner().empty());
    EXPECT_EQ(run.Finish(), 0);

    // The trace says each, within a second of the change.
    const auto reloaded = Events("reloaded");
    const auto failed = Events("reload_failed");
    ASSERT_EQ(reloaded.size(), 2u);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(reloaded[0]["file"], "templates/horn/model.json");
    EXPECT_LE(reloaded[0]["time"].get<double>() - movedAt, 1.0);
    EXPECT_EQ(failed[0]["file"], "templates/horn/model.json");
    EXPECT_EQ(failed[0]["error"], line);
    EXPECT_LE(failed[0]["time"].get<double>() - brokenAt, 1.0);
    // The level built again after the first reload, its bell slot where the file put it.
    const auto loaded = Events("level_loaded");
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_NE(loaded[0]["slots"], loaded[1]["slots"]);
}

TEST_F(LiveReloadRun, TheMainSceneChangedRestartsTheSceneAtTheSameLevel) {
    snapfit::Run run(options);
    ASSERT_TRUE(run.Start());
    ASSERT_GT(StepUntil(run, 120, [] { return BellSlot() == glm::vec3(1.2f, 0.3f, 0); }), 0);
    const int controllerBefore = GameController::Instance()->GetInstanceID();
    Edit("scenes/main.json", "/objects/2/position", {0, 3.5, 0});
    EXPECT_GT(StepUntil(run, 60,
                        [] {
                            GameController* gc = GameController::Instance();
                            return gc && gc->GetTransform()->Position().y == 3.5f;
                        }),
              0);
    ASSERT_NE(GameController::Instance(), nullptr);
    EXPECT_NE(GameController::Instance()->GetInstanceID(), controllerBefore) << "a new scene";
    EXPECT_EQ(GameManager::Instance()->PlayerProfile->GameLevel, 1);
    EXPECT_GT(StepUntil(run, 120, [] { return BellSlot() == glm::vec3(1.2f, 0.3f, 0); }), 0)
        << "the same level, built in the new scene";
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(run.Step());
    EXPECT_EQ(run.Finish(), 0);
    const auto reloaded = Events("reloaded");
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0]["file"], "scenes/main.json");
    EXPECT_EQ(Events("level_loaded").size(), 2u);
}

} // namespace
