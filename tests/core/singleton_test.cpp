#include "core/singleton/singleton.h"
#include "platform/assets/asset_store.h"
#include "platform/object/reflect.h"
#include "testkit/engine/headless.h"

using namespace engine;
using Orvel::Core::Runtime::Singleton::Singleton;
using Orvel::Core::Runtime::Singleton::SingletonAttribute;

namespace {

// Three probes, one per lookup path: no attribute, an attribute without a template, and an
// attribute naming a template resource that is kept across scene loads.
class PlainSingle final : public Singleton<PlainSingle> {
    SNAPFIT_OBJECT(PlainSingle)
public:
    static inline int inits = 0;
    void Init() override { ++inits; }
};

class NamelessSingle final : public Singleton<NamelessSingle> {
    SNAPFIT_OBJECT(NamelessSingle)
public:
    static inline const SingletonAttribute SINGLETON_ATTRIBUTE{"", false};
    void Init() override {}
};

class KeptSingle final : public Singleton<KeptSingle> {
    SNAPFIT_OBJECT(KeptSingle)
public:
    static inline const SingletonAttribute SINGLETON_ATTRIBUTE{"KeptSingle", true};
    static inline int inits = 0;
    void Init() override { ++inits; }
};

} // namespace

SNAPFIT_REGISTER(PlainSingle, void) {}
SNAPFIT_REGISTER(KeptSingle, void) {}
SNAPFIT_REGISTER(NamelessSingle, void) {}

namespace {

class SingletonTest : public testkit::Headless {
protected:
    SingletonTest() {
        PlainSingle::inits = 0;
        KeptSingle::inits = 0;
    }
};

TEST_F(SingletonTest, ReadingInstanceNeverSearchesOrCreates) {
    EXPECT_EQ(PlainSingle::Instance(), nullptr);
    EXPECT_EQ(KeptSingle::Instance(), nullptr);
    EXPECT_TRUE(world->Objects().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonTest, OneComponentBecomesTheInstanceAndInitsOnceDuringCreation) {
    auto* go = GameObject::Create("single");
    auto* s = go->AddComponent<PlainSingle>();
    EXPECT_EQ(PlainSingle::Instance(), s);
    EXPECT_EQ(PlainSingle::inits, 1);
    Frames(3);
    EXPECT_EQ(PlainSingle::inits, 1);
}

TEST_F(SingletonTest, ALaterDuplicateRemovesItselfAtTheEndOfTheFrameWithoutInit) {
    auto* first = GameObject::Create("first")->AddComponent<PlainSingle>();
    auto* dupObject = GameObject::Create("dup");
    Ref<GameObject> dup = dupObject;
    dupObject->AddComponent<PlainSingle>();
    EXPECT_TRUE(dup) << "the duplicate's destroy is deferred";
    Frames(1);
    EXPECT_FALSE(dup);
    EXPECT_EQ(PlainSingle::Instance(), first);
    EXPECT_EQ(PlainSingle::inits, 1);
}

TEST_F(SingletonTest, ADestroyedInstanceResolvesAfresh) {
    auto* go = GameObject::Create("a");
    go->AddComponent<PlainSingle>();
    world->DestroyImmediate(go);
    EXPECT_EQ(PlainSingle::Instance(), nullptr);
    auto* second = GameObject::Create("b")->AddComponent<PlainSingle>();
    EXPECT_EQ(PlainSingle::Instance(), second);
    EXPECT_EQ(PlainSingle::inits, 2);
}

TEST_F(SingletonTest, ASceneWithThreeCopiesKeepsTheFirstAndDestroysTheOthersAtOnce) {
    UseTempAssets();
    WriteFile("scenes/three.json", R"({ "objects": [
        { "name": "one", "components": [ { "type": "PlainSingle" } ] },
        { "name": "two", "components": [ { "type": "PlainSingle" } ] },
        { "name": "three", "components": [ { "type": "PlainSingle" } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/three.json")) << world->LastLoadError();
    // The first creation step sees three and removes itself; its lookup keeps the first
    // found and destroys the other two immediately.
    ASSERT_NE(PlainSingle::Instance(), nullptr);
    EXPECT_EQ(PlainSingle::Instance()->GetGameObject()->GetName(), "one");
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "There is more than one instance of Singleton of type \"PlainSingle\". "
                        "Keeping the first. Destroying the others."),
              1);
    EXPECT_EQ(FindObjectsOfType<PlainSingle>().size(), 1u);
}

// A disabled component is not found by the search of its own creation step, so its lookup
// takes the empty-scene branch.
TEST_F(SingletonTest, AnEmptySearchLogsTheMessageOfItsAttribute) {
    struct Row {
        const char* type;
        const char* message; // the whole error line
    };
    const Row rows[] = {
        // No attribute.
        {"PlainSingle",
         "PlainSingleclass does not have SingletonAttribute ! Please add SingletonAttribute for PlainSingle"},
        // An attribute with no template name.
        {"NamelessSingle", "Cannot find prefab of NamelessSingle"},
        // A template name that names no resource.
        {"KeptSingle", "Cannot find prefab of KeptSingle! Put prefab ofKeptSingle into Resources folder"},
    };
    UseTempAssets();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        log.Clear();
        WriteFile("scenes/disabled.json",
                  std::string(R"({ "objects": [ { "name": "x", "components": [ { "type": ")") + row.type +
                      R"(", "enabled": false } ] } ] })");
        AssetStore::Get().Clear();
        ASSERT_TRUE(world->LoadScene("scenes/disabled.json")) << world->LastLoadError();
        ASSERT_EQ(log.Lines().size(), 1u) << log.All();
        EXPECT_EQ(log.Lines()[0].text, row.message);
        EXPECT_EQ(log.Count(LogLevel::Error, row.message), 1);
    }
    EXPECT_EQ(PlainSingle::Instance(), nullptr);
    EXPECT_EQ(KeptSingle::Instance(), nullptr);
}

TEST_F(SingletonTest, AMissingInstanceComesFromItsTemplateAndIsKeptAcrossScenes) {
    UseTempAssets();
    WriteFile("resources/KeptSingle.json", R"({ "objects": [ { "name": "FromTemplate",
        "components": [ { "type": "KeptSingle" } ] } ] })");
    WriteFile(
        "scenes/a.json",
        R"({ "objects": [ { "name": "x", "components": [ { "type": "KeptSingle", "enabled": false } ] } ] })");
    WriteFile("scenes/b.json",
              R"({ "objects": [ { "name": "copy", "components": [ { "type": "KeptSingle" } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/a.json")) << world->LastLoadError();
    KeptSingle* kept = KeptSingle::Instance();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetGameObject()->GetName(), "KeptSingle");
    // One Init from the template instance's own (nested) creation step, one from the
    // creation step that asked for it, which always ends by calling Init.
    EXPECT_EQ(KeptSingle::inits, 2);
    EXPECT_TRUE(log.Lines().empty()) << log.All();

    // The next scene brings another copy: it removes itself; the kept one stays.
    ASSERT_TRUE(world->LoadScene("scenes/b.json")) << world->LastLoadError();
    Frames(1);
    EXPECT_EQ(KeptSingle::Instance(), kept);
    EXPECT_EQ(FindObjectsOfType<KeptSingle>().size(), 1u);
    EXPECT_EQ(KeptSingle::inits, 2) << "the copy never runs Init";
}

} // namespace
