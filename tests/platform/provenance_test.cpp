// Where each loaded thing came from, and a live edit written back into that file's text.

#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/assets/provenance.h"
#include "platform/assets/template.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <nlohmann/json.hpp>

#include <string>

using namespace engine;

namespace {

struct OriginProbe : Component {
    SNAPFIT_OBJECT(OriginProbe)
public:
    float speed = 0;
    std::string type;
    Ref<GameObject> target;
};

struct OriginData : DataAsset {
    SNAPFIT_OBJECT(OriginData)
public:
    int level = 0;
    float weight = 0;
};

SNAPFIT_REGISTER(OriginProbe, void) {
    t.Field("speed", &OriginProbe::speed)
        .Field("type", &OriginProbe::type)
        .Field("target", &OriginProbe::target);
}

SNAPFIT_REGISTER(OriginData, void) {
    t.Field("level", &OriginData::level).Field("weight", &OriginData::weight);
}

const std::string PIECE = R"({
  "objects": [
    { "id": "piece", "name": "Piece", "rotation": [0, 90, 0],
      "components": [ { "type": "OriginProbe", "speed": 1.5, "target": { "ref": "tip" } } ] },
    { "id": "tip", "name": "Tip", "parent": "piece",
      "components": [ { "type": "OriginProbe", "enabled": false, "fields": { "type": "Tip" } } ] }
  ]
}
)";

const std::string SCENE = R"({
  "objects": [
    { "id": "floor", "name": "Floor", "position": [0, -1, 0],
      "components": [ { "type": "OriginProbe", "speed": 3 } ] },
    { "id": "p", "template": "templates/piece.json", "name": "Left" }
  ]
}
)";

const std::string DATA = R"({
  "type": "OriginData",
  "level": 3
}
)";

class ProvenanceTest : public testkit::Headless {
protected:
    ProvenanceTest() {
        UseTempAssets();
        WriteFile("templates/piece.json", PIECE);
        WriteFile("scenes/s.json", SCENE);
        WriteFile("data/d.json", DATA);
        EXPECT_TRUE(world->LoadScene("scenes/s.json")) << world->LastLoadError();
    }
    ~ProvenanceTest() override { AssetStore::Get().Clear(); }

    GameObject* Live(const std::string& name) {
        for (auto& o : world->Objects())
            if (o->GetName() == name) return o.get();
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    JsonDocument Document(const std::string& file) {
        JsonDocument doc;
        std::string error;
        EXPECT_TRUE(doc.ReadFile(TempDir() + "/" + file, error)) << error;
        return doc;
    }
    static std::string Place(const Object& thing, const std::string& key) {
        FieldPlace at;
        std::string error;
        if (!FindFieldPlace(thing, key, at, error)) return error;
        return at.file + " " + at.pointer;
    }
    /// The document after writing back one key, with the text it must equal.
    void ExpectWritten(const Object& thing, const std::string& key, const std::string& file,
                       const std::string& expected) {
        JsonDocument doc = Document(file);
        std::string error;
        ASSERT_TRUE(WriteFieldBack(thing, key, doc, error)) << error;
        EXPECT_EQ(doc.Text(), expected) << key;
    }
};

TEST_F(ProvenanceTest, SceneObjectsTemplateInstancesAndDataAssetsKnowTheirEntries) {
    GameObject* floor = Live("Floor");
    GameObject* left = Live("Left");
    ASSERT_TRUE(floor && left);
    GameObject* tip = left->GetTransform()->GetChild(0)->GetGameObject();

    // A scene's own object and its component: the scene's entries, each key given.
    ASSERT_TRUE(floor->GetProvenance());
    EXPECT_EQ(floor->GetProvenance()->file, "scenes/s.json");
    EXPECT_EQ(floor->GetProvenance()->KeyPointer("position"), "/objects/0/position");
    EXPECT_EQ(floor->GetProvenance()->instance, nullptr);
    EXPECT_EQ(Place(*floor, "position"), "scenes/s.json /objects/0/position");
    EXPECT_EQ(Place(*floor, "scale"), "scenes/s.json /objects/0/scale") << "a key the entry lacks";
    EXPECT_EQ(Place(*floor->GetComponent<OriginProbe>(), "speed"),
              "scenes/s.json /objects/0/components/0/speed");

    // The template's root placed by the scene: its own keys are the scene entry's, which
    // overrides; its components and its children are the template file's.
    ASSERT_TRUE(left->GetProvenance() && left->GetProvenance()->instance);
    EXPECT_EQ(left->GetProvenance()->file, "templates/piece.json");
    EXPECT_EQ(left->GetProvenance()->entry, "/objects/0");
    EXPECT_EQ(left->GetProvenance()->instance->file, "scenes/s.json");
    EXPECT_EQ(left->GetProvenance()->instance->entry, "/objects/1");
    EXPECT_EQ(Place(*left, "name"), "scenes/s.json /objects/1/name");
    EXPECT_EQ(Place(*left, "rotation"), "scenes/s.json /objects/1/rotation");
    EXPECT_EQ(Place(*left->GetComponent<OriginProbe>(), "speed"),
              "templates/piece.json /objects/0/components/0/speed");
    EXPECT_EQ(Place(*tip, "name"), "templates/piece.json /objects/1/name");
    auto* tipProbe = tip->GetComponent<OriginProbe>();
    EXPECT_EQ(Place(*tipProbe, "type"), "templates/piece.json /objects/1/components/0/fields/type");
    EXPECT_EQ(Place(*tipProbe, "enabled"), "templates/piece.json /objects/1/components/0/enabled");
    EXPECT_EQ(Place(*left->GetComponent<OriginProbe>(), "type"),
              "templates/piece.json /objects/0/components/0/fields/type")
        << "a field named as the component's own key goes in \"fields\"";

    // A data asset: the whole file.
    LoadContext ctx;
    auto data = AssetStore::Get().Load("data/d.json", ctx);
    ASSERT_TRUE(data) << ctx.error;
    EXPECT_EQ(Place(*data, "level"), "data/d.json /level");
    EXPECT_EQ(Place(*data, "weight"), "data/d.json /weight");

    // What cannot be placed, each with a line.
    EXPECT_EQ(Place(*floor, "speed"),
              "GameObject \"Floor\": a game object has no key \"speed\" (its components hold fields)");
    EXPECT_EQ(Place(*data, "speed"), "OriginData \"data/d.json\": has no field \"speed\"");
    GameObject* made = world->CreateGameObject("Made");
    EXPECT_EQ(Place(*made, "position"), "GameObject \"Made\": was not read from a file");
}

TEST_F(ProvenanceTest, ALiveEditIsWrittenIntoItsFileChangingOnlyThatValue) {
    GameObject* left = Live("Left");
    ASSERT_NE(left, nullptr);
    auto* probe = left->GetComponent<OriginProbe>();
    auto* tipProbe = left->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<OriginProbe>();

    // Unchanged values keep their text, a turn the loader made a quaternion of included.
    ExpectWritten(*probe, "speed", "templates/piece.json", PIECE);
    // The instance's turn is its template's: its entry in the scene needs none.
    ExpectWritten(*left, "rotation", "scenes/s.json", SCENE);

    probe->speed = 0.1f;
    std::string piece = PIECE;
    piece.replace(piece.find("1.5"), 3, "0.1");
    ExpectWritten(*probe, "speed", "templates/piece.json", piece);

    // An instance moved in the scene gets the key in the scene's entry; the template keeps its pose.
    left->GetTransform()->SetLocalPosition({0.25f, 0, -2});
    std::string scene = SCENE;
    scene.replace(scene.find(R"("name": "Left" })"), 16, R"("name": "Left", "position": [0.25, 0, -2] })");
    ExpectWritten(*left, "position", "scenes/s.json", scene);

    // A field named "type" is written in the nested fields; the enabled flag in its key.
    tipProbe->type = "Tip2";
    piece = PIECE;
    piece.replace(piece.find(R"("Tip" })"), 5, R"("Tip2")");
    ExpectWritten(*tipProbe, "type", "templates/piece.json", piece);
    // A component without "fields" gets one.
    probe->type = "Root";
    JsonDocument doc = Document("templates/piece.json");
    std::string error;
    ASSERT_TRUE(WriteFieldBack(*probe, "type", doc, error)) << error;
    Json fields;
    ASSERT_TRUE(doc.Get("/objects/0/components/0/fields", fields, error)) << error;
    EXPECT_EQ(fields, Json({{"type", "Root"}}));

    // A data asset's new key.
    LoadContext ctx;
    auto data = std::static_pointer_cast<OriginData>(AssetStore::Get().Load("data/d.json", ctx));
    data->weight = 2.5f;
    ExpectWritten(*data, "weight", "data/d.json",
                  "{\n  \"type\": \"OriginData\",\n  \"level\": 3,\n  \"weight\": 2.5\n}\n");
}

TEST_F(ProvenanceTest, AWriteThatWouldLoseOrMisplaceAValueIsRefused) {
    GameObject* left = Live("Left");
    ASSERT_NE(left, nullptr);
    auto* probe = left->GetComponent<OriginProbe>();
    std::string error;

    JsonDocument scene = Document("scenes/s.json");
    EXPECT_FALSE(WriteFieldBack(*probe, "speed", scene, error));
    EXPECT_EQ(
        error,
        TempDir() +
            "/scenes/s.json: is not templates/piece.json, where the speed of OriginProbe of \"Left\" is "
            "written");
    EXPECT_EQ(scene.Text(), SCENE);

    // A reference to an object of the file has no asset path to write: the file keeps its own.
    probe->target.Reset(left);
    JsonDocument piece = Document("templates/piece.json");
    EXPECT_FALSE(WriteFieldBack(*probe, "target", piece, error));
    EXPECT_EQ(error, TempDir() +
                         "/templates/piece.json: at /objects/0/components/0/target: a reference to an object "
                         "of the file is changed only in the file");
    EXPECT_EQ(piece.Text(), PIECE);
}

} // namespace
