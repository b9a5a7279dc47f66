// Live reload underneath: the watcher sees what changed on disk, and the asset store loads a
// changed file again with everything loaded from it, or keeps what it had.

#include "platform/assets/asset_store.h"
#include "platform/assets/file_watcher.h"
#include "platform/assets/template.h"
#include "testkit/engine/headless.h"

#include <filesystem>

using namespace engine;

namespace {

namespace fs = std::filesystem;

class WatcherTest : public testkit::Headless {};

TEST_F(WatcherTest, ReportsWhatAppearedChangedOrWentOncePerInterval) {
    WriteFile("a.json", "{}");
    WriteFile("sub/b.json", "[1]");
    WriteFile("sub/c.png", "png");
    FileWatcher watcher(TempDir(), 10.0, 1.0);
    EXPECT_EQ(watcher.Files(), 3u);

    WriteFile("sub/b.json", "[1, 2]");       // grew
    fs::remove(TempDir() + "/sub/c.png");    // went
    WriteFile("d/e.json", "{}");             // new, in a new folder
    WriteFile("a.json.tmp", "half a save");  // an atomic save under way
    WriteFile(".a.json.swp", "an editor's"); // hidden
    WriteFile(".git/objects/x", "hidden folder");
    EXPECT_TRUE(watcher.Poll(10.9).empty()) << "not a second yet";
    EXPECT_EQ(watcher.Poll(11.0), (std::vector<std::string>{"d/e.json", "sub/b.json", "sub/c.png"}));
    EXPECT_TRUE(watcher.Poll(11.5).empty());
    EXPECT_TRUE(watcher.Poll(12.0).empty()) << "nothing changed since";

    // The same size with a new time, and a new size at the old time: both are changes.
    const auto time = fs::last_write_time(TempDir() + "/a.json");
    WriteFile("a.json", "[]");
    fs::last_write_time(TempDir() + "/a.json", time + std::chrono::seconds(1));
    WriteFile("d/e.json", "{ }");
    fs::last_write_time(TempDir() + "/d/e.json",
                        fs::last_write_time(TempDir() + "/d/e.json") - std::chrono::hours(1));
    EXPECT_EQ(watcher.Look(), (std::vector<std::string>{"a.json", "d/e.json"}));
}

class ReloadTest : public testkit::Headless {
protected:
    ReloadTest() {
        UseTempAssets();
        WritePart("0.5");
        WriteFile("model.json", R"({ "objects": [
    {"id": "model", "name": "Model"},
    {"id": "part", "parent": "model", "template": "part.json"} ] })");
        WriteFile("scene.json",
                  R"({ "objects": [ {"id": "m", "template": "model.json"}, {"id": "other"} ] })");
        WriteFile("other.json", R"({ "objects": [ {"id": "o", "name": "Other"} ] })");
    }
    ~ReloadTest() override { AssetStore::Get().Clear(); }

    void WritePart(const std::string& x) {
        WriteFile("part.json",
                  R"({ "objects": [ {"id": "p", "name": "Part", "position": [)" + x + R"(, 0, 0]} ] })");
    }
    static std::shared_ptr<Template> Loaded(const std::string& path) {
        LoadContext ctx;
        auto t = std::dynamic_pointer_cast<Template>(AssetStore::Get().Load(path, ctx));
        EXPECT_NE(t, nullptr) << ctx.error;
        return t;
    }
    /// The x of the part inside the scene's model.
    static float PartX(const Template& scene) {
        return scene.roots.front()->GetTransform()->Children().front()->LocalPosition().x;
    }
};

TEST_F(ReloadTest, AChangedFileReloadsEveryAssetLoadedFromIt) {
    auto scene = Loaded("scene.json");
    auto other = Loaded("other.json");
    ASSERT_EQ(PartX(*scene), 0.5f);
    EXPECT_EQ(AssetStore::Get().Dependents("part.json"),
              (std::vector<std::string>{"model.json", "scene.json"}));
    const std::weak_ptr<Template> oldScene = scene;

    WritePart("0.75");
    std::vector<std::string> reloaded;
    std::string error;
    ASSERT_TRUE(AssetStore::Get().Reload({"part.json"}, reloaded, error)) << error;
    EXPECT_EQ(reloaded, (std::vector<std::string>{"part.json", "model.json", "scene.json"}));
    const auto now = Loaded("scene.json");
    EXPECT_NE(now, scene);
    EXPECT_EQ(PartX(*now), 0.75f);
    EXPECT_EQ(Loaded("other.json"), other) << "what does not use it stays";
    scene.reset();
    EXPECT_FALSE(oldScene.expired()) << "what the game still holds lives on";
}

TEST_F(ReloadTest, AFileThatDoesNotLoadLeavesTheStoreAsItWas) {
    const auto scene = Loaded("scene.json");
    const auto model = Loaded("model.json");
    WriteFile("part.json", R"({ "objects": [ {"id": "p", "position": [0, 0]} ] })");
    LoadContext expected;
    ASSERT_EQ(AssetStore::Get().LoadText(R"({ "objects": [ {"id": "p", "position": [0, 0]} ] })", "part.json",
                                         expected),
              nullptr);
    std::vector<std::string> reloaded{"stale"};
    std::string error;
    EXPECT_FALSE(AssetStore::Get().Reload({"part.json"}, reloaded, error));
    EXPECT_EQ(error, expected.error);
    EXPECT_TRUE(reloaded.empty());
    EXPECT_EQ(Loaded("scene.json"), scene);
    EXPECT_EQ(Loaded("model.json"), model);

    // Gone: a fault of what loaded it. A new file nothing uses is loaded as a check; a file
    // nothing used that went is nobody's loss.
    fs::remove(TempDir() + "/part.json");
    EXPECT_FALSE(AssetStore::Get().Reload({"part.json"}, reloaded, error));
    EXPECT_NE(error.find("\"part.json\" does not exist"), std::string::npos) << error;
    WriteFile("new.json", R"({ "objects": [ {"id": "n"} ] })");
    EXPECT_TRUE(AssetStore::Get().Reload({"new.json", "never.json"}, reloaded, error)) << error;
    EXPECT_EQ(reloaded, std::vector<std::string>{"new.json"});
    EXPECT_TRUE(AssetStore::Get().IsLoaded("new.json"));
}

} // namespace
