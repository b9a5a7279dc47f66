#include "platform/assets/asset_store.h"
#include "platform/assets/template.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {
enum class LoadTestKind { Small, Large };
} // namespace

SNAPFIT_ENUM(LoadTestKind, {"Small", LoadTestKind::Small}, {"Large", LoadTestKind::Large});

namespace {

struct LoadTestData : DataAsset {
    SNAPFIT_OBJECT(LoadTestData)
public:
    int level = 0;
    Ref<GameObject> piece;
    Ref<Sprite> icon;
    std::map<LoadTestKind, int> costs;
};

struct LoadTestProbe : Component {
    SNAPFIT_OBJECT(LoadTestProbe)
public:
    float speed = 0;
    LoadTestKind kind = LoadTestKind::Small;
    std::map<LoadTestKind, int> costs;
    std::vector<glm::vec3> points;
    std::vector<std::string> names;
    Ref<GameObject> target;
    Ref<LoadTestData> data;
};

SNAPFIT_REGISTER(LoadTestData, void) {
    t.Field("level", &LoadTestData::level)
        .Field("piece", &LoadTestData::piece)
        .Field("icon", &LoadTestData::icon)
        .Field("costs", &LoadTestData::costs);
}

SNAPFIT_REGISTER(LoadTestProbe, void) {
    t.Field("speed", &LoadTestProbe::speed)
        .Field("kind", &LoadTestProbe::kind)
        .Field("costs", &LoadTestProbe::costs)
        .Field("points", &LoadTestProbe::points)
        .Field("names", &LoadTestProbe::names)
        .Field("target", &LoadTestProbe::target)
        .Field("data", &LoadTestProbe::data);
}

// A 2 x 3 red picture.
const std::string PNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x03\x08\x06"
    "\x00\x00\x00\xb9\xea\xde\x81\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x84\x19\x30"
    "\x18\x00\xa1\x79\x0b\xf5\x4d\xc4\x9a\x07\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

class DataLoad : public testkit::Headless {
protected:
    DataLoad() {
        UseTempAssets();
        WriteFile("sprites/icon.png", PNG);
        WriteFile("templates/base.json", R"({ "objects": [
          { "id": "base", "name": "Base", "position": [0, 1, 0],
            "components": [ { "type": "LoadTestProbe", "speed": 1.5, "target": { "ref": "tip" } } ] },
          { "id": "tip", "name": "Tip", "parent": "base",
            "components": [ { "type": "LoadTestProbe", "target": { "ref": "base" } } ] } ] })");
        WriteFile("templates/hidden.json", R"({ "objects": [ { "name": "Hidden", "active": false } ] })");
        WriteFile("data/level.json", R"({ "type": "LoadTestData", "level": 3,
          "piece": { "asset": "templates/base.json" }, "icon": { "asset": "sprites/icon.png" },
          "costs": { "Large": 5, "Small": 1 } })");
    }

    /// Loads a scene with these objects; on failure the error, else empty.
    std::string Load(const std::string& objects) {
        WriteFile("scenes/s.json", "{ \"objects\": " + objects + " }");
        return world->LoadScene("scenes/s.json") ? std::string() : world->LastLoadError();
    }
};

TEST_F(DataLoad, FieldsOfEveryKindAreRead) {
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
    EXPECT_EQ(d.icon->Pixels().size(), 2u * 3u * 4u);

    // The template behind the data asset clones with its own references remapped.
    GameObject* piece = world->Instantiate(*d.piece);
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
    GameObject* tpl = Resources::Load("derived");
    ASSERT_NE(tpl, nullptr) << log.All();
    EXPECT_EQ(tpl->GetName(), "Derived") << "a name in the using file wins; else the template's own";

    GameObject* go = world->Instantiate(*tpl);
    Transform* t = go->GetTransform();
    EXPECT_EQ(t->Position(), glm::vec3(5, 0, 0)) << "the pose in the using file wins";
    ASSERT_EQ(t->ChildCount(), 2);
    GameObject* tip = t->Find("Tip")->GetGameObject();
    GameObject* extra = t->Find("Extra")->GetGameObject();
    auto* rootProbe = go->GetComponent<LoadTestProbe>();
    EXPECT_EQ(rootProbe->speed, 1.5f) << "fields come from the inner template";
    EXPECT_EQ(rootProbe->target.Get(), tip);
    EXPECT_EQ(tip->GetComponent<LoadTestProbe>()->target.Get(), go);
    EXPECT_EQ(extra->GetComponent<LoadTestProbe>()->target.Get(), go);
}

TEST_F(DataLoad, AnObjectFromATemplateKeepsItsActiveFlagUnlessTheFileSetsOne) {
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
    const Json written = WriteFields(src);
    EXPECT_EQ(written["costs"], Json::parse(R"({ "Small": 2, "Large": 9 })"));
    EXPECT_EQ(written["kind"], "Large");

    LoadTestProbe back;
    LoadContext ctx;
    ctx.file = "memory";
    ASSERT_TRUE(ReadFields(back, written, ctx, {})) << ctx.error;
    EXPECT_EQ(back.speed, src.speed);
    EXPECT_EQ(back.kind, src.kind);
    EXPECT_EQ(back.costs, src.costs);
    EXPECT_EQ(back.points, src.points);
    EXPECT_EQ(back.names, src.names);
}

TEST_F(DataLoad, ADictionaryKeyWithoutANameIsWrittenAsItsNumber) {
    LoadTestProbe src;
    src.costs = {{static_cast<LoadTestKind>(7), 1}};
    Json written;
    EXPECT_NO_THROW(written = WriteFields(src));
    EXPECT_EQ(written["costs"], Json::parse(R"({ "7": 1 })"));
}

// Each row is a scene with one fault; the load fails with one line naming the file, the JSON
// path of the bad value and what was expected there.
struct BadDataRow {
    const char* what;
    const char* objects;
    const char* error; ///< Expected after "<asset folder>/".
};

class BadData : public DataLoad, public ::testing::WithParamInterface<BadDataRow> {};

TEST_P(BadData, FailsWithOneErrorNamingFilePathAndExpectation) {
    const BadDataRow& row = GetParam();
    GameObject* before = GameObject::Create("before");
    const std::string error = Load(row.objects);
    EXPECT_EQ(error, TempDir() + "/" + row.error) << row.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(world->Objects().size(), 1u) << "the scene is as it was";
    EXPECT_EQ(world->Objects()[0].get(), before);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << log.All();
}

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
            R"(scenes/s.json: at /objects/0/template: an object made from a template takes no components)"}),
    [](const auto& row) {
        std::string name = row.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The fault sits in a nested file: that file and its own JSON path are named first, then
// each file and path it was reached through.
TEST_F(DataLoad, AFaultInANestedAssetNamesItsFileAndTheWayThere) {
    const std::string root = TempDir();
    WriteFile("data/bad.json", R"({ "type": "LoadTestData", "level": "three" })");
    EXPECT_EQ(
        Load(
            R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/bad.json" } } ] } ])"),
        root + R"(/data/bad.json: at /level: expected an integer, got the string "three" (reached from )" +
            root + "/scenes/s.json at /objects/0/components/0/data)");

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

TEST_F(DataLoad, AnAssetThatRefersBackToItselfFails) {
    WriteFile("data/loop.json", R"({ "type": "LoadTestData", "piece": { "asset": "templates/loop.json" } })");
    WriteFile("templates/loop.json", R"({ "objects": [ { "components": [ { "type": "LoadTestProbe",
        "data": { "asset": "data/loop.json" } } ] } ] })");
    const std::string error = Load(
        R"([ { "components": [ { "type": "LoadTestProbe", "data": { "asset": "data/loop.json" } } ] } ])");
    EXPECT_NE(error.find("refers back to itself"), std::string::npos) << error;
}

} // namespace
