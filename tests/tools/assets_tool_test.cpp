// Runs the built snapfit_assets on folders of its own and reads what it writes with the
// game's own loader and reflection descriptions (this test links every layer, as the tool does).

#include "game/data/game_data.h"
#include "game/data/object_pooler.h"
#include "platform/assets/asset_store.h"
#include "platform/object/field_json.h"
#include "platform/object/reflect.h"
#include "testkit/engine/headless.h"
#include "tool_test.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace {

using namespace tooltest;
using engine::Json;
using engine::TypeInfo;
using engine::TypeKind;

// One row of the `menu` output, cut at its tabs. `file` already carries the .json extension, and
// the tests below pass `path` back to `new` and `file` to the loader.
struct MenuLine {
    std::string path, type, file;
};

// Splits each output line at its first two tabs; a third tab would stay in `file`. A line with too
// few tabs records a failure and is left out, so the caller still gets the good lines. EXPECT is
// used because gtest's ASSERT needs a function that returns void.
std::vector<MenuLine> ParseMenu(const ToolRun& run) {
    std::vector<MenuLine> lines;
    for (const std::string& line : run.OutLines()) {
        const auto a = line.find('\t');
        // With no first tab, `a` is npos and `a + 1` wraps to 0. The search then covers the whole
        // line again and also gives npos, so both checks below hold for such a line.
        const auto b = line.find('\t', a + 1);
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << "menu line: " << line;
        if (a == std::string::npos || b == std::string::npos) continue;
        // For "Game Data/GameConfig", tab, "GameConfig", tab, "GameConfig.json": a is 20 and b is
        // 31, so the type is the b - a - 1 = 10 characters from position 21, with neither tab in
        // it.
        lines.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return lines;
}

// --- menu and new ----------------------------------------------------------------------------

class AssetsToolNew : public ToolTest {};

// Compares the tool's menu with the type registry linked into this test, in both directions: each
// registered entry must be in the menu, and the counts must agree. The exact order is then checked
// for one group of entries.
TEST_F(AssetsToolNew, MenuListsEveryDataAssetByOrderThenPath) {
    const ToolRun run = Tool({"menu"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto menu = ParseMenu(run);

    size_t withMenu = 0;
    for (const TypeInfo* t : engine::TypeRegistry::Get().All()) {
        // A data asset without a menu path is not expected in the menu, so it must not raise the
        // count either.
        if (t->kind != TypeKind::DataAsset || t->menuPath.empty()) continue;
        ++withMenu;
        // Found by path and not by position, so this loop does not depend on the registry and the
        // menu having the same order.
        const auto it =
            std::find_if(menu.begin(), menu.end(), [&](const MenuLine& m) { return m.path == t->menuPath; });
        ASSERT_NE(it, menu.end()) << t->name << " is missing from the menu";
        EXPECT_EQ(it->type, t->name);
        EXPECT_EQ(it->file, t->defaultFileName + ".json");
    }
    // The loop only shows that nothing is missing. Equal counts also catch a line too many, such
    // as an entry listed twice or one that no registered type stands for.
    EXPECT_EQ(menu.size(), withMenu);

    // By path alone "Object Pooler" sorts before "ObjectData"; its menu order 1 puts it last.
    std::vector<std::string> gameEntries;
    // ParseMenu keeps the order of the output, so this list shows the order as printed. Entries of
    // other groups are left out, and adding one there does not touch the expected list.
    for (const MenuLine& m : menu)
        if (StartsWith(m.path, "Game Data/")) gameEntries.push_back(m.path + " -> " + m.file);
    EXPECT_EQ(gameEntries, (std::vector<std::string>{"Game Data/GameConfig -> GameConfig.json",
                                                     "Game Data/GameData -> GameData.json",
                                                     "Game Data/Level Data -> LevelData.json",
                                                     "Game Data/ObjectData -> ObjectData.json",
                                                     "Game Data/Object Pooler -> Object Pooler.json"}));
}

// Writes each menu entry with its default name, then reads the file in two ways: field by field
// through the reflection readers, and as a whole through the asset store. The entries share one
// folder, so two types with the same default file name would fail here, as `new` does not
// overwrite.
TEST_F(AssetsToolNew, EveryMenuEntryWritesItsDefaultsAndTheLoaderReadsThemBack) {
    const std::string dir = Folder("new");
    const auto menu = ParseMenu(Tool({"menu"}));
    ASSERT_FALSE(menu.empty());
    // Must come before the loads below: they pass the bare file name, which is looked up under
    // this root.
    engine::AssetStore::Get().SetRoot(dir);

    for (const MenuLine& entry : menu) {
        SCOPED_TRACE(entry.path);
        const ToolRun run = Tool({"new", entry.path, "--dir", dir});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string path = dir + "/" + entry.file;
        ASSERT_TRUE(fs::exists(path)) << run.out;

        const TypeInfo* type = engine::TypeRegistry::Get().Find(entry.type);
        ASSERT_NE(type, nullptr);
        const Json doc = testkit::ParsedJson(ReadText(path));
        EXPECT_EQ(doc.value("type", ""), type->name);

        // Every field is written, and each reads back through its own reader.
        auto readBack = type->create();
        // An ASSERT inside this lambda leaves only the lambda, so one bad field does not keep the
        // others from being checked.
        type->ForEachField([&](const engine::FieldInfo& f) {
            ASSERT_TRUE(doc.contains(f.name)) << "field " << f.name << " is not written";
            engine::LoadContext ctx;
            ctx.file = path;
            EXPECT_TRUE(engine::ReadField(f, *readBack, doc[f.name], ctx)) << ctx.error;
        });
        // Reading without an error is not enough: a default of 1 written as 0 would read back
        // well. Both objects are turned into JSON and compared, so the values must match those of
        // a fresh object too.
        EXPECT_EQ(engine::WriteFields(*readBack), engine::WriteFields(*type->create()));

        // Through the asset store: a type with whole-object checks (a level needs its models)
        // is refused until filled in, at the top of the file, and `new` says so.
        engine::LoadContext ctx;
        auto asset = engine::AssetStore::Get().Load(entry.file, ctx);
        // The type itself decides which result is right, so a new data asset type is covered
        // without a change here. The note in the tool's output must agree with what the loader
        // does: present on refusal, absent on success.
        if (type->validate) {
            EXPECT_EQ(asset, nullptr);
            EXPECT_NE(ctx.error.find(path + ": at /: "), std::string::npos) << ctx.error;
            EXPECT_NE(run.out.find("note: "), std::string::npos) << run.out;
        } else {
            ASSERT_NE(asset, nullptr) << ctx.error;
            EXPECT_EQ(run.out.find("note: "), std::string::npos) << run.out;
        }
    }
    engine::LoadContext ctx;
    // The raw pointer owns nothing, so the asset must be kept alive elsewhere until `goldBonus`
    // has been read.
    auto* config = dynamic_cast<GameConfig*>(engine::AssetStore::Get().Load("GameConfig.json", ctx).get());
    ASSERT_NE(config, nullptr) << ctx.error;
    // A fixed number, where the comparison in the loop takes both sides from the type. Changing
    // the default in GameConfig fails here and nowhere in the loop.
    EXPECT_EQ(config->goldBonus, 1);
}

// Also covers a space in the name, the options in either order, and a folder given with a slash at
// its end.
TEST_F(AssetsToolNew, NameOptionNamesTheFile) {
    const std::string dir = Folder("named");
    EXPECT_EQ(Tool({"new", "Game Data/Level Data", "--dir", dir, "--name", "Level 07"}).status, 0);
    // A name given with the extension does not get a second one.
    EXPECT_EQ(Tool({"new", "Game Data/Level Data", "--name", "level8.json", "--dir", dir + "/"}).status, 0);
    // The whole set is compared, so a "level8.json.json" or an extra file under the default name
    // LevelData.json would fail.
    EXPECT_EQ(FilesUnder(dir), (std::set<std::string>{"Level 07.json", "level8.json"}));
    // The type comes from the menu path, whatever the file is called.
    EXPECT_EQ(testkit::ParsedJson(ReadText(dir + "/level8.json")).value("type", ""), "LevelData");
}

// Tries names that `new` must refuse, then checks that the folder holds just what it held before.
// These refusals exit with 1, unlike the malformed command lines further down, which exit with 2.
TEST_F(AssetsToolNew, RefusesToOverwriteOrToWriteOutsideTheFolder) {
    const std::string dir = Folder("refuse");
    // The folder exists so that the name "sub/x" is refused for its separator and not because
    // there is nowhere to put the file.
    Folder("refuse/sub");
    // This text is no asset at all, so a run that wrote over the file would show in the last
    // comparison.
    WriteFile("refuse/GameConfig.json", "keep me");
    struct Row {
        std::vector<std::string> extra;
        std::string error;
    };
    // Each row is added to the same `new` command for GameConfig. The error is a part of the
    // message that tells the reasons apart, so a name refused for the wrong reason fails.
    const Row rows[] = {
        {{}, "already exists"},                                  // the default file name is taken
        {{"--name", "GameConfig.json"}, "already exists"},       // so is it with the extension spelled out
        {{"--name", "sub/x"}, "must not hold a path separator"}, // a folder goes in --dir
        {{"--name", "..\\x"}, "must not hold a path separator"}, // nor a Windows separator
        {{"--name", ".."}, "cannot name an asset"},              // not a file name at all
        {{"--name", "a+b"}, "holds a character that is not allowed"}, // the asset store could not load it
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"new", "Game Data/GameConfig", "--dir", dir};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const ToolRun run = Tool(args);
        SCOPED_TRACE(row.error);
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
    }
    // Checked once after all the rows, because a file left behind by one of them would still be
    // there.
    EXPECT_EQ(FilesUnder(dir), (std::set<std::string>{"GameConfig.json"}));
    EXPECT_EQ(ReadText(dir + "/GameConfig.json"), "keep me");

    // The path is well formed but names no entry. The message must quote it so that a typing
    // mistake can be seen.
    const ToolRun unknown = Tool({"new", "Game Data/Nothing", "--dir", dir});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("\"Game Data/Nothing\""), std::string::npos) << unknown.err;
    // `new` needs the folder to exist and must not create it, so a mistyped --dir leaves nothing
    // on disk.
    EXPECT_EQ(Tool({"new", "Game Data/GameConfig", "--dir", dir + "/missing"}).status, 1);
    EXPECT_FALSE(fs::exists(dir + "/missing"));
}

// --- validate --------------------------------------------------------------------------------

// A 1x1 RGBA picture.
const unsigned char PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                             0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                             0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                             0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                             0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                             0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A small asset folder that passes, joined by references. The scene names GameData and the pooler;
// GameData names GameConfig and level1; level1 names the model, the animated template and the
// objects; the pooler, the objects and the scene all name the piece. The rows of bad files below
// rely on these links to know which other file fails too. A new JSON file added here raises the
// number that the good run must report.
const std::vector<std::pair<std::string, std::string>> GOOD_FILES = {
    {"data/GameConfig.json", R"({ "type": "GameConfig", "goldBonus": 3 })"},
    {"data/GameData.json", R"({ "type": "GameData", "gameConfig": { "asset": "data/GameConfig.json" },
                                "levelDatas": [ { "asset": "levels/level1.json" } ] })"},
    {"data/Object Pooler.json",
     R"({ "type": "ObjectPooler", "EffectList": [ { "asset": "templates/piece.json" } ] })"},
    {"levels/level1.json", R"({ "type": "LevelData", "item": { "asset": "templates/model.json" },
                                "itemAnimtion": { "asset": "templates/animated.json" },
                                "objectData": { "asset": "levels/objects.json" } })"},
    {"levels/objects.json", R"({ "type": "ObjectData", "typeItem": "Horn",
                                 "spriteDict": { "Insert1": { "asset": "sprites/piece.png" } },
                                 "sceneNodeDict": { "Insert1": { "asset": "templates/piece.json" } } })"},
    {"templates/model.json", R"({ "objects": [ { "id": "root", "name": "Model", "position": [0, 0, 2] },
                                               { "id": "part", "parent": "root", "rotation": [0, 90, 0] },
                                               { "id": "slot", "parent": "root", "layer": 6, "components": [
                                                 { "type": "BoxCollider" },
                                                 { "type": "ItemObjectInfo", "fields": { "type": "Insert1" } } ] } ] })"},
    {"templates/animated.json", R"({ "objects": [ { "id": "a", "components": [ { "type": "Animator" },
                                    { "type": "ItemController", "animator": { "ref": "a" } } ] } ] })"},
    {"templates/piece.json", R"({ "objects": [ { "id": "p", "name": "Piece", "components": [
                                  { "type": "ItemDrag", "fields": { "type": "Insert1" }, "sensor": { "ref": "p" } },
                                  { "type": "Sensor", "hitMask": [6], "raycastLength": 3 } ] } ] })"},
    {"scenes/main.json", R"({ "objects": [
        { "id": "gm", "name": "GameManager",
          "components": [ { "type": "GameManager", "enabled": true,
                            "gameData": { "asset": "data/GameData.json" },
                            "pooler": { "asset": "data/Object Pooler.json" } } ] },
        { "id": "piece", "template": "templates/piece.json", "position": [1, 0, 0] } ] })"},
};

// Builds folders for `validate` from GOOD_FILES. A test changes single files by replacing their
// text, so everything else in the folder stays valid and a failure can be traced to that one
// change.
class AssetsToolValidate : public ToolTest {
protected:
    /// The good fixture under TempDir()/<name>, with some files replaced.
    std::string Fixture(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& replace = {}) {
        // The fixture's name is also the prefix for WriteFile, whose paths are under TempDir().
        // Two calls in one test need different names to get separate folders.
        const std::string dir = Folder(name);
        // The pair is copied, so replacing `text` changes this copy and not the shared list. A
        // replacement for a file that is not in the list has no effect: its name must match an
        // entry exactly.
        for (auto [file, text] : GOOD_FILES) {
            for (auto& [r, t] : replace)
                if (r == file) text = t;
            WriteFile(name + "/" + file, text);
        }
        // No entry of GOOD_FILES lies in this folder, and an ofstream does not create folders, so
        // it has to be made before the picture is written.
        fs::create_directories(dir + "/sprites");
        // Binary mode keeps the bytes as they stand. The stream is a temporary that closes at the
        // end of the statement, so the picture is complete on disk before the tool starts.
        std::ofstream(dir + "/sprites/piece.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(PNG), sizeof PNG);
        return dir;
    }
};

// A passing folder gives one summary line, exit status 0 and nothing on stderr. The list has 9
// entries, so the line must say "checked 9 files"; the picture is not counted.
TEST_F(AssetsToolValidate, GoodFolderPasses) {
    const std::string dir = Fixture("good");
    const ToolRun run = Tool({"validate", dir});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(run.OutLines().size(), 1u) << run.out;
    EXPECT_NE(run.out.find("checked " + std::to_string(GOOD_FILES.size()) + " files"), std::string::npos)
        << run.out;
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// Breaks one file at a time and checks three things: the file's own line with its JSON path, the
// reason given there, and the line of a file that names it. With goldBonus set to "many",
// GameConfig.json fails at /goldBonus and GameData.json fails at /gameConfig.
TEST_F(AssetsToolValidate, ReportsEachBadFileWithTheJsonPath) {
    struct Row {
        std::string file, text;
        std::string line;     ///< How the bad file's line starts, after "<dir>/".
        std::string expected; ///< What the line says was expected.
        std::string referrer; ///< How the line of a file naming the bad one starts, if any.
    };
    // Array positions in the JSON paths count from 0, so the 7 in `levelDatas` is at
    // /levelDatas/1. An empty referrer means that none is checked, not that none exists:
    // GameData.json names level1.json, yet the level1.json rows leave it empty.
    const Row rows[] = {
        // A wrong field type in a data asset; the GameData that names it fails too, at its own path.
        {"data/GameConfig.json", R"({ "type": "GameConfig", "goldBonus": "many" })",
         "data/GameConfig.json: at /goldBonus: ", "expected an integer, got the string \"many\"",
         "data/GameData.json: at /gameConfig: the asset \"data/GameConfig.json\" does not load"},
        // A wrong field type in a scene component.
        {"scenes/main.json",
         R"({ "objects": [ { "components": [ { "type": "GameManager", "gameData": 5 } ] } ] })",
         "scenes/main.json: at /objects/0/components/0/gameData: ",
         "expected null, {\"ref\": id} or {\"asset\": path}", ""},
        // A dictionary key that is not a piece type.
        {"levels/objects.json", R"({ "type": "ObjectData", "spriteDict": { "Insert9": null } })",
         "levels/objects.json: at /spriteDict/Insert9: ", "expected one of \"None\"",
         "levels/level1.json: at /objectData: the asset \"levels/objects.json\" does not load"},
        // A bad element inside a template object's vector.
        {"templates/model.json", R"({ "objects": [ { "position": [0, "up", 0] } ] })",
         "templates/model.json: at /objects/0/position/1: ", "expected a number, got the string \"up\"",
         "levels/level1.json: at /item: the asset \"templates/model.json\" does not load"},
        // An element of the wrong kind in a list of references.
        {"data/GameData.json",
         R"({ "type": "GameData", "levelDatas": [ { "asset": "levels/level1.json" }, 7 ] })",
         "data/GameData.json: at /levelDatas/1: ", "expected null, {\"ref\": id} or {\"asset\": path}",
         "scenes/main.json: at /objects/0/components/0/gameData: the asset \"data/GameData.json\" does not "
         "load"},
        // Not JSON at all.
        {"templates/piece.json", R"({ "objects": [ )", "templates/piece.json: not valid JSON", "parse error",
         "data/Object Pooler.json: at /EffectList/0: the asset \"templates/piece.json\" does not load"},
        // A file the level names does not exist.
        {"levels/level1.json", R"({ "type": "LevelData", "item": { "asset": "templates/gone.json" } })",
         "levels/level1.json: at /item: ", "\"templates/gone.json\" does not exist", ""},
        // A path out of the asset folder is refused, not followed.
        {"levels/level1.json", R"({ "type": "LevelData", "item": { "asset": "../outside.json" } })",
         "levels/level1.json: at /item: ", "must not hold empty, \".\" or \"..\" parts", ""},
    };
    // Lies beside the fixture folders, where "../outside.json" would lead from the asset root. It
    // is a well-formed document, so the last row can only be refused for its path, not for a
    // missing or broken file.
    WriteFile("outside.json", R"({ "objects": [ { "name": "Outside" } ] })");
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + ": " + row.expected);
        // Each row gets its own folder, bad0 to bad7, so the damage of one row cannot show up in
        // the next.
        const std::string dir = Fixture("bad" + std::to_string(n++), {{row.file, row.text}});
        const ToolRun run = Tool({"validate", dir});
        EXPECT_EQ(run.status, 1);
        // The lines about single files go to stdout; stderr gets one line for the whole run,
        // however many files failed.
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;

        const auto lines = run.OutLines();
        std::set<std::string> named;
        for (const std::string& line : lines) {
            // One line per bad file, each naming it first.
            ASSERT_TRUE(StartsWith(line, dir + "/")) << line;
            // Skips the folder and its slash, then takes everything up to the first ": ". With a
            // folder of 10 characters and data/GameConfig.json, the separator is at 31, and 31 -
            // 10 - 1 = 20 is the length of the file's path.
            const std::string file = line.substr(dir.size() + 1, line.find(": ") - dir.size() - 1);
            // `insert` gives false in `second` when the name is already in the set, which is how a
            // second line for the same file is caught.
            EXPECT_TRUE(named.insert(file).second) << file << " is reported twice";
        }
        // The prefix holds both the file and the JSON path, so a right message at the wrong place
        // is not accepted.
        const auto own = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return StartsWith(l, dir + "/" + row.line);
        });
        // Has to stop the test here, as `own` is dereferenced on the next line.
        ASSERT_NE(own, lines.end()) << run.out;
        EXPECT_NE(own->find(row.expected), std::string::npos) << *own;
        if (!row.referrer.empty()) {
            // Any line may match, since the order of the report is not part of the check.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return StartsWith(l, dir + "/" + row.referrer);
            })) << run.out;
        }
        // Files that neither are bad nor name a bad one are not listed.
        EXPECT_LT(lines.size(), GOOD_FILES.size()) << run.out;
    }
}

// --- schema ----------------------------------------------------------------------------------

class AssetsToolSchema : public ToolTest {};

// Checks the generated schemas against the reflection data: one file for each component or data
// asset type, then the scene schema that ties the component schemas together. The first loop also
// collects the file names and component names that the later checks need.
TEST_F(AssetsToolSchema, EveryTypeGetsAParseableSchemaWithEveryField) {
    const std::string dir = Folder("schema");
    const ToolRun run = Tool({"schema", dir});
    ASSERT_EQ(run.status, 0) << run.err;

    // The scene schema belongs to no registered type, so it is put in by hand; the loop adds the
    // rest.
    std::set<std::string> expectedFiles = {"scene.schema.json"};
    std::vector<std::string> components;
    for (const TypeInfo* t : engine::TypeRegistry::Get().All()) {
        // Defaults are taken from a fresh object, so a type that cannot be created has no schema,
        // and the set of files compared below must not expect one.
        if ((t->kind != TypeKind::Component && t->kind != TypeKind::DataAsset) || !t->create) continue;
        SCOPED_TRACE(t->name);
        const std::string file = t->name + ".schema.json";
        expectedFiles.insert(file);
        if (t->kind == TypeKind::Component) components.push_back(t->name);

        const std::string text = ReadText(dir + "/" + file);
        Json schema;
        std::string error;
        ASSERT_TRUE(engine::ParseJson(text, schema, error)) << file << " is not valid JSON: " << error;
        EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
        // Unknown keys are refused, so a misspelled field shows up as an error where the schema is
        // used.
        EXPECT_EQ(schema["additionalProperties"], false);
        EXPECT_EQ(schema["properties"]["type"]["const"], t->name);
        // Only the type has to be given; each field has a default and may be left out.
        EXPECT_EQ(schema["required"], Json::array({"type"}));
        // One fresh object serves as the source of the expected defaults for all the fields of
        // this type.
        const auto fresh = t->create();
        t->ForEachField([&](const engine::FieldInfo& f) {
            ASSERT_TRUE(schema["properties"].contains(f.name)) << "field " << f.name << " is missing";
            if (t->kind == TypeKind::Component) {
                // Every component field may also come in the nested "fields" object, the
                // only way for one named like the entry's own keys ("type", "enabled").
                ASSERT_TRUE(schema["properties"]["fields"]["properties"].contains(f.name)) << f.name;
                Json nested = schema["properties"]["fields"]["properties"][f.name];
                EXPECT_EQ(nested["default"], engine::WriteField(f, *fresh)) << f.name;
                // At the top level these two keys belong to the entry itself, so the schema there
                // does not describe the field. The nested check above has covered it, and
                // returning goes on to the next field.
                if (f.name == "type" || f.name == "enabled") return;
            } else if (f.name == "type") {
                // A data asset is not checked for a nested "fields" object, so a field called
                // "type" clashes with the key that names the asset's type. The tool must say so in
                // a warning with both names.
                EXPECT_NE(run.err.find("warning: " + t->name + " field \"" + f.name + "\""),
                          std::string::npos)
                    << run.err;
                return;
            }
            // A copy, because the default is taken out of it below.
            Json property = schema["properties"][f.name];
            EXPECT_EQ(property["default"], engine::WriteField(f, *fresh)) << f.name;
            // FieldSchema describes the field without its default. The default has been compared
            // just above, so it is removed and what is left must be equal.
            property.erase("default");
            EXPECT_EQ(property, engine::FieldSchema(f)) << f.name;
        });
    }
    // Comparing whole sets finds a missing schema as well as one written for a type that should
    // have none.
    EXPECT_EQ(FilesUnder(dir), expectedFiles);

    const Json scene = testkit::ParsedJson(ReadText(dir + "/scene.schema.json"));
    EXPECT_EQ(scene["required"], Json::array({"objects"}));
    const Json& object = scene["$defs"]["object"];
    EXPECT_EQ(object["additionalProperties"], false);
    for (const char* key : {"id", "name", "parent", "active", "layer", "tag", "position", "rotation", "scale",
                            "template", "components"})
        EXPECT_TRUE(object["properties"].contains(key)) << key;
    const Json& component = scene["$defs"]["component"];
    // JSON arrays are compared in order, so the names are sorted to match the schema's list. The
    // loop below uses the same order for its index.
    std::sort(components.begin(), components.end());
    EXPECT_EQ(component["properties"]["type"]["enum"], Json(components));
    // Checked with ASSERT because the loop indexes `allOf` by position in `components`.
    ASSERT_EQ(component["allOf"].size(), components.size());
    for (size_t i = 0; i < components.size(); ++i) {
        // Each type name selects that type's own schema file.
        EXPECT_EQ(component["allOf"][i]["if"]["properties"]["type"]["const"], components[i]);
        EXPECT_EQ(component["allOf"][i]["then"]["$ref"], components[i] + ".schema.json");
    }
}

// Two runs into separate folders must give the same names and the same bytes, so making the
// schemas again without a change to the types shows no difference.
TEST_F(AssetsToolSchema, OutputIsTheSameOnEveryRun) {
    const std::string a = Folder("a"), b = Folder("b");
    ASSERT_EQ(Tool({"schema", a}).status, 0);
    ASSERT_EQ(Tool({"schema", b}).status, 0);
    const auto files = FilesUnder(a);
    // Ends the test if the names differ; past this point each file in the loop exists in both
    // folders.
    ASSERT_EQ(files, FilesUnder(b));
    for (const std::string& f : files) EXPECT_EQ(ReadText(a + "/" + f), ReadText(b + "/" + f)) << f;
}

// --- the command line ------------------------------------------------------------------------

class AssetsToolCommandLine : public ToolTest {};

// A malformed command line gives status 2, one line on stderr and nothing on stdout. Status 1 is
// for a well-formed command that was refused or found bad files, so a script can tell the two
// apart.
TEST_F(AssetsToolCommandLine, BadCommandLinesExitTwoWithOneLine) {
    // An option given twice is an error and neither value wins. Several rows name files or folders
    // that the test never makes, as the mistake must be found from the arguments alone.
    const std::vector<std::vector<std::string>> rows = {
        {},                                                          // no command
        {"frob"},                                                    // unknown command
        {"--frob"},                                                  // unknown option in place of a command
        {"new"},                                                     // missing menu path
        {"new", "Game Data/GameConfig", "--force"},                  // unknown option of a command
        {"new", "Game Data/GameConfig", "--dir"},                    // option without its value
        {"new", "Game Data/GameConfig", "--dir", "a", "--dir", "b"}, // the same option twice
        {"menu", "extra"},                                           // stray argument
        {"validate"},                                                // missing folder
        {"schema", "a", "b"},                                        // two folders
        {"format"},                                                  // no file
        {"format", "a.json", "--assets"},                            // the folder's option without it
        {"new-level"},                                               // no name
        {"new-level", "a", "b"},                                     // two names
    };
    for (const auto& args : rows) {
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        // Puts the arguments into the failure message; for the first row nothing follows "args:".
        SCOPED_TRACE("args:" + shown);
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Asking for help is a success, so the text goes to stdout with status 0. The words are looked for
// anywhere in it, which leaves the layout free to change; a new command or option has to be added
// to this list by hand.
TEST_F(AssetsToolCommandLine, HelpNamesEveryCommand) {
    const ToolRun run = Tool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word :
         {"new", "--dir", "--name", "menu", "validate", "schema", "format", "--assets", "new-level"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

} // namespace
