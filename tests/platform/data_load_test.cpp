/*
 * Writes small JSON and PNG files into a temporary asset folder and checks what the loader makes
 * of them: values, links and shared assets on success, one exact error line on failure. The
 * fixture writes the stock files, and its Load wraps an array of objects into a scene file and
 * returns the error, or an empty string for success, so a test can compare one string. The
 * registered test types define the JSON keys those files use. Tests about single assets go to the
 * asset store or Resources without a scene, and the last test checks text escaping on its own.
 */
#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/render/png.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace engine;

namespace {
// The unnamed namespace closes right after this enum so that SNAPFIT_ENUM can stand at global
// scope, ahead of the types whose fields use the enum.
enum class LoadTestKind { Small, Large };
} // namespace

// The names serve both directions: "Large" in a file reads as the value, and the value is written
// as "Large". They are also listed in this order in the error for an unknown name, so reordering
// them changes the texts expected below.
SNAPFIT_ENUM(LoadTestKind, {"Small", LoadTestKind::Small}, {"Large", LoadTestKind::Large});

namespace {

// The asset type of data/level.json. It holds references of its own, to a template and to a
// picture, so loading one of these makes the loader follow a chain of files.
struct LoadTestData : DataAsset {
    SNAPFIT_OBJECT(LoadTestData)
public:
    int level = 0;
    Ref<GameObject> piece;
    Ref<Sprite> icon;
    std::map<LoadTestKind, int> costs;
};

// Carries one field for each shape of value the tests read: number, enum, dictionary with enum
// keys, lists, a ranged integer, and references to objects, data assets and pictures. None of the
// references is required, so a scene may give just the fields a test is about.
struct LoadTestProbe : Component {
    SNAPFIT_OBJECT(LoadTestProbe)
public:
    float speed = 0;
    LoadTestKind kind = LoadTestKind::Small;
    std::map<LoadTestKind, int> costs;
    std::vector<glm::vec3> points;
    std::vector<std::string> names;
    // Can be filled in two ways: {"ref": id} names an object of the same file, {"asset": path}
    // names the root of a template file. In a clone, a reference of the first kind has to point
    // into the clone.
    Ref<GameObject> target;
    Ref<LoadTestData> data;
    int count = 0;
    Ref<Sprite> icon;
};

// The strings are the keys accepted in a file. A key that is not registered is an error and is not
// skipped, as the "sped" row below shows, so a new member has to be added here before a file can
// set it.
SNAPFIT_REGISTER(LoadTestData, void) {
    t.Field("level", &LoadTestData::level)
        .Field("piece", &LoadTestData::piece)
        .Field("icon", &LoadTestData::icon)
        .Field("costs", &LoadTestData::costs);
}

SNAPFIT_REGISTER(LoadTestProbe, void) {
    // The range given to count is checked while reading: -1 is refused with a message that quotes
    // both bounds, 0 to 100. The other numeric field, speed, has no range of its own and is
    // limited by what a float can hold.
    t.Field("speed", &LoadTestProbe::speed)
        .Field("kind", &LoadTestProbe::kind)
        .Field("costs", &LoadTestProbe::costs)
        .Field("points", &LoadTestProbe::points)
        .Field("names", &LoadTestProbe::names)
        .Field("target", &LoadTestProbe::target)
        .Field("data", &LoadTestProbe::data)
        .Field("count", &LoadTestProbe::count, FieldRange::Between(0, 100))
        .Field("icon", &LoadTestProbe::icon);
}

// References a type follows without a check: a file must give them.
struct LoadTestNeeds : Component {
    SNAPFIT_OBJECT(LoadTestNeeds)
public:
    Ref<Transform> anchor;
    // For a list, being required applies to the entries and not to their number: an empty or
    // absent list loads, while a null at index 1 is refused with the path looks/1.
    std::vector<Ref<Sprite>> looks;
    Ref<GameObject> optional;
};

SNAPFIT_REGISTER(LoadTestNeeds, void) {
    // Required() marks the field added just before it, so its place in the chain matters: here it
    // applies to anchor and to looks, and optional stays unmarked.
    t.Field("anchor", &LoadTestNeeds::anchor)
        .Required()
        .Field("looks", &LoadTestNeeds::looks)
        .Required()
        .Field("optional", &LoadTestNeeds::optional);
}

// A 2 x 3 red picture.
const std::string PNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x03\x08\x06"
    "\x00\x00\x00\xb9\xea\xde\x81\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x84\x19\x30"
    "\x18\x00\xa1\x79\x0b\xf5\x4d\xc4\x9a\x07\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

class DataLoad : public testkit::Headless {
protected:
    // The temporary folder is set up before the first write, so the files land there and the paths
    // in the errors start with TempDir(). Nothing is loaded yet, which is why faulty files such as
    // the cut picture and the template with two roots can be written for every test without harm.
    // The cut picture keeps 40 bytes: a PNG signature takes 8 and the header chunk 25, so the size
    // can be read and the pixels cannot.
    DataLoad() {
        UseTempAssets();
        WriteFile("sprites/icon.png", PNG);
        // The two objects refer to each other by id, parent to child and child to parent. A clone
        // that copied either reference as it stands would still point at the template, and the
        // tests below look for that in both directions.
        WriteFile("templates/base.json", R"({ "objects": [
          { "id": "base", "name": "Base", "position": [0, 1, 0],
            "components": [ { "type": "LoadTestProbe", "speed": 1.5, "target": { "ref": "tip" } } ] },
          { "id": "tip", "name": "Tip", "parent": "base",
            "components": [ { "type": "LoadTestProbe", "target": { "ref": "base" } } ] } ] })");
        WriteFile("templates/hidden.json", R"({ "objects": [ { "name": "Hidden", "active": false } ] })");
        WriteFile("templates/two.json", R"({ "objects": [ { "name": "One" }, { "name": "Two" } ] })");
        // Its header whole, its pixels cut off.
        WriteFile("sprites/cut.png", PNG.substr(0, 40));
        // Loads as a file, but makes two demands on the object that uses it: a child named "Legs"
        // for the track and a component method "Play" for the event. Two rows of the bad data
        // below fail on one demand each.
        WriteFile("anim/walk.json", R"({ "type": "AnimatorController", "states": [ { "name": "Walk", "clip": {
          "tracks": [ { "path": "Legs", "property": "Position", "keys": [ { "time": 0, "value": [0, 0, 0] } ] } ],
          "events": [ { "time": 0.5, "function": "Play" } ] } } ] })");
        WriteFile("data/level.json", R"({ "type": "LoadTestData", "level": 3,
          "piece": { "asset": "templates/base.json" }, "icon": { "asset": "sprites/icon.png" },
          "costs": { "Large": 5, "Small": 1 } })");
    }

    /// Loads a scene with these objects; on failure the error, else empty.
    std::string Load(const std::string& objects) {
        // The text is pasted in unchecked, so a test can pass broken JSON on purpose. The prefix
        // is 13 characters long, and errors that give a byte or a column count from the start of
        // the file, so those 13 are part of the expected numbers. Each call overwrites the same
        // scene file.
        WriteFile("scenes/s.json", "{ \"objects\": " + objects + " }");
        return world->LoadScene("scenes/s.json") ? std::string() : world->LastLoadError();
    }
};

TEST_F(DataLoad, FieldsOfEveryKindAreRead) {
    // The object names itself through "ref", so the id has to be known by the time the reference
    // is resolved. Load must return an empty string before the object is looked at, hence the
    // fatal assertion.
    ASSERT_EQ(Load(R"([ { "id": "a", "components": [ { "type": "LoadTestProbe", "speed": 2, "kind": "Large",
        "costs": { "Small": 1, "Large": 7 }, "points": [ [0, 0, 0], [1, 2, 3] ], "names": [ "x", "y" ],
        "target": { "ref": "a" }, "data": { "asset": "data/level.json" } } ] } ])"),
              "");
    auto* p = world->Objects()[0]->GetComponent<LoadTestProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->speed, 2.0f);
    EXPECT_EQ(p->kind, LoadTestKind::Large);
    EXPECT_EQ(p->costs, (std::map<LoadTestKind, int>{{LoadTestKind::Small, 1}, {LoadTestKind::Large, 7}}));
    EXPECT_EQ(p->points, (std::vector<glm::vec3>{{0, 0, 0}, {1, 2, 3}}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(p->target.Get(), world->Objects()[0].get());
}

TEST_F(DataLoad, NestedAssetReferencesResolveAndAreSharedAcrossLoads) {
    ASSERT_EQ(
        Load(R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/level.json" } } ] },
        { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/level.json" } } ] } ])"),
        "");
    auto* a = world->Objects()[0]->GetComponent<LoadTestProbe>();
    auto* b = world->Objects()[1]->GetComponent<LoadTestProbe>();
    ASSERT_TRUE(a->data);
    // Equal pointers show that the second reference was served by the asset already loaded. Two
    // separate copies with equal contents would fail here.
    EXPECT_EQ(a->data.Get(), b->data.Get()) << "one asset, loaded once";
    const LoadTestData& d = *a->data;
    EXPECT_EQ(d.assetPath, "data/level.json");
    EXPECT_EQ(d.level, 3);
    EXPECT_EQ(d.costs.at(LoadTestKind::Large), 5);
    ASSERT_TRUE(d.piece);
    EXPECT_TRUE(d.piece->IsTemplate());
    EXPECT_EQ(d.piece->GetName(), "Base");
    ASSERT_TRUE(d.icon);
    EXPECT_EQ(d.icon->width, 2);
    EXPECT_EQ(d.icon->height, 3);
    // Four bytes a pixel: the 2 x 3 picture gives 24 bytes.
    EXPECT_EQ(d.icon->Pixels().size(), 2u * 3u * 4u);

    // The template behind the data asset clones with its own references remapped.
    GameObject* piece = world->Instantiate(*d.piece);
    // The clone's child is reached through its transform and not by id. Each probe has to point at
    // its partner in this clone; comparing with the template's objects would miss a reference that
    // was never remapped.
    GameObject* tip = piece->GetTransform()->GetChild(0)->GetGameObject();
    EXPECT_EQ(piece->GetComponent<LoadTestProbe>()->target.Get(), tip);
    EXPECT_EQ(tip->GetComponent<LoadTestProbe>()->target.Get(), piece);
}

TEST_F(DataLoad, TemplateMadeFromAnotherTemplate) {
    WriteFile("templates/derived.json", R"({ "objects": [
      { "id": "d", "template": "templates/base.json", "name": "Derived", "position": [5, 0, 0] },
      { "id": "extra", "name": "Extra", "parent": "d",
        "components": [ { "type": "LoadTestProbe", "target": { "ref": "d" } } ] } ] })");
    WriteFile("resources/derived.json", R"({ "objects": [ { "template": "templates/derived.json" } ] })");
    // The name is given without folder or extension and leads to resources/derived.json. That file
    // uses templates/derived.json, which in turn uses templates/base.json, so names, poses and
    // references have to survive two levels of nesting.
    GameObject* tpl = Resources::Load("derived");
    ASSERT_NE(tpl, nullptr) << log.All();
    EXPECT_EQ(tpl->GetName(), "Derived") << "a name in the using file wins; else the template's own";

    GameObject* go = world->Instantiate(*tpl);
    Transform* t = go->GetTransform();
    // The inner template's position is (0, 1, 0). The outer one replaces it as a whole: adding the
    // two would give (5, 1, 0).
    EXPECT_EQ(t->Position(), glm::vec3(5, 0, 0)) << "the pose in the using file wins";
    // One child comes with the inner template and one is added by the file that uses it, so
    // neither set may replace the other. The count is asserted first because the lookups by name
    // below are dereferenced at once.
    ASSERT_EQ(t->ChildCount(), 2);
    GameObject* tip = t->Find("Tip")->GetGameObject();
    GameObject* extra = t->Find("Extra")->GetGameObject();
    auto* rootProbe = go->GetComponent<LoadTestProbe>();
    EXPECT_EQ(rootProbe->speed, 1.5f) << "fields come from the inner template";
    EXPECT_EQ(rootProbe->target.Get(), tip);
    EXPECT_EQ(tip->GetComponent<LoadTestProbe>()->target.Get(), go);
    // The id "d" belongs to an entry that is itself made from a template, so a reference to it has
    // to reach the root object built from that template.
    EXPECT_EQ(extra->GetComponent<LoadTestProbe>()->target.Get(), go);
}

TEST_F(DataLoad, AnObjectFromATemplateKeepsItsActiveFlagUnlessTheFileSetsOne) {
    // The first entry leaves "active" and "name" out and so keeps both from the template: inactive
    // and "Hidden". The second gives both. A loader that filled in a default of true for a missing
    // flag would wake the first object.
    ASSERT_EQ(Load(R"([ { "template": "templates/hidden.json" },
                        { "template": "templates/hidden.json", "active": true, "name": "Shown" } ])"),
              "");
    EXPECT_FALSE(world->Objects()[0]->ActiveSelf());
    EXPECT_EQ(world->Objects()[0]->GetName(), "Hidden");
    EXPECT_TRUE(world->Objects()[1]->ActiveSelf());
}

TEST_F(DataLoad, FieldsWrittenOutReadBackTheSame) {
    LoadTestProbe src;
    src.speed = 0.25f;
    src.kind = LoadTestKind::Large;
    src.costs = {{LoadTestKind::Small, 2}, {LoadTestKind::Large, 9}};
    src.points = {{1, 2, 3}};
    src.names = {"n"};
    // The source is a plain local object outside the world, with its references left empty, so
    // this round trip covers the values alone. Dictionary keys and enum values are written by
    // name, which keeps a file readable if the enum's numbers change.
    const Json written = WriteFields(src);
    EXPECT_EQ(written["costs"], testkit::ParsedJson(R"({ "Small": 2, "Large": 9 })"));
    EXPECT_EQ(written["kind"], "Large");

    LoadTestProbe back;
    LoadContext ctx;
    // No file is opened here: the name only gives an error message something to refer to.
    ctx.file = "memory";
    ASSERT_TRUE(ReadFields(back, written, ctx, {})) << ctx.error;
    // Exact comparison is right for this float: 0.25 is a power of two and passes through the JSON
    // number without rounding.
    EXPECT_EQ(back.speed, src.speed);
    EXPECT_EQ(back.kind, src.kind);
    EXPECT_EQ(back.costs, src.costs);
    EXPECT_EQ(back.points, src.points);
    EXPECT_EQ(back.names, src.names);
}

TEST_F(DataLoad, ADictionaryKeyWithoutANameIsWrittenAsItsNumber) {
    LoadTestProbe src;
    // An enum class has int beneath it unless told otherwise, so 7 is a valid value of the type
    // even though no enumerator has it. It stands for a key with no registered name; the writer
    // has to fall back to "7", since JSON keys are strings, and must not throw.
    src.costs = {{static_cast<LoadTestKind>(7), 1}};
    Json written;
    EXPECT_NO_THROW(written = WriteFields(src));
    EXPECT_EQ(written["costs"], testkit::ParsedJson(R"({ "7": 1 })"));
}

// Each row is a scene with one fault; the load fails with one line naming the file, the JSON
// path of the bad value and what was expected there.
struct BadDataRow {
    // Describes the fault in words and also becomes the test's name, with characters other than
    // letters and digits turned into underscores. Two rows must therefore still differ after that
    // change.
    const char* what;
    // Just the array of objects; Load adds the braces and the "objects" key around it.
    const char* objects;
    const char* error; ///< Expected after "<asset folder>/"; "{dir}" stands for the asset folder.
};

class BadData : public DataLoad, public ::testing::WithParamInterface<BadDataRow> {};

TEST_P(BadData, FailsWithOneErrorNamingFilePathAndExpectation) {
    const BadDataRow& row = GetParam();
    // Put into the world before the load to show that a failed load changes nothing: afterwards
    // the world must hold this same object, by pointer, and no other.
    GameObject* before = GameObject::Create("before");
    const std::string error = Load(row.objects);
    std::string expected = TempDir() + "/" + row.error;
    // Rows are built before a temporary folder exists, so they use "{dir}" where an error names a
    // second file. Each pass replaces one occurrence, 5 characters long, until none is left. The
    // loop ends only because the folder's own path does not contain "{dir}".
    for (size_t at; (at = expected.find("{dir}")) != std::string::npos;) expected.replace(at, 5, TempDir());
    EXPECT_EQ(error, expected) << row.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(world->Objects().size(), 1u) << "the scene is as it was";
    EXPECT_EQ(world->Objects()[0].get(), before);
    // The caller gets the error through LastLoadError, so the load must not log it as well.
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << log.All();
}

// The texts are compared in full, so rewording a loader message means changing its rows here.
// Positions count the 13 characters Load puts in front. For the truncated file, 13 + 16 characters
// and the closing " }" make 31, so the input ends at column 32; that brace closes the object,
// which is why the parser misses a ']' and not a '}'. In the UTF-8 row the first bad byte follows
// 13 + 13 characters and sits at column 27.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadData,
    ::testing::Values(
        BadDataRow{
            "wrong field type", R"([ { "components": [ { "type": "LoadTestProbe", "speed": "fast" } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/speed: expected a number, got the string "fast")"},
        BadDataRow{
            "unknown field", R"([ {}, { "components": [ { "type": "LoadTestProbe", "sped": 1 } ] } ])",
            R"(scenes/s.json: at /objects/1/components/0/sped: unknown field "sped" of LoadTestProbe)"},
        BadDataRow{"unknown object key", R"([ { "colour": 1 } ])",
                   R"(scenes/s.json: at /objects/0/colour: unknown key "colour")"},
        BadDataRow{"unknown component type", R"([ { "components": [ { "type": "Nope" } ] } ])",
                   R"(scenes/s.json: at /objects/0/components/0/type: unknown component type "Nope")"},
        BadDataRow{
            "dangling reference",
            R"([ { "components": [ { "type": "LoadTestProbe", "target": { "ref": "ghost" } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/target: no object with id "ghost" in this file)"},
        BadDataRow{
            "missing asset",
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/none.json" } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/data: expected an asset file, but "data/none.json" does not exist)"},
        BadDataRow{
            "missing template", R"([ { "template": "templates/none.json" } ])",
            R"(scenes/s.json: at /objects/0/template: expected an asset file, but "templates/none.json" does not exist)"},
        BadDataRow{
            "asset path with ..",
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "../data/level.json" } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/data: asset path "../data/level.json" must not hold empty, "." or ".." parts)"},
        BadDataRow{
            "absolute asset path",
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "/etc/passwd" } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/data: asset path "/etc/passwd" must be relative to the asset folder)"},
        BadDataRow{
            "asset of the wrong type",
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "templates/base.json" } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/data: asset "templates/base.json" is not a LoadTestData)"},
        BadDataRow{
            "bad enum name", R"([ { "components": [ { "type": "LoadTestProbe", "kind": "Huge" } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/kind: expected one of "Small" "Large", got the string "Huge")"},
        BadDataRow{
            "bad enum key of a dictionary",
            R"([ { "components": [ { "type": "LoadTestProbe", "costs": { "Small": 1, "Medium": 2 } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/costs/Medium: expected one of "Small" "Large", got the string "Medium")"},
        BadDataRow{
            "bad dictionary value",
            R"([ { "components": [ { "type": "LoadTestProbe", "costs": { "Small": 1.5 } } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/costs/Small: expected an integer, got the number 1.5)"},
        BadDataRow{
            "short vector", R"([ { "position": [1, 2] } ])",
            R"(scenes/s.json: at /objects/0/position: expected an array of 3 numbers, got an array of 2)"},
        BadDataRow{
            "bad element of a list of vectors",
            R"([ { "components": [ { "type": "LoadTestProbe", "points": [ [0, 0, 0], [1, "y", 0] ] } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/points/1/1: expected a number, got the string "y")"},
        BadDataRow{
            "components on a template entry",
            R"([ { "template": "templates/base.json", "components": [] } ])",
            R"(scenes/s.json: at /objects/0/template: an object made from a template takes no components)"},
        BadDataRow{
            "truncated file", R"([ { "name": "A" )",
            "scenes/s.json: not valid JSON: parse error at line 1, column 32: syntax error while parsing "
            "array - unexpected end of input; expected ']'"},
        BadDataRow{"number too large for a double", R"([ { "position": [1e400, 0, 0] } ])",
                   "scenes/s.json: not valid JSON: number overflow parsing '1e400'"},
        BadDataRow{"float field overflowing a float",
                   R"([ { "components": [ { "type": "LoadTestProbe", "speed": 1e39 } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/speed: expected a number within the range of a "
                   "float, got the number 1e+39"},
        BadDataRow{"vector element overflowing a float", R"([ { "scale": [1, -3.5e38, 1] } ])",
                   "scenes/s.json: at /objects/0/scale/1: expected a number within the range of a float, got "
                   "the number -3.5e+38"},
        BadDataRow{
            "a field outside its range",
            R"([ { "components": [ { "type": "LoadTestProbe", "count": -1 } ] } ])",
            "scenes/s.json: at /objects/0/components/0/count: expected a number from 0 to 100, got the "
            "number -1"},
        BadDataRow{
            "a picture cut short after its header",
            R"([ { "components": [ { "type": "LoadTestProbe", "icon": { "asset": "sprites/cut.png" } } ] } ])",
            "sprites/cut.png: at /: cannot be decoded as a PNG picture (cut short or corrupt) (reached from "
            "{dir}/scenes/s.json at /objects/0/components/0/icon)"},
        BadDataRow{
            "a particle rate that would hang play",
            R"([ { "components": [ { "type": "ParticleSystem", "startLifetime": 0, "rateOverTime": 1e30 } ] } ])",
            "scenes/s.json: at /objects/0/components/0/rateOverTime: expected a number from 0 to 10000, "
            "got the number 1e+30"},
        BadDataRow{
            "a particle burst too large",
            R"([ { "components": [ { "type": "ParticleSystem", "bursts": [ { "count": 2000000000 } ] } ] } ])",
            "scenes/s.json: at /objects/0/components/0/bursts/0/count: expected a number from 0 to 10000, "
            "got the number 2000000000"},
        BadDataRow{
            "a negative duration",
            R"([ { "components": [ { "type": "ParticleSystem", "duration": -1 } ] } ])",
            "scenes/s.json: at /objects/0/components/0/duration: expected a number from 0.01 to 3600, got "
            "the number -1"},
        BadDataRow{
            "an animation track naming no object",
            R"([ { "id": "a", "components": [ { "type": "Animator", "controller": { "asset": "anim/walk.json" } },
                            { "type": "ParticleSystem" } ] } ])",
            "scenes/s.json: at /objects/0/components/0/controller: the track path \"Legs\" of "
            "anim/walk.json at /states/0/clip/tracks/0 names no object below \"GameObject\""},
        BadDataRow{
            "an animation event naming no method",
            R"([ { "id": "a", "components": [ { "type": "Animator", "controller": { "asset": "anim/walk.json" } } ] },
                      { "name": "Legs", "parent": "a" } ])",
            "scenes/s.json: at /objects/0/components/0/controller: the event \"Play\" of anim/walk.json at "
            "/states/0/clip/events/0 names no method of a component of \"GameObject\""},
        BadDataRow{"a position far past any camera", R"([ { "position": [0, 1e30, 0] } ])",
                   "scenes/s.json: at /objects/0/position/1: expected a position from -10000 to 10000, got "
                   "the number 1e+30"},
        BadDataRow{"a rectangle far off its canvas",
                   R"([ { "components": [ { "type": "RectTransform", "anchoredPosition": [0, -3e6] } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/anchoredPosition/1: expected a number from "
                   "-100000 to 100000, got -3e+06"},
        BadDataRow{"a model scaled to nothing", R"([ { "scale": [1, 0, 1] } ])",
                   "scenes/s.json: at /objects/0/scale/1: expected a scale of 0.0001 to 10000 in magnitude "
                   "(either sign), got the number 0"},
        BadDataRow{
            "particle deaths that feed each other through two systems",
            R"([ { "id": "a", "components": [ { "type": "ParticleSystem", "onDeath": [ { "system": { "ref": "b" } } ] } ] },
                 { "id": "b", "components": [ { "type": "ParticleSystem", "onDeath": [ { "system": { "ref": "a" } } ] } ] } ])",
            "scenes/s.json: at /objects/0/components/0/onDeath: leads back to this particle system through "
            "the "
            "systems it emits from, which would emit without end"},
        BadDataRow{
            "a colour channel written as a byte",
            R"([ { "components": [ { "type": "ParticleSystem", "startColor": [1, 1, 255, 1] } ] } ])",
            "scenes/s.json: at /objects/0/components/0/startColor/2: expected a colour channel from 0 to 1, "
            "got the number 255"},
        BadDataRow{"a panel placement with no panel",
                   R"([ { "components": [ { "type": "PanelPlacement" } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/panel: expected a reference to a RectTransform "
                   "(this field must be set), got nothing"},
        BadDataRow{"a required reference left out",
                   R"([ { "id": "a", "components": [ { "type": "LoadTestNeeds", "looks": [] } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/anchor: expected a reference to a Transform "
                   "(this field must be set), got nothing"},
        BadDataRow{"a required reference given as null",
                   R"([ { "components": [ { "type": "LoadTestNeeds", "anchor": null } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/anchor: expected a reference to a Transform "
                   "(this field must be set), got null"},
        BadDataRow{"a required reference to an object without the type",
                   R"([ { "id": "a", "components": [ { "type": "LoadTestNeeds", "looks": [],
                          "anchor": { "asset": "sprites/icon.png" } } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/anchor: asset \"sprites/icon.png\" is not a "
                   "Transform"},
        BadDataRow{"a null entry in a required list",
                   R"([ { "id": "a", "components": [ { "type": "LoadTestNeeds", "anchor": { "ref": "a" },
                          "looks": [ { "asset": "sprites/icon.png" }, null ] } ] } ])",
                   "scenes/s.json: at /objects/0/components/0/looks/1: expected a reference to a Sprite "
                   "(this field must be set), got null"},
        BadDataRow{
            "a component without a type", R"([ { "components": [ { "speed": 1 } ] } ])",
            "scenes/s.json: at /objects/0/components/0: expected a component with a \"type\" name, got "
            "an object"},
        BadDataRow{"parents in a cycle", R"([ { "id": "a", "parent": "b" }, { "id": "b", "parent": "a" } ])",
                   R"(scenes/s.json: at /objects/1/parent: parent "a" would make a cycle)"},
        BadDataRow{
            "a control character in a key is escaped",
            R"([ { "components": [ { "type": "LoadTestProbe", "sp\ned\u0001": 1 } ] } ])",
            R"(scenes/s.json: at /objects/0/components/0/sp\ned\x01: unknown field "sp\ned\x01" of LoadTestProbe)"},
        BadDataRow{
            "bytes that are not UTF-8 are escaped", "[ { \"name\": \"\xff\xfe\" } ]",
            "scenes/s.json: not valid JSON: parse error at line 1, column 27: syntax error while parsing "
            "value - invalid string: ill-formed UTF-8 byte; last read: '\"\\xff'"}),
    [](const auto& row) {
        std::string name = row.param.what;
        // The test framework accepts letters, digits and underscores in a name: "asset path with
        // .." becomes "asset_path_with___". The cast matters because isalnum is undefined for a
        // negative char.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A system's deaths emit from a system of the same file: an asset's system is an inert template
// that never plays, so naming one is refused; a chain of three systems that ends is fine.
TEST_F(DataLoad, ParticleDeathsEmitFromSystemsOfTheSameFile) {
    WriteFile("templates/puff.json",
              R"({ "objects": [ { "components": [ { "type": "ParticleSystem" } ] } ] })");
    EXPECT_EQ(Load(R"([ { "components": [ { "type": "ParticleSystem",
                           "onDeath": [ { "system": { "asset": "templates/puff.json" } } ] } ] } ])"),
              TempDir() + "/scenes/s.json: at /objects/0/components/0/onDeath/0/system: expected a particle "
                          "system of this file ({\"ref\": id}), got an asset's");
    // The first two systems name one that stands later in the file, so references must be resolved
    // after all the objects are known. The chain a, b, c ends at c and is accepted; the row above
    // where b leads back to a is not.
    EXPECT_EQ(
        Load(
            R"([ { "id": "a", "components": [ { "type": "ParticleSystem", "onDeath": [ { "system": { "ref": "b" } } ] } ] },
                     { "id": "b", "components": [ { "type": "ParticleSystem", "onDeath": [ { "system": { "ref": "c" } } ] } ] },
                     { "id": "c", "components": [ { "type": "ParticleSystem" } ] } ])"),
        "");
}

// A paletted PNG (8 bits an index, one row, its data stored uncompressed) whose row holds these
// bytes after the filter byte.
std::string PalettedPng(int entries, int filter, const std::vector<unsigned char>& row) {
    // The CRC-32 that PNG puts at the end of each chunk, worked out bit by bit. The term 0u - (c &
    // 1u) is all ones when the low bit is set and zero otherwise, so the constant is mixed in just
    // when it should be, without a branch.
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xffffffffu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores its numbers with the highest byte first, whatever the order of the machine: 1
    // becomes the bytes 0, 0, 0, 1.
    auto word = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The length counts the body alone, while the checksum covers the type and the body. Mixing up
    // the two makes a file that a strict decoder rejects before it ever looks at the palette.
    auto chunk = [&](const std::string& type, const std::string& body) {
        return word(static_cast<uint32_t>(body.size())) + type + body + word(crc(type + body));
    };
    // Each PNG row starts with a byte that names its filter, and it is part of the data that gets
    // stored and summed. A row of 3 pixels therefore gives 4 bytes here.
    std::string raw(1, static_cast<char>(filter));
    raw.append(row.begin(), row.end());
    // The Adler-32 sum that ends a zlib stream, taken over the uncompressed bytes. For 0, 0, 1, 1
    // the value a runs 1, 1, 2, 3 and b runs 1, 2, 4, 7, so the stream ends with 7 in the upper
    // half and 3 in the lower.
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block gives its length in two bytes, low byte first, followed by the same two bytes
    // inverted: 4 is written as 04 00 fb ff. The row and its filter byte must fit in 65535 bytes,
    // since a longer length would wrap in this type.
    const auto n = static_cast<uint16_t>(raw.size());
    std::string zlib = std::string("\x78\x01\x01", 3) + static_cast<char>(n & 0xff) +
                       static_cast<char>(n >> 8) + static_cast<char>(~n & 0xff) +
                       static_cast<char>((~n >> 8) & 0xff) + raw + word((b << 16) | a);
    // The width is the number of bytes in the row, since one index takes one byte, and the height
    // is 1. The length 5 has to be given because the text holds NUL bytes, at which a plain
    // conversion would stop.
    const std::string header =
        word(static_cast<uint32_t>(row.size())) + word(1) + std::string("\x08\x03\0\0\0", 5);
    // Each entry takes three bytes, all with the same value: the test depends on how many colours
    // there are and not on what they look like. The last chunk is empty but still carries its
    // length and checksum.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("PLTE", std::string(static_cast<size_t>(entries) * 3, '\x7f')) + chunk("IDAT", zlib) +
           chunk("IEND", "");
}

// A paletted picture is decoded through its palette: an index past the palette's entries is
// refused, naming the pixel, whichever way its row is filtered.
TEST_F(DataLoad, APaletteIndexPastThePaletteIsRefused) {
    struct Row {
        int filter;
        std::vector<unsigned char> stored;
        const char* error; ///< Empty: it loads.
    };
    // With two colours the valid indices are 0 and 1. Filter 1 stores each byte as the difference
    // from its left neighbour, so 0, 1, 2 decodes to 0, 1, 3 and the error must name entry 3. A
    // check on the stored bytes would report 2 instead, and so the last row tells the two apart.
    const Row rows[] = {
        {0, {0, 1, 1}, ""},
        {0,
         {0, 1, 5},
         "uses palette entry 5 at pixel (2, 0 from the top left), but its palette holds 2 colours"},
        {1, {0, 1, 0}, ""}, // left differences: 0, 1, 1
        {1,
         {0, 1, 2},
         "uses palette entry 3 at pixel (2, 0 from the top left), but its palette holds 2 colours"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Each row gets a path of its own, because an asset is loaded once for its path and a
        // repeated name could return the picture of an earlier row.
        const std::string file = "sprites/palette" + std::to_string(n++) + ".png";
        WriteFile(file, PalettedPng(2, row.filter, row.stored));
        // A fresh context for each row, so that an error left by one row cannot be taken for the
        // next one's.
        LoadContext ctx;
        const bool loaded = AssetStore::Get().Load(file, ctx) != nullptr;
        EXPECT_EQ(loaded, *row.error == '\0') << file << ": " << ctx.error;
        if (*row.error) {
            EXPECT_EQ(ctx.error, TempDir() + "/" + file + ": at /: " + row.error);
        }
    }
}

// The JSON parser ends its input at a NUL byte: a file with one is refused, not read up to it.
TEST_F(DataLoad, ANulByteIsRefusedWhereverItIs) {
    // The length 12 keeps the text beyond the NUL, which a plain literal would lose. The NUL is
    // the 4th byte of this text and follows the 13 of the prefix, hence byte 17. Everything before
    // it would not be a whole document, but the message has to be about the NUL and not about a
    // missing brace.
    EXPECT_EQ(Load(std::string("[ ]\0 garbage", 12)),
              TempDir() +
                  "/scenes/s.json: not valid JSON: parse error at byte 17: a NUL byte, which JSON text "
                  "never holds");
}

// Eight files that each name the next eight times would expand to millions of objects: the
// file whose expansion passes the cap is refused at the entry that passes it.
TEST_F(DataLoad, TemplatesThatMultiplyPastTheObjectCapAreRefused) {
    // A file holds its root and eight copies of the next one, so its size is 1 + 8 times the next
    // size. From t8 back to t3 that gives 1, 9, 73, 585, 4681 and 37449.
    for (int k = 1; k <= 8; ++k) {
        std::string objects = R"([ { "id": "root" })";
        // The test on k leaves the last file with its root alone; without it t8 would name a t9
        // that is never written, and the load would fail for that reason instead.
        for (int i = 0; k < 8 && i < 8; ++i)
            objects +=
                R"(, { "parent": "root", "template": "templates/t)" + std::to_string(k + 1) + R"(.json" })";
        WriteFile("templates/t" + std::to_string(k) + ".json", "{ \"objects\": " + objects + "] }");
    }
    // t3 expands to 37449 objects; t2's root and three of them pass 100000.
    const std::string root = TempDir();
    // In t2 the root and two copies make 74899 objects and the third brings 112348. The root is
    // entry 0, so the third copy is /objects/3. The count is checked as entries are added, so the
    // remaining five are not needed to refuse the file.
    EXPECT_EQ(
        Load(R"([ { "template": "templates/t1.json" } ])"),
        root +
            "/templates/t2.json: at /objects/3/template: expected at most 100000 objects in a file once "
            "its templates are expanded, got 112348 with this one (reached from " +
            root + "/templates/t1.json at /objects/1/template) (reached from " + root +
            "/scenes/s.json at /objects/0/template)");
    EXPECT_EQ(Load(R"([ { "template": "templates/t3.json" } ])"), "") << "37449 objects are within it";
}

// Pictures are decoded whole: the ones loaded in a run hold 64 Mpixel at most, and the one
// that would pass it is refused, naming itself.
TEST_F(DataLoad, PicturesPastTheirTotalPixelsAreRefused) {
    // Four squares of this side fill the limit exactly: the expected total of 67108870 less the
    // icon's 6 pixels is 67108864. If the largest side changes, the number of pictures here has to
    // change with it.
    const int side = Sprite::MAX_SIDE;
    std::string error;
    ASSERT_TRUE(WritePng(TempDir() + "/sprites/big0.png", side, side,
                         std::vector<unsigned char>(static_cast<size_t>(side) * side * 4, 200), error))
        << error;
    // Copying the file saves encoding the same large picture three more times. The copies need
    // different paths to be loaded, and counted, as separate pictures.
    for (int i = 1; i < 4; ++i)
        std::filesystem::copy_file(TempDir() + "/sprites/big0.png",
                                   TempDir() + "/sprites/big" + std::to_string(i) + ".png");
    // All four must load, including the one that brings the total to the limit itself: reaching it
    // is allowed, passing it is not.
    for (int i = 0; i < 4; ++i) {
        LoadContext ctx;
        ASSERT_NE(AssetStore::Get().Load("sprites/big" + std::to_string(i) + ".png", ctx), nullptr)
            << ctx.error;
    }
    LoadContext ctx;
    // The fixture has written the icon but not loaded it, so this is its first load. Had it been
    // loaded already, the store could hand it out without counting it again, and the total in the
    // message would be different.
    EXPECT_EQ(AssetStore::Get().Load("sprites/icon.png", ctx), nullptr);
    EXPECT_EQ(ctx.error,
              TempDir() +
                  "/sprites/icon.png: at /: expected the pictures loaded to hold at most 67108864 pixels "
                  "in all, but this one's 6 bring them to 67108870");
}

// The fault sits in a nested file: that file and its own JSON path are named first, then
// each file and path it was reached through.
// What is required is only what the type marks: an empty required list and an unmarked
// reference left out load.
TEST_F(DataLoad, RequiredReferencesGivenLoadAndUnmarkedOnesMayBeLeftOut) {
    // The id names an object and the field wants a Transform, so the reference resolves to that
    // object's transform. The second object points at the first one and leaves out looks, which is
    // required, and optional, which is not; both omissions are accepted.
    EXPECT_EQ(Load(R"([ { "id": "a", "components": [ { "type": "LoadTestNeeds", "anchor": { "ref": "a" },
                       "looks": [ { "asset": "sprites/icon.png" } ] } ] },
                     { "components": [ { "type": "LoadTestNeeds", "anchor": { "ref": "a" } } ] } ])"),
              "");
    // The mark can also be asked for through reflection, without reading a file.
    const FieldInfo* anchor = TypeOf<LoadTestNeeds>().FindField("anchor");
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->IsRequired());
    EXPECT_FALSE(TypeOf<LoadTestNeeds>().FindField("optional")->IsRequired());
}

TEST_F(DataLoad, AFaultInANestedAssetNamesItsFileAndTheWayThere) {
    const std::string root = TempDir();
    // The file itself is sound JSON of the right type; only the value of level is wrong. The error
    // therefore has to carry two paths: /level within this file, and the place in the scene that
    // led to it.
    WriteFile("data/bad.json", R"({ "type": "LoadTestData", "level": "three" })");
    EXPECT_EQ(
        Load(
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/bad.json" } } ] } ])"),
        root + R"(/data/bad.json: at /level: expected an integer, got the string "three" (reached from )" +
            root + "/scenes/s.json at /objects/0/components/0/data)");

    // Three files deep: the scene names this data asset, which names a template whose layer is out
    // of range. The expected text starts at the innermost file and works outward, adding one
    // "reached from" for each step, so a maintainer can fix the first file named.
    WriteFile("data/worse.json",
              R"({ "type": "LoadTestData", "piece": { "asset": "templates/broken.json" } })");
    WriteFile("templates/broken.json", R"({ "objects": [ { "layer": 40 } ] })");
    EXPECT_EQ(
        Load(
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/worse.json" } } ] } ])"),
        root +
            "/templates/broken.json: at /objects/0/layer: expected a layer from 0 to 31, got the number 40" +
            " (reached from " + root + "/data/worse.json at /piece) (reached from " + root +
            "/scenes/s.json at /objects/0/components/0/data)");
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

// A scene may hold many trees; a template is cloned as one, so a second root is refused
// wherever the template is used rather than dropped.
TEST_F(DataLoad, ATemplateWithTwoRootsIsRefusedWhereverItIsUsed) {
    const std::string root = TempDir();
    // The same fault is expected from each use; just the "reached from" part differs, and it is
    // added at each comparison.
    const std::string fault =
        root +
        "/templates/two.json: at /objects/1: expected one root object in a template, got another object "
        "without a \"parent\"";
    EXPECT_EQ(Load(R"([ { "template": "templates/two.json" } ])"),
              fault + " (reached from " + root + "/scenes/s.json at /objects/0/template)");
    EXPECT_EQ(
        Load(
            R"([ { "components": [ { "type": "LoadTestProbe", "target": { "asset": "templates/two.json" } } ] } ])"),
        fault + " (reached from " + root + "/scenes/s.json at /objects/0/components/0/target)");
    WriteFile("resources/two.json", R"({ "objects": [ { "template": "templates/two.json" } ] })");
    // Resources::Load has no error to return besides a null pointer, so here the fault goes to the
    // log, and exactly once. A scene load reports it through its result instead.
    EXPECT_EQ(Resources::Load("two"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "expected one root object in a template"), 1) << log.All();
    // The one-root rule belongs to use as a template and not to the file: the same file loaded as
    // a scene gives two separate trees.
    EXPECT_TRUE(world->LoadScene("templates/two.json")) << "as a scene, two trees are fine";
}

// Nesting is refused before parsing, however deep: nothing walks a document deep enough to
// exhaust the stack.
TEST_F(DataLoad, ADocumentNestedTooDeepIsRefusedBeforeParsing) {
    // Depth 62 is the smallest that fails: 3 levels around the run and 62 in it make 65. The very
    // deep one must give the same message at the same byte, which shows that the scan stops at the
    // first bracket too many.
    for (size_t depth : {62u, 100000u}) {
        // Three levels before the run (the file, "objects", the entry); a string holding
        // brackets and an escaped quote does not count.
        const std::string objects = R"([ { "name": "[{\"", "components": )" + std::string(depth, '[') +
                                    std::string(depth, ']') + " } ]";
        // The offset of the run's first bracket, counted from 0: 13 for the prefix and 34 within
        // the text, so 47. The 62nd bracket is then byte 109 counted from 1. Searching for two
        // brackets together steps over the single ones that open the list and stand in the name.
        const size_t run = std::string("{ \"objects\": ").size() + objects.find("[[");
        EXPECT_EQ(Load(objects), TempDir() + "/scenes/s.json: at byte " + std::to_string(run + 62) +
                                     ": expected values nested at most 64 deep")
            << depth;
    }
    // One level less gives 3 + 61 = 64 and passes the depth check. The load still fails, but with
    // an error about the content, which can come only from a document that was parsed. The
    // unclosed brackets in the name must not count towards the depth here either.
    EXPECT_EQ(
        Load(R"([ { "name": "[[[[", "components": )" + std::string(61, '[') + std::string(61, ']') + " } ]"),
        TempDir() +
            "/scenes/s.json: at /objects/0/components/0: expected a component with a \"type\" name, got "
            "an array of 1")
        << "64 deep is parsed";
}

TEST_F(DataLoad, AnAssetThatRefersBackToItselfFails) {
    // The data asset names a template whose probe names the data asset again. The loader has to
    // notice that the first file is still being loaded; following the reference would never end.
    WriteFile("data/loop.json", R"({ "type": "LoadTestData", "piece": { "asset": "templates/loop.json" } })");
    WriteFile("templates/loop.json", R"({ "objects": [ { "components": [ { "type": "LoadTestProbe",
        "data": { "asset": "data/loop.json" } } ] } ] })");
    const std::string error = Load(
        R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/loop.json" } } ] } ])");
    // Just the phrase is checked, so the wording around it and the list of files on the way are
    // left open by this test.
    EXPECT_NE(error.find("refers back to itself"), std::string::npos) << error;
}

// Echoed text stays one line of valid UTF-8, and what was already printable is kept as it is.
TEST(PrintableTextRows, EscapesWhatCannotBePrintedAndKeepsTheRest) {
    // A backslash in the input is doubled so that an escape can be told from text that merely
    // looks like one: a line break gives \n, while a typed backslash and n give two backslashes
    // and n. Double quotes stay as they are. Bytes that do not form valid UTF-8 are escaped one by
    // one, so the two bytes of the cut sequence become \xe2 and \x98. The length 14 is given
    // because the third text holds a NUL.
    const std::pair<std::string, std::string> rows[] = {
        {"plain text, \"quoted\"", "plain text, \"quoted\""},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("nul\0bell\a del\x7f", 14), "nul\\x00bell\\x07 del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9 \xe2\x98\x85 \xf0\x9f\x8e\xb2",
         "caf\xc3\xa9 \xe2\x98\x85 \xf0\x9f\x8e\xb2"}, // 2, 3 and 4 bytes
        {"\xff\xfe", "\\xff\\xfe"},                    // never valid
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong "/"
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // an overlong "/" in three bytes
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"cut \xe2\x98", "cut \\xe2\\x98"},            // a sequence cut short at the end
    };
    // The expected text is printed with a failure because it is the printable side of the row; the
    // input may hold control characters.
    for (const auto& [in, out] : rows) EXPECT_EQ(PrintableText(in), out) << out;
}

} // namespace
