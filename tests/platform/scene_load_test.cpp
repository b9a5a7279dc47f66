/*
 * Writes small JSON scenes into a temporary asset folder, loads them, and checks the objects,
 * references and lifecycle calls that result. The probe components are registered for reflection,
 * which ties the type and field names in the JSON to C++ members, and they note each wake and
 * destroy in the fixture's list. Outside a frame LoadScene acts at once and returns whether it
 * worked; inside a frame the load waits for the frame's end and a failure goes to the log. The
 * last tests use the same fixture for SendMessage and Resources::Load.
 */
#include "platform/assets/asset_store.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <utility>

using namespace engine;

namespace {

struct SceneProbe : Component {
    SNAPFIT_OBJECT(SceneProbe)
public:
    // Static, because the loader creates the probes itself and they wake before a test could set a
    // member on them.
    static inline std::vector<std::string>* events = nullptr;
    int value = 0;
    Ref<SceneProbe> other;
    int pings = 0;

    void Note(const std::string& what) {
        // Reads the object's name at the moment of the call, so a note such as "B.Awake" also
        // shows that the name was set before Awake.
        if (events) events->push_back(GetGameObject()->GetName() + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { ++pings; }
};

/// Runs before SceneProbe, to show that a scene load creates in execution order.
struct SceneEarlyProbe : SceneProbe {
    SNAPFIT_OBJECT(SceneEarlyProbe)
public:
    // A lower order wakes earlier: B comes after A in the scene file but wakes before it.
    static constexpr int EXECUTION_ORDER = -10;
};

/// Asks for a scene load from inside a frame.
struct SceneSwitcher : Component {
    SNAPFIT_OBJECT(SceneSwitcher)
public:
    std::string target;
    void Update() override {
        // Takes the target out before asking, so one request leads to one load. Otherwise a failed
        // load, which leaves this component in place, would be asked for again every frame.
        if (!target.empty()) GetGameObject()->GetWorld()->LoadScene(std::exchange(target, ""));
    }
};

// The field names are the keys a scene file uses, and "Ping" is the name SendMessage looks up.
SNAPFIT_REGISTER(SceneProbe, void) {
    t.Field("value", &SceneProbe::value).Field("other", &SceneProbe::other).Method("Ping", &SceneProbe::Ping);
}
// Adds nothing of its own. Naming SceneProbe as the base is what lets a scene set `value` and
// `other` on this type and lets SendMessage find Ping.
SNAPFIT_REGISTER(SceneEarlyProbe, SceneProbe) {}
SNAPFIT_REGISTER(SceneSwitcher, void) {}

// A refers to B before B appears, and B refers back to A, so references can be filled in only once
// both objects exist. The last two objects cover an inactive object and a disabled component,
// which differ: only the second one wakes.
constexpr const char* SCENE_A = R"({ "objects": [
  { "id": "a", "name": "A", "components": [ { "type": "SceneProbe", "value": 1, "other": { "ref": "b" } } ] },
  { "id": "b", "name": "B", "parent": "a", "position": [0, 1, 0],
    "components": [ { "type": "SceneEarlyProbe", "value": 2, "other": { "ref": "a" } } ] },
  { "name": "Off", "active": false, "components": [ { "type": "SceneProbe", "value": 3 } ] },
  { "name": "Disabled", "components": [ { "type": "SceneProbe", "enabled": false, "value": 4 } ] } ] })";

constexpr const char* SCENE_B = R"({ "objects": [
  { "name": "C", "components": [ { "type": "SceneProbe", "value": 10 } ] } ] })";

class SceneLoad : public testkit::Headless {
protected:
    SceneLoad() {
        UseTempAssets();
        WriteFile("scenes/a.json", SCENE_A);
        WriteFile("scenes/b.json", SCENE_B);
        // Well-formed JSON with text where an int field is expected, so the failure comes from the
        // field's type and not from the parser.
        WriteFile("scenes/bad.json", R"({ "objects": [ { "name": "X", "components": [ { "type": "SceneProbe",
            "value": "many" } ] } ] })");
        SceneProbe::events = &events;
    }
    // The world belongs to the base class and outlives this list, so the pointer is cleared before
    // a probe's OnDestroy could write to it.
    ~SceneLoad() override { SceneProbe::events = nullptr; }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& go : world->Objects()) out.push_back(go->GetName());
        return out;
    }
    std::vector<std::string> events;
};

TEST_F(SceneLoad, BuildsObjectsHierarchyAndFieldsThenAwakesInExecutionOrder) {
    ASSERT_TRUE(world->LoadScene("scenes/a.json")) << world->LastLoadError();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Off", "Disabled"}));
    // The early type first, then the rest in file order; the inactive object not yet.
    EXPECT_EQ(events, (std::vector<std::string>{"B.Awake", "A.Awake", "Disabled.Awake"}));

    auto* a = world->Objects()[0]->GetComponent<SceneProbe>();
    // B carries only a SceneEarlyProbe; asking for the base type finds it.
    auto* b = world->Objects()[1]->GetComponent<SceneProbe>();
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(a->other.Get(), b);
    EXPECT_EQ(b->other.Get(), a);
    EXPECT_EQ(b->GetTransform()->Parent(), a->GetTransform());
    EXPECT_EQ(b->GetTransform()->Position(), glm::vec3(0, 1, 0));
}

TEST_F(SceneLoad, FindObjectsOfTypeListsEnabledComponentsOfActiveObjectsOnly) {
    ASSERT_TRUE(world->LoadScene("scenes/a.json")) << world->LastLoadError();
    std::vector<int> values;
    for (auto* p : world->FindObjectsOfType<SceneProbe>()) values.push_back(p->value);
    EXPECT_EQ(values, (std::vector<int>{1, 2})) << "subtypes count; the inactive and the disabled do not";
    EXPECT_EQ(world->FindObjectOfType<SceneEarlyProbe>()->value, 2);

    // Switching off A takes B with it, and the other two objects were already left out, so nothing
    // remains.
    world->Objects()[0]->SetActive(false);
    EXPECT_TRUE(world->FindObjectsOfType<SceneProbe>().empty()) << "the child is inactive with its parent";
}

TEST_F(SceneLoad, ANewSceneReplacesTheOldButKeepsObjectsMarkedToStay) {
    ASSERT_TRUE(world->LoadScene("scenes/a.json"));
    GameObject* b = world->Objects()[1].get();
    auto* keeper = world->Objects()[3]->GetComponent<SceneProbe>();
    // A is never marked to stay itself. It survives as the root of B's tree, which is what keeps
    // this reference live.
    keeper->other = world->Objects()[0]->GetComponent<SceneProbe>();
    world->DontDestroyOnLoad(b); // A child: its whole tree (from "A") stays.
    world->DontDestroyOnLoad(keeper->GetGameObject());
    events.clear();

    ASSERT_TRUE(world->LoadScene("scenes/b.json")) << world->LastLoadError();
    // Only "Off" is dropped. The kept objects come first, in their old order, and the new scene's
    // follow.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Disabled", "C"}));
    EXPECT_EQ(events, (std::vector<std::string>{"C.Awake"}))
        << "the inactive object never woke, so it gets no OnDestroy";
    EXPECT_TRUE(keeper->other) << "a kept reference to a kept object stays live";
    EXPECT_EQ(keeper->GetGameObject()->GetWorld(), world.get());

    ASSERT_TRUE(world->LoadScene("scenes/b.json"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Disabled", "C"})) << "C went, a new C came";
}

TEST_F(SceneLoad, ABadSceneLeavesTheCurrentOneAsItWas) {
    ASSERT_TRUE(world->LoadScene("scenes/a.json"));
    // Goes empty if the object is destroyed, so it tells the original object from one rebuilt
    // under the same name.
    Ref<GameObject> first = world->Objects()[0].get();
    events.clear();
    // Three ways to fail: a bad field value, a file that does not exist, and a path that leaves
    // the asset folder.
    for (const char* path : {"scenes/bad.json", "scenes/missing.json", "../outside.json"}) {
        EXPECT_FALSE(world->LoadScene(path)) << path;
        EXPECT_FALSE(world->LastLoadError().empty()) << path;
    }
    EXPECT_NE(world->LastLoadError().find("../outside.json"), std::string::npos) << world->LastLoadError();
    EXPECT_TRUE(first);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Off", "Disabled"}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << "a load outside a frame reports, it does not log";
}

TEST_F(SceneLoad, ALoadAskedForInsideAFrameHappensAtItsEndAndLogsAFailureOnce) {
    ASSERT_TRUE(world->LoadScene("scenes/a.json"));
    auto* switcher = world->Objects()[0]->AddComponent<SceneSwitcher>();
    switcher->target = "scenes/bad.json";
    // The switcher ignores what LoadScene returns, so the log is where this failure shows.
    Frames(1);
    EXPECT_EQ(log.Count(LogLevel::Error, "scenes/bad.json"), 1) << log.All();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Off", "Disabled"}));

    switcher->target = "scenes/b.json";
    // This load succeeds and replaces A together with the switcher on it, so `switcher` must not
    // be used afterwards.
    Frames(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
}

TEST_F(SceneLoad, SendMessageCallsEveryComponentThatRegistersTheMethod) {
    GameObject* go = GameObject::Create("go");
    auto* p1 = go->AddComponent<SceneProbe>();
    auto* p2 = go->AddComponent<SceneEarlyProbe>(); // Inherits the registration.
    go->AddComponent<SceneSwitcher>();
    // The result is the number of components called: both probes, but not the switcher, which
    // registers no "Ping".
    EXPECT_EQ(go->SendMessage("Ping"), 2);
    EXPECT_EQ(p1->pings, 1);
    EXPECT_EQ(p2->pings, 1);
    EXPECT_EQ(go->SendMessage("Pong"), 0);
    EXPECT_EQ(p1->pings, 1);
}

TEST_F(SceneLoad, ResourcesLoadStaysInsideTheResourceFolder) {
    WriteFile("resources/thing.json", R"({ "objects": [ { "name": "Thing" } ] })");
    // Lies one level above the resource folder, where "../secret" would lead. A null result below
    // therefore means the path was refused, not that the file was missing.
    WriteFile("secret.json", R"({ "objects": [ { "name": "Secret" } ] })");
    ASSERT_NE(Resources::Load("thing"), nullptr) << log.All();
    EXPECT_EQ(Resources::Load("thing")->GetName(), "Thing");
    EXPECT_EQ(Resources::Load("missing"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << "a missing resource is no error";

    for (const std::string name : {"../secret", "/etc/passwd", "a/../../secret", "..\\secret"}) {
        // Empties the log for each name, so the count of 1 belongs to that name alone.
        log.Clear();
        EXPECT_EQ(Resources::Load(name), nullptr) << name;
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << name << "\n" << log.All();
    }
}

TEST_F(SceneLoad, ResourceWithBadDataIsLoggedOnce) {
    WriteFile("resources/broken.json", R"({ "objects": [ { "name": 5 } ] })");
    EXPECT_EQ(Resources::Load("broken"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "resources/broken.json: at /objects/0/name: expected a string"), 1)
        << log.All();
}

} // namespace
