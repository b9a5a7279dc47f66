/*
 * Checks how the player's level number travels between the preferences file, the profile in
 * memory, the level data and the on-screen label, and also covers data asset registration and load
 * errors. A typical test writes a preferences file, boots the main scene, changes the profile and
 * then reopens the file to see what was really saved. The preferences must be opened before
 * booting, because the scene load is what brings the stored level into the profile.
 */
#include "game/data/game_data.h"
#include "game/flow/game_manager.h"
#include "game/ui/level_label.h"
#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "testkit/engine/headless.h"

#include <fstream>

using namespace engine;

namespace {

class GameManagerTest : public testkit::Headless {
protected:
    // Path of the file written by OpenPrefs; Stored reopens it, so OpenPrefs has to run first.
    std::string prefs;
    void OpenPrefs(const std::string& content) {
        prefs = WriteFile("prefs.json", content);
        PlayerPrefs::Open(prefs);
    }
    /// Boots the project's main scene with its levels.
    GameManager* Boot() {
        UseTempAssets();
        AssetStore::Get().SetRoot(testkit::SourceDir() + "/assets");
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A
        // failed load is recorded and the test goes on, which is why some tests check the returned
        // manager for null.
        EXPECT_TRUE(world->LoadScene("scenes/main.json")) << world->LastLoadError();
        return GameManager::Instance();
    }
    // Reopening replaces the preferences in memory with what is on disk, so a value that was set
    // but never written does not show up. A result of -1 means the key is missing.
    int Stored() {
        PlayerPrefs::Open(prefs); // read back from the file
        return PlayerPrefs::GetInt("g_l", -1);
    }
};

TEST_F(GameManagerTest, AFirstRunStartsAtLevelZero) {
    OpenPrefs("{}");
    GameManager* gm = Boot();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->PlayerProfile->GameLevel, 0);
}

TEST_F(GameManagerTest, TheStoredLevelIsInMemoryBeforeAnyFirstFrame) {
    OpenPrefs(R"({"g_l": 5})");
    GameManager* gm = Boot();
    // No frame has run at this point, so the value can only come from the scene load itself.
    EXPECT_EQ(gm->PlayerProfile->GameLevel, 5);
    EXPECT_EQ(gm->PlayerProfile->Gold, 0);
}

TEST_F(GameManagerTest, PauseSavesAndResumeDoesNot) {
    OpenPrefs(R"({"g_l": 2})");
    GameManager* gm = Boot();
    // Assigning the field directly saves nothing, unlike AddLevel, so the file still holds 2 until
    // something else writes it.
    gm->PlayerProfile->GameLevel = 4;
    // Resume has to be tried first: after a pause the file would already hold 4, and a write on
    // resume could not be told apart.
    world->Pause(false);
    EXPECT_EQ(Stored(), 2) << "resuming writes nothing";
    world->Pause(true);
    EXPECT_EQ(Stored(), 4);
    EXPECT_EQ(log.Count(LogLevel::Info, "---------------OnApplicationPause = False"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "---------------OnApplicationPause = True"), 1);
}

TEST_F(GameManagerTest, QuitLogsAndSaves) {
    OpenPrefs(R"({"g_l": 1})");
    GameManager* gm = Boot();
    gm->PlayerProfile->AddLevel(3); // three levels won
    world->Quit();
    EXPECT_EQ(log.Count(LogLevel::Info, "---------------OnApplicationQuit"), 1);
    EXPECT_EQ(Stored(), 4);
}

TEST_F(GameManagerTest, TheLevelStaysInRangeAndIsSavedAsItChanges) {
    const int max = PlayerProfile::MAX_LEVEL;
    struct Row {
        const char* stored;
        int loaded;
        int afterWin;  // one level more
        int afterBack; // then one level back
        bool warned;
    };
    // The last row loads 1000000000 as the maximum without a warning, so that number is the top of
    // the range itself. From there a win stays at the maximum, and the step back gives one less.
    for (Row r :
         {Row{R"({"g_l": 2})", 2, 3, 2, false},
          // A hand-edited or damaged save: the nearest end of the range.
          Row{R"({"g_l": -5})", 0, 1, 0, true}, Row{R"({"g_l": 2147483647})", max, max, max - 1, true},
          // Beyond an int either way: still the nearer end, not a reset.
          Row{R"({"g_l": 5000000000})", max, max, max - 1, true},
          Row{R"({"g_l": -5000000000})", 0, 1, 0, true},
          // At the top a win stays there rather than overflow.
          Row{R"({"g_l": 1000000000})", max, max, max - 1, false}}) {
        SCOPED_TRACE(r.stored);
        // The warning is searched for in the whole log, so an earlier row's warning would
        // otherwise count for this one.
        log.Clear();
        // Each row needs a new world, so that its manager loads the level from this row's file
        // instead of keeping the previous one.
        world.reset();
        world = std::make_unique<World>();
        OpenPrefs(r.stored);
        GameManager* gm = Boot();
        EXPECT_EQ(gm->PlayerProfile->GameLevel, r.loaded);
        EXPECT_EQ(log.Has("outside 0 to"), r.warned) << log.All();
        gm->PlayerProfile->AddLevel(1);
        // Stored reopens the preferences between the two steps, yet the profile keeps its own
        // level, so the step back starts from the value after the win.
        EXPECT_EQ(Stored(), r.afterWin) << "saved without a pause or a quit";
        gm->PlayerProfile->AddLevel(-1);
        EXPECT_EQ(gm->PlayerProfile->GameLevel, r.afterBack);
        EXPECT_EQ(Stored(), r.afterBack);
    }
    // The bottom holds too.
    GameManager::Instance()->PlayerProfile->SetLevel(0);
    // The profile is already at 0, so one level back must leave 0 in the file, not -1.
    GameManager::Instance()->PlayerProfile->AddLevel(-1);
    EXPECT_EQ(Stored(), 0);
}

TEST_F(GameManagerTest, SaveWritesOnlyTheLevel) {
    OpenPrefs(R"({"other": 9})");
    GameManager* gm = Boot();
    // Gold gets a value other than its starting 0, so the missing key below shows that it is left
    // out even when it has changed.
    gm->PlayerProfile->Gold = 50;
    gm->PlayerProfile->Save();
    PlayerPrefs::Open(prefs);
    // The file began without this key, so reading 0 instead of the fallback -1 proves that saving
    // wrote it.
    EXPECT_EQ(PlayerPrefs::GetInt("g_l", -1), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
    EXPECT_EQ(PlayerPrefs::GetInt("other", -1), 9) << "other keys are left as they were";
}

TEST_F(GameManagerTest, TheLevelIndexIsTheLevelNumberModuloTheLevelCount) {
    OpenPrefs("{}");
    GameManager* gm = Boot();
    GameData& data = *gm->gameData;
    ASSERT_EQ(data.levelDatas.size(), 4u);
    struct Row {
        int level, index;
    };
    // Negative numbers never reach the profile; the index is defined for them all the same.
    for (Row r : {Row{0, 0}, Row{3, 3}, Row{4, 0}, Row{9, 1}, Row{-1, 3}}) {
        gm->PlayerProfile->GameLevel = r.level; // the index alone, not the profile's range
        EXPECT_EQ(data.GetCurrentLevel(), r.index) << "level " << r.level;
        EXPECT_EQ(data.GetCurrentLevelData(), data.levelDatas[static_cast<size_t>(r.index)].Get());
        EXPECT_EQ(data.levelData.Get(), data.levelDatas[static_cast<size_t>(r.index)].Get());
    }
}

TEST_F(GameManagerTest, ASingleLevelPlaysForEveryNumber) {
    OpenPrefs("{}");
    GameManager* gm = Boot();
    GameData& data = *gm->gameData;
    // Shrinks the loaded data in place; with one level each number leaves remainder 0, so 9 plays
    // the same level as 0.
    data.levelDatas.resize(1);
    for (int level : {0, 1, 9}) {
        gm->PlayerProfile->SetLevel(level);
        EXPECT_EQ(data.GetCurrentLevel(), 0);
    }
}

TEST_F(GameManagerTest, TheLevelLabelCountsFromOneAndFollowsTheLevelNumber) {
    OpenPrefs(R"({"g_l": 4})");
    GameManager* gm = Boot();
    const LevelLabel* label = world->FindObjectOfType<LevelLabel>();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->text);
    Frames(1);
    EXPECT_EQ(label->text->GetText(), "Level 5") << "the fifth level, the first again in the cycle";
    // Set directly on the profile with no event raised by the test, so the label has to pick up
    // the number by itself within the next frame.
    gm->PlayerProfile->GameLevel = 5;
    Frames(1);
    EXPECT_EQ(label->text->GetText(), "Level 6");
}

TEST_F(GameManagerTest, ANewGameConfigHasGoldBonusOne) { EXPECT_EQ(GameConfig().goldBonus, 1); }

TEST_F(GameManagerTest, DataAssetsAreOfferedUnderTheirMenuPaths) {
    struct Row {
        const char* type;
        const char* menu;
        const char* file;
        int order;
    };
    for (Row r : {Row{"GameConfig", "Game Data/GameConfig", "GameConfig", 0},
                  Row{"GameData", "Game Data/GameData", "GameData", 0},
                  Row{"LevelData", "Game Data/Level Data", "LevelData", 0},
                  Row{"ObjectData", "Game Data/ObjectData", "ObjectData", 0},
                  Row{"ObjectPooler", "Game Data/Object Pooler", "Object Pooler", 1}}) {
        const TypeInfo* t = TypeRegistry::Get().Find(r.type);
        ASSERT_NE(t, nullptr) << r.type;
        EXPECT_EQ(t->kind, TypeKind::DataAsset);
        EXPECT_EQ(t->menuPath, r.menu);
        EXPECT_EQ(t->defaultFileName, r.file);
        EXPECT_EQ(t->menuOrder, r.order);
    }
}

TEST_F(GameManagerTest, UnplayableLevelDataIsALoadError) {
    UseTempAssets();
    struct Row {
        const char* file;
        const char* text;
        const char* message;
    };
    WriteFile("p.png", ""); // not a picture
    for (Row r :
         {Row{"empty.json", R"({"type": "GameData", "levelDatas": []})",
              "levelDatas needs at least one level"},
          Row{"gap.json", R"({"type": "ObjectData", "spriteDict": {"Insert2": null}})",
              "spriteDict keys must run"},
          Row{"nolevel.json", R"({"type": "LevelData"})", "a level needs item, itemAnimtion and objectData"},
          Row{"badkey.json", R"({"type": "ObjectData", "spriteDict": {"Insert9": null}})",
              "expected one of"}}) {
        // Each text breaks one rule: no levels at all, Insert2 without Insert1 before it, a level
        // lacking its required references, and a key that names no known type.
        WriteFile(r.file, r.text);
        // A new context for each row keeps one file's error out of the next check.
        LoadContext ctx;
        // A refused asset comes back as null, and the context's error must name both the rule and
        // the file, so that a bad asset can be found from the message alone.
        EXPECT_EQ(AssetStore::Get().Load(r.file, ctx), nullptr) << r.file;
        EXPECT_NE(ctx.error.find(r.message), std::string::npos) << ctx.error;
        EXPECT_NE(ctx.error.find(r.file), std::string::npos) << ctx.error;
    }
}

} // namespace
