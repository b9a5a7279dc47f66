// The author's files through the tools: `format` gives back every shipped file byte for byte
// and refuses a bad one untouched; `new-level` writes a level the game loads and the autoplay
// wins, and adds it to GameData and nothing else.

#include "game/data/level_data.h"
#include "platform/assets/asset_store.h"
#include "testkit/engine/headless.h"
#include "tool_test.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

using namespace tooltest;
using engine::Json;

/// Every .json under `dir`, by path.
std::vector<std::string> JsonFilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json")
            files.push_back(e.path().lexically_relative(dir).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

class AssetDocuments : public ToolTest {
protected:
    /// A scratch copy of the shipped asset folder.
    std::string CopyOfAssets() {
        const std::string copy = TempDir() + "/assets";
        fs::copy(std::string(SNAPFIT_SOURCE_DIR) + "/assets", copy, fs::copy_options::recursive);
        return copy;
    }
    /// What the game's loader says of the asset at `path` under `root`.
    static std::string LoaderLine(const std::string& root, const std::string& path) {
        engine::AssetStore::Get().SetRoot(root);
        engine::AssetStore::Get().Clear();
        engine::LoadContext ctx;
        EXPECT_EQ(engine::AssetStore::Get().Load(path, ctx), nullptr);
        engine::AssetStore::Get().Clear();
        return ctx.error;
    }
};

TEST_F(AssetDocuments, FormatGivesBackEveryShippedFileByteForByte) {
    const std::string shipped = std::string(SNAPFIT_SOURCE_DIR) + "/assets";
    const std::string copy = CopyOfAssets();
    const std::vector<std::string> files = JsonFilesUnder(copy);
    ASSERT_GT(files.size(), 60u);
    std::vector<std::string> args = {"format", "--assets", copy};
    for (const std::string& f : files) args.push_back(copy + "/" + f);
    const ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), files.size()) << run.out;
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(lines[i], copy + "/" + files[i] + ": unchanged");
        EXPECT_EQ(ReadText(copy + "/" + files[i]), ReadText(shipped + "/" + files[i])) << files[i];
    }
    EXPECT_EQ(FilesUnder(copy), FilesUnder(shipped)) << "nothing added beside them";
}

TEST_F(AssetDocuments, FormatRefusesABadFileWithTheLoadersLineAndLeavesIt) {
    struct Row {
        const char* what;
        const char* text;
    };
    const Row rows[] = {
        {"bad JSON", "{\"type\": \"GameConfig\", \"goldBonus\": 1,}\n"},
        {"bad data", "{\"type\": \"GameConfig\", \"goldBonus\": \"many\"}\n"},
        {"unknown field", "{\"type\": \"GameConfig\", \"goldbonus\": 1}\n"},
    };
    const std::string root = Folder("bad");
    Folder("bad/scenes");
    Folder("bad/data");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile("bad/data/GameConfig.json", row.text);
        const std::string expected = LoaderLine(root, "data/GameConfig.json");
        // The folder is found from the file: the nearest one above it that holds scenes/.
        const ToolRun run = Tool({"format", root + "/data/GameConfig.json"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.OutLines(), std::vector<std::string>{expected});
        EXPECT_EQ(run.ErrLines(),
                  std::vector<std::string>{"snapfit_assets: files refused and left as they were: 1 of 1"});
        EXPECT_EQ(ReadText(root + "/data/GameConfig.json"), row.text);
        EXPECT_FALSE(fs::exists(root + "/data/GameConfig.json.tmp"));
    }
    // A key given twice would lose one value to any writer: the document model refuses it.
    WriteFile("bad/data/GameConfig.json", "{\"type\": \"GameConfig\", \"goldBonus\": 1, \"goldBonus\": 2}");
    const ToolRun run = Tool({"format", "--assets", root, root + "/data/GameConfig.json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.OutLines(),
              std::vector<std::string>{root +
                                       "/data/GameConfig.json: at /goldBonus: the key \"goldBonus\" is given "
                                       "twice in one object (only one can be kept)"});
    const ToolRun outside = Tool({"format", "--assets", root + "/data", TempDir() + "/elsewhere.json"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.OutLines(),
              std::vector<std::string>{TempDir() + "/elsewhere.json: is not inside the asset folder " + root +
                                       "/data"});
}

const std::string NEW_ENTRY = ",\n    {\n      \"asset\": \"levels/rocket/level.json\"\n    }";

TEST_F(AssetDocuments, NewLevelIsPlayableAndTheAutoplayWinsIt) {
    const std::string assets = CopyOfAssets();
    const std::string gameData = ReadText(assets + "/data/GameData.json");
    const std::set<std::string> before = FilesUnder(assets);
    const ToolRun run = Tool({"new-level", "rocket", "--dir", assets});
    ASSERT_EQ(run.status, 0) << run.err;

    // GameData gains the one entry, laid out as the others, and not another byte changes.
    std::string now = ReadText(assets + "/data/GameData.json");
    const size_t at = now.find(NEW_ENTRY);
    ASSERT_NE(at, std::string::npos) << now;
    EXPECT_EQ(now.erase(at, NEW_ENTRY.size()), gameData);
    // Every file it made is named, and is new.
    std::set<std::string> made;
    for (const std::string& line : run.OutLines())
        if (StartsWith(line, "created " + assets + "/")) made.insert(line.substr(9 + assets.size()));
    std::set<std::string> after = FilesUnder(assets);
    for (const std::string& f : before) after.erase(f);
    EXPECT_EQ(made, after);
    EXPECT_EQ(made.size(), 18u);
    EXPECT_TRUE(made.count("sprites/rocket/box.png"));

    // The game's own load checks (a slot for every piece, the win's trigger) take it.
    engine::AssetStore::Get().SetRoot(assets);
    engine::LoadContext ctx;
    auto* level =
        dynamic_cast<LevelData*>(engine::AssetStore::Get().Load("levels/rocket/level.json", ctx).get());
    ASSERT_NE(level, nullptr) << ctx.error;
    engine::AssetStore::Get().Clear();

    // The fifth level, played by touches to its win.
    const std::string trace = TempDir() + "/trace.jsonl";
    const ToolRun game = Run(
        SNAPFIT_EXE, {"--headless", "--assets", assets, "--level", "4", "--autoplay", "1", "--trace", trace});
    ASSERT_EQ(game.status, 0) << game.err;
    EXPECT_NE(ReadText(trace).find(R"("event":"win","index":4)"), std::string::npos) << ReadText(trace);
}

TEST_F(AssetDocuments, NewLevelWritesNothingWhenItCannotFinish) {
    const std::string assets = CopyOfAssets();
    ASSERT_EQ(Tool({"new-level", "rocket", "--dir", assets}).status, 0);
    const std::set<std::string> files = FilesUnder(assets);
    const std::string gameData = ReadText(assets + "/data/GameData.json");
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    const Row rows[] = {
        {{"new-level", "rocket", "--dir", assets},
         "snapfit_assets: " + assets + "/templates/rocket already exists; nothing was written"},
        {{"new-level", "../up", "--dir", assets},
         "snapfit_assets: the level name \"../up\" must be 1 to 64 letters, digits, '_' or '-' (it names the "
         "level's folders)"},
        {{"new-level", "rocket", "--dir", assets + "/nowhere"},
         "snapfit_assets: the asset folder \"" + assets + "/nowhere\" does not exist"},
    };
    for (const Row& row : rows) {
        const ToolRun run = Tool(row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.ErrLines(), std::vector<std::string>{row.error});
        EXPECT_EQ(FilesUnder(assets), files);
    }
    // A GameData that names a level that does not load is only found once the level is
    // written: every file of it goes again.
    std::string broken = gameData;
    broken.replace(broken.find("levels/rocket/"), 14, "levels/gone/");
    WriteFile("assets/data/GameData.json", broken);
    const ToolRun run = Tool({"new-level", "second", "--dir", assets});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(
                  "at /levelDatas/4: expected an asset file, but \"levels/gone/level.json\" does not exist"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(nothing was left written)"), std::string::npos) << run.err;
    EXPECT_EQ(FilesUnder(assets), files);
    EXPECT_EQ(ReadText(assets + "/data/GameData.json"), broken);
    EXPECT_FALSE(fs::exists(assets + "/templates/second"));
}

} // namespace
