/*
 * Checks what Instantiate makes of a template or of an object already in the scene: which
 * references move to the copy, which stay, when Awake runs and where the copy ends up. The
 * templates are JSON files the fixture writes to temporary assets and loads through Resources.
 * Their CloneLink components hold references of several kinds, and each notes in Awake what it
 * could see at that moment, in a list the fixture owns. The tests then read the clone, the source
 * and that list.
 */
#include "platform/assets/asset_store.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/quaternion.hpp>

using namespace engine;

namespace {

/// A component with references of every shape a clone must remap or keep.
struct CloneLink : Component {
    SNAPFIT_OBJECT(CloneLink)
public:
    Ref<GameObject> self;
    Ref<CloneLink> partner;
    Ref<Transform> anchor;
    Ref<GameObject> outside;
    std::vector<Ref<CloneLink>> all;
    float speed = 0;

    // Taken while Awake runs, because by the time Instantiate returns the tree is complete
    // whatever the order was.
    struct Seen {
        std::string name;
        size_t linksInTree; ///< CloneLinks findable from the root when this Awake ran.
        bool partnerIsClone;
    };
    // Set by the fixture, as clones are made by the world and cannot be handed a list. While it is
    // null, Awake records nothing.
    static inline std::vector<Seen>* awakes = nullptr;

    void Awake() override {
        if (!awakes) return;
        Transform* root = GetTransform()->Root();
        // The last value is true only for a partner that is set and not part of a template, so a
        // reference still pointing at the source's tip is recorded as false.
        awakes->push_back({GetGameObject()->GetName(),
                           root->GetGameObject()->GetComponentsInChildren<CloneLink>(true).size(),
                           partner && !partner->GetGameObject()->IsTemplate()});
    }
};

// The names are the keys used in the JSON of PIECE, so a field renamed here has to be renamed
// there as well.
SNAPFIT_REGISTER(CloneLink, void) {
    t.Field("self", &CloneLink::self)
        .Field("partner", &CloneLink::partner)
        .Field("anchor", &CloneLink::anchor)
        .Field("outside", &CloneLink::outside)
        .Field("all", &CloneLink::all)
        .Field("speed", &CloneLink::speed);
}

// A piece with a tip: each points at the other, the piece at itself, both at an outside asset.
constexpr const char* PIECE = R"({ "objects": [
  { "id": "piece", "name": "Piece", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [ { "type": "CloneLink", "self": { "ref": "piece" }, "partner": { "ref": "tip" },
                      "anchor": { "ref": "tip" }, "outside": { "asset": "templates/other.json" },
                      "all": [ { "ref": "piece" }, { "ref": "tip" } ], "speed": 2.5 } ] },
  { "id": "tip", "name": "Tip", "parent": "piece", "position": [0, 0, 1],
    "components": [ { "type": "CloneLink", "partner": { "ref": "piece" } } ] } ] })";

constexpr const char* OTHER = R"({ "objects": [ { "name": "Other" } ] })";

class Clone : public testkit::Headless {
protected:
    // The files have to exist before a test loads them. `piece.json` refers to
    // `templates/other.json`, so that one is written up front too.
    Clone() {
        UseTempAssets();
        WriteFile("resources/piece.json", PIECE);
        WriteFile("templates/other.json", OTHER);
        WriteFile(
            "resources/hidden.json",
            R"({ "objects": [ { "name": "Hidden", "active": false, "components": [ { "type": "CloneLink" } ] } ] })");
        CloneLink::awakes = &awakes;
    }
    // Clears the pointer while the list still exists; members and the base fixture are destroyed
    // after this body.
    ~Clone() override { CloneLink::awakes = nullptr; }

    // A failed load is reported with the log, but null is still returned, since EXPECT does not
    // stop the test. Callers dereference the result.
    GameObject* TemplateRoot(const std::string& name) {
        GameObject* root = Resources::Load(name);
        EXPECT_NE(root, nullptr) << log.All();
        return root;
    }
    std::vector<CloneLink::Seen> awakes;
};

TEST_F(Clone, ReferencesInsideTheTreePointAtTheCloneAndOutsideOnesAreKept) {
    GameObject* tpl = TemplateRoot("piece");
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(awakes.empty()) << "a template's objects get no hooks";
    const CloneLink* srcLink = tpl->GetComponent<CloneLink>();

    GameObject* go = world->Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    // Only the root's name gets the suffix; the child is still called "Tip".
    EXPECT_EQ(go->GetName(), "Piece(Clone)");
    auto* link = go->GetComponent<CloneLink>();
    GameObject* tip = go->GetTransform()->GetChild(0)->GetGameObject();
    auto* tipLink = tip->GetComponent<CloneLink>();
    ASSERT_NE(link, nullptr);
    ASSERT_NE(tipLink, nullptr);

    EXPECT_EQ(link->self.Get(), go);
    EXPECT_EQ(link->partner.Get(), tipLink);
    EXPECT_EQ(link->anchor.Get(), tip->GetTransform());
    EXPECT_EQ(tipLink->partner.Get(), link);
    ASSERT_EQ(link->all.size(), 2u);
    // The data names objects here, but the field holds CloneLinks, so each entry resolves to that
    // component on the object named, and after cloning to the one on the copy.
    EXPECT_EQ(link->all[0].Get(), link);
    EXPECT_EQ(link->all[1].Get(), tipLink);
    EXPECT_EQ(link->speed, 2.5f);
    // The outside asset is shared, not cloned.
    ASSERT_NE(link->outside.Get(), nullptr);
    EXPECT_EQ(link->outside.Get(), srcLink->outside.Get());
    EXPECT_TRUE(link->outside->IsTemplate());
    // And the template is untouched.
    EXPECT_EQ(srcLink->partner->GetGameObject()->GetName(), "Tip");
    EXPECT_TRUE(srcLink->partner->GetGameObject()->IsTemplate());
}

TEST_F(Clone, CloneOfASceneObjectKeepsReferencesToTheRestOfTheScene) {
    GameObject* elsewhere = GameObject::Create("elsewhere");
    GameObject* original = world->Instantiate(*TemplateRoot("piece"));
    auto* link = original->GetComponent<CloneLink>();
    // Now points at an object of the scene that is not below `original`, so the copy has to share
    // it, while `self` and `partner` move to the copied tree.
    link->outside = elsewhere;
    link->SetEnabled(false);

    GameObject* copy = world->Instantiate(*original);
    auto* copyLink = copy->GetComponent<CloneLink>();
    EXPECT_EQ(copyLink->outside.Get(), elsewhere);
    EXPECT_EQ(copyLink->self.Get(), copy);
    EXPECT_NE(copyLink->partner.Get(), link->partner.Get());
    EXPECT_FALSE(copyLink->IsEnabled()) << "the enabled flag is copied";
}

TEST_F(Clone, AwakeRunsDuringInstantiationInTreeOrderWithTheWholeCloneInPlace) {
    GameObject* go = world->Instantiate(*TemplateRoot("piece"));
    ASSERT_EQ(awakes.size(), 2u);
    EXPECT_EQ(awakes[0].name, "Piece(Clone)");
    EXPECT_EQ(awakes[1].name, "Tip");
    for (auto& seen : awakes) {
        // The root wakes first and already finds 2 links below itself. Were objects woken as they
        // are built, it would find only its own.
        EXPECT_EQ(seen.linksInTree, 2u) << seen.name << ": every component exists before the first Awake";
        EXPECT_TRUE(seen.partnerIsClone) << seen.name << ": references are remapped before the first Awake";
    }
    EXPECT_EQ(go->GetTransform()->ChildCount(), 1);
}

TEST_F(Clone, InactiveTemplateAwakesOnlyWhenActivated) {
    GameObject* go = world->Instantiate(*TemplateRoot("hidden"));
    // The clone takes the inactive state from the template, so its Awake waits for SetActive and
    // then runs once.
    EXPECT_FALSE(go->ActiveSelf());
    EXPECT_TRUE(awakes.empty());
    go->SetActive(true);
    ASSERT_EQ(awakes.size(), 1u);
    EXPECT_EQ(awakes[0].name, "Hidden(Clone)");
}

TEST_F(Clone, PositionRotationAndParentArguments) {
    GameObject* tpl = TemplateRoot("piece");
    Transform* holder = GameObject::Create("holder")->GetTransform();
    holder->SetPosition({10, 0, 0});
    holder->SetEulerAngles({0, 180, 0});
    const glm::quat tplRotation = Transform::QuatFromEuler({0, 90, 0});

    // No arguments: the template's own pose.
    Transform* plain = world->Instantiate(*tpl)->GetTransform();
    EXPECT_EQ(plain->Position(), glm::vec3(1, 2, 3));
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(plain->Rotation(), tplRotation)), 1.0f, 1e-5f);

    // A world pose, then under a parent keeping it.
    const glm::quat turned = Transform::QuatFromEuler({0, 0, 30});
    // The pose is a world pose even with a parent given: the holder's offset and half turn must
    // not show in the clone's position or rotation.
    Transform* placed = world->Instantiate(*tpl, {5, 6, 7}, turned, holder)->GetTransform();
    EXPECT_EQ(placed->Parent(), holder);
    EXPECT_NEAR(glm::distance(placed->Position(), glm::vec3(5, 6, 7)), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(placed->Rotation(), turned)), 1.0f, 1e-5f);
    // The child keeps its local offset under the clone's root.
    EXPECT_EQ(placed->GetChild(0)->LocalPosition(), glm::vec3(0, 0, 1));

    // Only a parent: the template's pose is taken relative to it.
    Transform* child = world->Instantiate(*tpl, holder)->GetTransform();
    EXPECT_EQ(child->Parent(), holder);
    EXPECT_NEAR(glm::distance(child->LocalPosition(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // The holder's half turn about y takes (1, 2, 3) to (-1, 2, -3), and its position adds 10 on
    // x, which gives (9, 2, -3).
    EXPECT_NEAR(glm::distance(child->Position(), glm::vec3(9, 2, -3)), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(child->LocalRotation(), tplRotation)), 1.0f, 1e-5f);
}

TEST_F(Clone, DestroyingTheTemplateThroughTheWorldIsRefused) {
    GameObject* tpl = TemplateRoot("piece");
    world->Destroy(tpl);
    // A frame is run so that a destruction put off until the end of the frame would have happened
    // before the check.
    Frames(1);
    EXPECT_FALSE(tpl->IsDestroyed());
    EXPECT_NE(world->Instantiate(*tpl), nullptr) << "the template still clones";
    // The refusal is not silent: exactly one error is logged, and the template lives on.
    EXPECT_EQ(log.Count(LogLevel::Error, "not an object of the running scene"), 1) << log.All();
}

} // namespace
