#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/physics/aabb_tree.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "testkit/engine/headless.h"
#include "testkit/engine/sweep_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
namespace check = engine::physics::sweep_check;

namespace engine::physics {
/// Reaches into a tree to damage it, as a bug would.
struct AabbTreeAccess {
    static AabbTree::Node& Node(AabbTree& t, int i) { return t.At(i); }
    static int Root(const AabbTree& t) { return t.root_; }
    static std::size_t& Leaves(AabbTree& t) { return t.leaves_; }
    static void AddStrayNode(AabbTree& t) { t.nodes_.emplace_back(); }
};
} // namespace engine::physics

namespace {

/// Notes every trigger contact that begins on its object, as (this object, the other collider's).
class ContactLog : public Component {
    SNAPFIT_OBJECT(ContactLog)
public:
    static inline std::vector<std::pair<int, int>> entered;
    void OnTriggerEnter(Collider* other) override {
        entered.push_back({GetGameObject()->GetInstanceID(), other->GetGameObject()->GetInstanceID()});
    }
};

class PhysicsWorldTest : public testkit::Headless {
protected:
    PhysicsWorld& Pw() { return world->Service<PhysicsWorld>(); }

    /// Colliders scattered in a cube, some under turned and scaled parents, on layers 0..2,
    /// one in eight a trigger.
    std::vector<Collider*> Scatter(check::Random& rng, int count, float half) {
        parents.clear();
        for (int p = 0; p < 3; ++p) {
            auto* go = GameObject::Create("parent");
            go->GetTransform()->SetPosition(rng.inBox(half));
            go->GetTransform()->SetRotation(rng.mixedRotation());
            go->GetTransform()->SetLocalScale(glm::vec3(rng.range(0.5f, 2.0f), rng.range(0.5f, 2.0f), 1.0f));
            parents.push_back(go->GetTransform());
        }
        std::vector<Collider*> out;
        for (int i = 0; i < count; ++i) {
            Transform* parent = rng.below(3) == 0 ? parents[static_cast<size_t>(rng.below(3))] : nullptr;
            auto* go = GameObject::Create("collider", parent);
            go->layer = rng.below(3);
            go->GetTransform()->SetPosition(rng.inBox(half));
            go->GetTransform()->SetRotation(rng.mixedRotation());
            Collider* c = nullptr;
            if (rng.below(2) == 0) {
                auto* box = go->AddComponent<BoxCollider>();
                box->size = {rng.range(0.2f, 3.0f), rng.range(0.2f, 3.0f), rng.range(0.2f, 3.0f)};
                c = box;
            } else {
                auto* ball = go->AddComponent<SphereCollider>();
                ball->radius = rng.range(0.1f, 1.5f);
                c = ball;
            }
            c->center = rng.below(2) == 0 ? glm::vec3(0.0f) : rng.inBox(0.5f);
            c->isTrigger = rng.below(8) == 0;
            out.push_back(c);
        }
        return out;
    }

    /// The world's shapes built afresh from the components, in the world's order.
    std::vector<physics::Shape> FreshShapes() {
        std::vector<physics::Shape> shapes;
        for (Collider* c : Pw().Colliders()) shapes.push_back(c->WorldShape());
        return shapes;
    }

    std::vector<Transform*> parents;
};

/// The component query's record must be the plain loop's over freshly built shapes, to the bit.
void ExpectSameHit(bool found, const RaycastHit& hit, const std::optional<physics::Hit>& want,
                   const std::vector<Collider*>& colliders, const std::string& what) {
    ASSERT_EQ(found, want.has_value()) << what;
    if (!want) return;
    EXPECT_EQ(hit.point, want->point) << what;
    EXPECT_EQ(hit.normal, want->normal) << what;
    EXPECT_EQ(hit.distance, want->distance) << what;
    EXPECT_EQ(hit.collider.Get(), colliders[want->colliderIndex]) << what;
}

/// The independent stepped search must agree with a reported hit on the shape that was hit.
void ExpectOracleAgrees(const physics::Shape& moving, glm::vec3 dir, float reach,
                        const physics::Shape& target, const std::string& what) {
    const check::Outcome o = check::check(moving, dir, reach, target, 200, 1e-4f, 1e-5f);
    EXPECT_NE(o.verdict, check::Verdict::Disagree)
        << what << ": cast " << (o.cast ? std::to_string(o.cast->distance) : "miss") << ", search "
        << (o.reference ? std::to_string(*o.reference) : "miss");
}

// Every component query, below and above the size where the tree takes over, while objects,
// parents and sizes change between queries: the same records as a plain loop over shapes
// built afresh, and each hit confirmed by the stepped search.
TEST_F(PhysicsWorldTest, ComponentQueriesMatchFreshShapesAndTheSteppedSearch) {
    check::Random rng(4242);
    for (int count : {6, 150}) { // a plain loop, then the tree
        const std::vector<Collider*> colliders = Scatter(rng, count, 6.0f);
        for (int q = 0; q < 120; ++q) {
            const std::string what = std::to_string(count) + " colliders, query " + std::to_string(q);
            // Something changes between most queries.
            switch (rng.below(4)) {
            case 0:
                colliders[static_cast<size_t>(rng.below(count))]->GetTransform()->SetPosition(
                    rng.inBox(6.0f));
                break;
            case 1:
                parents[static_cast<size_t>(rng.below(3))]->SetRotation(rng.rotation());
                break;
            case 2: {
                // A field edit alone waits for the next step.
                Collider* c = colliders[static_cast<size_t>(rng.below(count))];
                c->center = rng.inBox(0.5f);
                if (auto* box = dynamic_cast<BoxCollider*>(c)) box->size *= 1.2f;
                Frames(1);
                break;
            }
            default:
                break;
            }
            const auto shapes = FreshShapes();
            const auto& list = Pw().Colliders();
            const uint32_t mask = rng.below(2) == 0 ? physics::ALL_LAYERS : 0b101u;
            const glm::vec3 from = rng.inBox(8.0f);
            const glm::vec3 dir = rng.onSphere();
            const float reach = rng.range(0.5f, 14.0f);
            const physics::Obb box{
                from, rng.rotation(), {rng.range(0.1f, 1.0f), rng.range(0.1f, 1.0f), rng.range(0.1f, 1.0f)}};
            const physics::Sphere ball{from, rng.range(0.1f, 1.0f)};
            RaycastHit hit;

            const auto line = physics::LineCast(shapes, from, from + dir * reach, mask);
            ExpectSameHit(Physics::Linecast(from, from + dir * reach, hit, mask), hit, line, list,
                          "line " + what);
            if (line)
                ExpectOracleAgrees(physics::Shape::MakeSphere({from, 0.0f}), dir, reach,
                                   shapes[line->colliderIndex], "line " + what);

            const auto swept = physics::BoxCast(shapes, box, dir, reach, mask);
            ExpectSameHit(Physics::BoxCast(from, box.halfExtents, dir, hit, box.rotation, reach, mask), hit,
                          swept, list, "box " + what);
            if (swept)
                ExpectOracleAgrees(physics::Shape::MakeBox(box), dir, reach, shapes[swept->colliderIndex],
                                   "box " + what);

            const auto rolled = physics::SphereCast(shapes, ball, dir, reach, mask);
            ExpectSameHit(Physics::SphereCast(from, ball.radius, dir, hit, reach, mask), hit, rolled, list,
                          "sphere " + what);
            if (rolled)
                ExpectOracleAgrees(physics::Shape::MakeSphere(ball), dir, reach,
                                   shapes[rolled->colliderIndex], "sphere " + what);

            std::vector<physics::Hit> all;
            physics::BoxCastAll(shapes, box, dir, reach, all, mask);
            const std::vector<RaycastHit>& records =
                Physics::BoxCastAll(from, box.halfExtents, dir, box.rotation, reach, mask);
            ASSERT_EQ(records.size(), all.size()) << "all " << what;
            for (size_t i = 0; i < all.size(); ++i)
                ExpectSameHit(true, records[i], all[i], list, "all " + what + " #" + std::to_string(i));

            EXPECT_EQ(Physics::CheckBox(from, box.halfExtents, box.rotation, mask),
                      physics::OverlapBox(shapes, box, mask))
                << "overlap " << what;
        }
        for (Collider* c : colliders) world->DestroyImmediate(c->GetGameObject());
        for (Transform* p : parents) world->DestroyImmediate(p->GetGameObject());
    }
}

// Twins in the same place hit at the same distance: the lower index must win through the tree
// as in the plain loop, whichever of them the walk meets first, and a query that starts inside
// several reports the first of them.
TEST_F(PhysicsWorldTest, TiesGoToTheLowerIndexThroughTheTree) {
    check::Random rng(77);
    std::vector<Collider*> colliders;
    for (int i = 0; i < 80; ++i) {
        const glm::vec3 at = rng.inBox(6.0f);
        const glm::quat turn = rng.rotation();
        const glm::vec3 size(rng.range(0.5f, 2.0f), rng.range(0.5f, 2.0f), rng.range(0.5f, 2.0f));
        for (int twin = 0; twin < 2; ++twin) {
            auto* go = GameObject::Create("twin");
            go->GetTransform()->SetPosition(at);
            go->GetTransform()->SetRotation(turn);
            if (i % 2 == 0) {
                go->AddComponent<BoxCollider>()->size = size;
            } else {
                go->AddComponent<SphereCollider>()->radius = size.x * 0.5f;
            }
        }
    }
    ASSERT_GE(Pw().Count(), PhysicsWorld::TREE_FROM);
    const auto shapes = FreshShapes();
    const auto& list = Pw().Colliders();
    for (int q = 0; q < 300; ++q) {
        const std::string what = "query " + std::to_string(q);
        const glm::vec3 from = rng.inBox(8.0f);
        const glm::vec3 dir = rng.onSphere();
        const float reach = rng.range(1.0f, 14.0f);
        RaycastHit hit;
        const auto line = physics::LineCast(shapes, from, from + dir * reach);
        ExpectSameHit(Physics::Linecast(from, from + dir * reach, hit, physics::ALL_LAYERS), hit, line, list,
                      "line " + what);
        const physics::Obb box{from, rng.rotation(), glm::vec3(rng.range(0.1f, 1.0f))};
        const auto swept = physics::BoxCast(shapes, box, dir, reach);
        ExpectSameHit(
            Physics::BoxCast(from, box.halfExtents, dir, hit, box.rotation, reach, physics::ALL_LAYERS), hit,
            swept, list, "box " + what);
        const physics::Sphere ball{from, rng.range(0.1f, 1.0f)};
        const auto rolled = physics::SphereCast(shapes, ball, dir, reach);
        ExpectSameHit(Physics::SphereCast(from, ball.radius, dir, hit, reach, physics::ALL_LAYERS), hit,
                      rolled, list, "sphere " + what);
        // A hit names the first twin: its index is even.
        if (line) {
            EXPECT_EQ(line->colliderIndex % 2, 0u) << what;
        }
    }
}

TEST_F(PhysicsWorldTest, ShapesAreRebuiltOnlyWhenTheirInputsChange) {
    check::Random rng(8);
    const std::vector<Collider*> colliders = Scatter(rng, 30, 5.0f);
    auto buildsFor = [&](auto&& change) {
        Pw().Shapes();
        const uint64_t before = Pw().ShapeBuilds();
        change();
        Pw().Shapes();
        return Pw().ShapeBuilds() - before;
    };
    EXPECT_EQ(buildsFor([] {}), 0u);
    EXPECT_EQ(buildsFor([&] { colliders[3]->GetTransform()->SetPosition({1, 2, 3}); }), 1u);
    // A parent carries its children: one build for each collider under it.
    const auto under =
        static_cast<uint64_t>(std::count_if(colliders.begin(), colliders.end(), [&](Collider* c) {
            return c->GetTransform()->Parent() == parents[0];
        }));
    ASSERT_GT(under, 0u);
    EXPECT_EQ(buildsFor([&] { parents[0]->SetLocalScale({2, 2, 2}); }), under);
    // An object without a collider moving builds nothing.
    EXPECT_EQ(buildsFor([&] {
                  GameObject::Create("bystander")->GetTransform()->SetPosition({9, 9, 9});
              }),
              0u);
    // A size edit is seen together with any move (here the edited collider's own neighbour).
    EXPECT_EQ(buildsFor([&] {
                  colliders[5]->center = {0.1f, 0, 0};
                  colliders[6]->GetTransform()->SetPosition({0, 0, 0});
              }),
              2u);
    // Two queries after one move still cost one build.
    colliders[7]->GetTransform()->SetPosition({4, 0, 0});
    RaycastHit hit;
    Physics::Linecast({-9, 0, 0}, {9, 0, 0}, hit, physics::ALL_LAYERS);
    EXPECT_EQ(buildsFor([&] { Physics::Linecast({-9, 1, 0}, {9, 1, 0}, hit, physics::ALL_LAYERS); }), 0u);
}

// Colliders leaving from the front of the list shift every later one down a place; the tree
// must report the collider now at that place, and a disabled one not at all.
TEST_F(PhysicsWorldTest, QueriesNameTheRightColliderAfterOthersLeave) {
    std::vector<BoxCollider*> row;
    // Enough that the queries walk the tree throughout.
    for (int i = 0; i < 160; ++i) {
        auto* go = GameObject::Create("post");
        go->GetTransform()->SetPosition({static_cast<float>(i), 0, 0});
        auto* c = go->AddComponent<BoxCollider>();
        c->size = {0.5f, 0.5f, 0.5f};
        row.push_back(c);
    }
    ASSERT_GE(Pw().Count() - 21, PhysicsWorld::TREE_FROM);
    RaycastHit hit;
    for (int gone = 0; gone < 20; gone += 3) {
        ASSERT_TRUE(Physics::Linecast({-5, 0, 0}, {200, 0, 0}, hit, physics::ALL_LAYERS));
        EXPECT_EQ(hit.collider.Get(), row[static_cast<size_t>(gone)]) << gone;
        EXPECT_FLOAT_EQ(hit.distance, static_cast<float>(gone) + 4.75f);
        // Disable one, destroy the next two.
        row[static_cast<size_t>(gone)]->GetGameObject()->SetActive(false);
        world->DestroyImmediate(row[static_cast<size_t>(gone) + 1]->GetGameObject());
        world->DestroyImmediate(row[static_cast<size_t>(gone) + 2]->GetGameObject());
    }
    row[18]->GetGameObject()->SetActive(true);
    ASSERT_TRUE(Physics::Linecast({-5, 0, 0}, {200, 0, 0}, hit, physics::ALL_LAYERS));
    EXPECT_EQ(hit.collider.Get(), row[18]);
}

// Triggers found through the tree begin the same contacts, in the same order, as a test of
// every pair would, while objects move and change between steps: with many triggers (the tree
// walked against itself) and with few (a query per trigger); with a few changes a step (only
// the changed colliders' pairs looked at again) and with many (every pair). Bodies coming and
// going, trigger flags, sizes and objects switched off and on change contacts of colliders
// that did not move.
TEST_F(PhysicsWorldTest, TriggerContactsMatchEveryPairWhileObjectsMoveAndChange) {
    struct Row {
        int triggerOneIn;
        int movesPerStep;
    };
    const Row rows[] = {
        {2, 3},  // many triggers, few changes
        {25, 3}, // few triggers, few changes
        {2, 40}, // every pair looked at each step
    };
    check::Random rng(31);
    for (const Row& row : rows) {
        const std::string what =
            "one in " + std::to_string(row.triggerOneIn) + ", " + std::to_string(row.movesPerStep) + " moves";
        std::vector<Collider*> all;
        for (int i = 0; i < 90; ++i) {
            auto* go = GameObject::Create("thing");
            go->GetTransform()->SetPosition(rng.inBox(5.0f));
            go->AddComponent<ContactLog>();
            if (rng.below(3) == 0) go->AddComponent<Rigidbody>();
            Collider* c = nullptr;
            if (rng.below(2) == 0) {
                auto* box = go->AddComponent<BoxCollider>();
                box->size = glm::vec3(rng.range(0.3f, 1.5f));
                c = box;
            } else {
                auto* ball = go->AddComponent<SphereCollider>();
                ball->radius = rng.range(0.2f, 0.8f);
                c = ball;
            }
            c->isTrigger = rng.below(row.triggerOneIn) == 0;
            all.push_back(c);
        }
        auto any = [&] { return all[static_cast<size_t>(rng.below(static_cast<int>(all.size())))]; };
        std::set<std::pair<int, int>> touching;
        size_t begun = 0;
        for (int step = 0; step < 60; ++step) {
            for (int m = 0; m < row.movesPerStep; ++m) any()->GetTransform()->SetPosition(rng.inBox(5.0f));
            // One change that moves nothing, most steps.
            GameObject* go = any()->GetGameObject();
            switch (rng.below(7)) {
            case 0:
                if (auto* body = go->GetComponent<Rigidbody>()) {
                    // Carried out at the end of the coming frame, after its step.
                    world->Destroy(body);
                } else {
                    go->AddComponent<Rigidbody>();
                }
                break;
            case 1:
                if (auto* body = go->GetComponent<Rigidbody>()) world->DestroyImmediate(body);
                break;
            case 2:
                go->GetComponent<Collider>()->isTrigger = !go->GetComponent<Collider>()->isTrigger;
                break;
            case 3:
                if (auto* box = go->GetComponent<BoxCollider>()) {
                    box->size *= 1.5f;
                } else {
                    go->GetComponent<SphereCollider>()->radius *= 1.5f;
                }
                break;
            case 4:
                go->SetActive(!go->ActiveSelf());
                break;
            default:
                break;
            }
            // Every pair, in list order.
            const auto& list = Pw().Colliders();
            std::vector<std::pair<int, int>> expected;
            std::set<std::pair<int, int>> now;
            for (size_t i = 0; i < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j) {
                    Collider* a = list[i];
                    Collider* b = list[j];
                    if (!a->isTrigger && !b->isTrigger) continue;
                    if (!a->AttachedRigidbody() && !b->AttachedRigidbody()) continue;
                    if (!physics::Overlaps(a->WorldShape(), b->WorldShape())) continue;
                    if (b->GetInstanceID() < a->GetInstanceID()) std::swap(a, b);
                    const std::pair<int, int> p{a->GetInstanceID(), b->GetInstanceID()};
                    now.insert(p);
                    if (!touching.count(p)) {
                        // Each side hears of the other, the lower instance id first.
                        const int oa = a->GetGameObject()->GetInstanceID(),
                                  ob = b->GetGameObject()->GetInstanceID();
                        expected.push_back({oa, ob});
                        expected.push_back({ob, oa});
                    }
                }
            touching = now;
            ContactLog::entered.clear();
            Frames(1);
            EXPECT_EQ(ContactLog::entered, expected) << what << ", step " << step;
            begun += expected.size();
        }
        EXPECT_GE(begun, 8u) << what;
        for (Collider* c : all) world->DestroyImmediate(c->GetGameObject());
    }
}

// A body that comes or goes changes contacts of colliders that stay where they are, among
// many that never change (so only changed colliders' pairs would be looked at otherwise).
TEST_F(PhysicsWorldTest, ABodyComingOrGoingBeginsContactsOfCollidersThatDidNotMove) {
    for (int i = 0; i < 60; ++i) {
        auto* go = GameObject::Create("bystander");
        go->GetTransform()->SetPosition({static_cast<float>(i) * 3.0f, 50.0f, 0.0f});
        go->AddComponent<BoxCollider>()->isTrigger = true;
    }
    auto* parent = GameObject::Create("parent");
    auto* sensor = GameObject::Create("sensor");
    sensor->AddComponent<ContactLog>();
    sensor->AddComponent<BoxCollider>()->isTrigger = true;
    auto* piece = GameObject::Create("piece", parent->GetTransform());
    piece->GetTransform()->SetPosition({0.5f, 0.0f, 0.0f});
    piece->AddComponent<ContactLog>();
    piece->AddComponent<SphereCollider>();
    const std::vector<std::pair<int, int>> both{{sensor->GetInstanceID(), piece->GetInstanceID()},
                                                {piece->GetInstanceID(), sensor->GetInstanceID()}};
    auto step = [&] {
        ContactLog::entered.clear();
        Frames(1);
        return ContactLog::entered;
    };
    EXPECT_TRUE(step().empty());                         // no body on either side
    Rigidbody* body = parent->AddComponent<Rigidbody>(); // the piece's, through its parent
    EXPECT_EQ(step(), both);
    EXPECT_TRUE(step().empty()); // still touching
    world->DestroyImmediate(body);
    EXPECT_TRUE(step().empty());
    sensor->AddComponent<Rigidbody>();
    EXPECT_EQ(step(), both);
    world->Destroy(sensor->GetComponent<Rigidbody>());
    EXPECT_TRUE(step().empty()); // gone at the end of that frame
    EXPECT_TRUE(step().empty());
    piece->AddComponent<Rigidbody>();
    EXPECT_EQ(step(), both);
}

TEST(AabbTree, StaysBalancedAndFindsWhatABruteForceSearchFinds) {
    check::Random rng(12);
    physics::AabbTree tree(0.1f);
    std::vector<int> leaves;
    std::vector<physics::Aabb> boxes;
    auto randomBox = [&] {
        const glm::vec3 c = rng.inBox(20.0f);
        const glm::vec3 h(rng.range(0.1f, 2.0f), rng.range(0.1f, 2.0f), rng.range(0.1f, 2.0f));
        return physics::Aabb{c - h, c + h};
    };
    auto overlaps = [](const physics::Aabb& a, const physics::Aabb& b) {
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
               a.min.z <= b.max.z && b.min.z <= a.max.z;
    };
    for (int op = 0; op < 3000; ++op) {
        const int kind = rng.below(10);
        if (kind < 5 || leaves.empty()) {
            boxes.push_back(randomBox());
            leaves.push_back(tree.Insert(boxes.back(), static_cast<uint32_t>(leaves.size())));
        } else if (kind < 8) {
            const auto k = static_cast<size_t>(rng.below(static_cast<int>(leaves.size())));
            // Small moves stay inside the fat box; large ones re-insert.
            physics::Aabb moved = boxes[k];
            const glm::vec3 shift = rng.below(2) == 0 ? rng.inBox(0.05f) : rng.inBox(5.0f);
            moved.min += shift;
            moved.max += shift;
            const bool inside = glm::all(glm::lessThanEqual(tree.FatBounds(leaves[k]).min, moved.min)) &&
                                glm::all(glm::lessThanEqual(moved.max, tree.FatBounds(leaves[k]).max));
            EXPECT_EQ(tree.Update(leaves[k], moved), !inside);
            boxes[k] = moved;
        } else {
            const auto k = static_cast<size_t>(rng.below(static_cast<int>(leaves.size())));
            tree.Remove(leaves[k]);
            leaves[k] = leaves.back();
            boxes[k] = boxes.back();
            tree.SetValue(leaves[k], static_cast<uint32_t>(k));
            leaves.pop_back();
            boxes.pop_back();
        }
        if (op % 100 != 0) continue;
        // Now and then built again from the leaves, top down.
        if (op % 300 == 0) tree.Rebuild();
        ASSERT_EQ(tree.Fault(), "") << op;
        ASSERT_EQ(tree.LeafCount(), leaves.size());
        EXPECT_LE(tree.Height(), 2 * static_cast<int>(std::log2(static_cast<double>(leaves.size()) + 1)) + 2);
        for (int q = 0; q < 20; ++q) {
            const physics::Aabb query = randomBox();
            std::vector<uint32_t> found;
            tree.Query([&](const physics::Aabb& b) { return overlaps(b, query); },
                       [&](uint32_t v) { found.push_back(v); });
            std::vector<uint32_t> want;
            for (size_t k = 0; k < leaves.size(); ++k) {
                EXPECT_TRUE(glm::all(glm::lessThanEqual(tree.FatBounds(leaves[k]).min, boxes[k].min)));
                if (overlaps(tree.FatBounds(leaves[k]), query)) want.push_back(static_cast<uint32_t>(k));
            }
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, want) << op;
        }
        // The nearest-first walk along a segment, each leaf met lowering the cutoff to where
        // it starts: it must meet the leaf that starts first, and meet leaves in that order
        // along each path down.
        for (int q = 0; q < 20; ++q) {
            const glm::vec3 from = rng.inBox(20.0f);
            const glm::vec3 dir = rng.onSphere();
            auto enter = [&](const physics::Aabb& b) {
                float t0 = 0.0f, t1 = 30.0f;
                for (int k = 0; k < 3; ++k) {
                    float a = (b.min[k] - from[k]) / dir[k], c = (b.max[k] - from[k]) / dir[k];
                    if (a > c) std::swap(a, c);
                    t0 = std::max(t0, a);
                    t1 = std::min(t1, c);
                }
                return t0 <= t1 ? t0 : std::numeric_limits<float>::infinity();
            };
            float want = 30.0f;
            for (size_t k = 0; k < leaves.size(); ++k)
                want = std::min(want, enter(tree.FatBounds(leaves[k])));
            float cutoff = 30.0f;
            int visits = 0;
            auto enter4 = [&](const physics::AabbTree::Boxes4& four, float(&out)[4]) {
                for (int k = 0; k < 4; ++k)
                    out[k] = enter({{four.lo[0][k], four.lo[1][k], four.lo[2][k]},
                                    {four.hi[0][k], four.hi[1][k], four.hi[2][k]}});
            };
            tree.QueryNearest(
                enter, enter4, [&] { return cutoff; },
                [&](uint32_t v) {
                    ++visits;
                    cutoff = std::min(cutoff, enter(tree.FatBounds(leaves[v])));
                });
            EXPECT_EQ(cutoff, want) << op;
            // Nearer first prunes: never more leaves than lie along the segment.
            int along = 0;
            for (size_t k = 0; k < leaves.size(); ++k)
                along += enter(tree.FatBounds(leaves[k])) <= 30.0f ? 1 : 0;
            EXPECT_LE(visits, along) << op;
        }
    }
}

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// A collider made not finite from code is kept out of the tree, the queries and the trigger
// contacts, with one warning naming its object, and comes back once it is finite; with a
// plain loop and with the tree (where a damaged leaf would poison every box above it).
TEST_F(PhysicsWorldTest, AColliderThatIsNotFiniteIsKeptOutUntilItIsFiniteAgain) {
    struct Row {
        const char* what;
        bool sphere;
        void (*spoil)(GameObject& holder, GameObject& go);
    };
    const Row rows[] = {
        {"a NaN position", false,
         [](GameObject&, GameObject& go) {
             go.GetTransform()->SetPosition({NAN_F, 0, 0});
         }},
        {"an infinite position", false,
         [](GameObject&, GameObject& go) {
             go.GetTransform()->SetPosition({0, -INF_F, 0});
         }},
        {"a NaN rotation", false,
         [](GameObject&, GameObject& go) { go.GetTransform()->SetRotation(glm::quat(NAN_F, 0, 0, 0)); }},
        {"a parent's infinite scale", true,
         [](GameObject& holder, GameObject&) {
             holder.GetTransform()->SetLocalScale({1, INF_F, 1});
         }},
        {"a NaN box size", false,
         [](GameObject&, GameObject& go) { go.GetComponent<BoxCollider>()->size.z = NAN_F; }},
        {"an infinite radius", true,
         [](GameObject&, GameObject& go) { go.GetComponent<SphereCollider>()->radius = INF_F; }},
    };
    for (const size_t count : {size_t{4}, PhysicsWorld::TREE_FROM + 8}) {
        for (const Row& row : rows) {
            const std::string what = std::string(row.what) + ", " + std::to_string(count) + " colliders";
            std::vector<GameObject*> made;
            for (size_t i = 3; i < count; ++i) {
                made.push_back(GameObject::Create("far"));
                made.back()->GetTransform()->SetPosition({static_cast<float>(i) * 3.0f, 40.0f, 0.0f});
                made.back()->AddComponent<BoxCollider>();
            }
            GameObject* holder = made.emplace_back(GameObject::Create("holder"));
            auto* go = GameObject::Create("Broken", holder->GetTransform());
            if (row.sphere) {
                go->AddComponent<SphereCollider>();
            } else {
                go->AddComponent<BoxCollider>();
            }
            auto* sensor = made.emplace_back(GameObject::Create("sensor"));
            sensor->AddComponent<ContactLog>();
            sensor->AddComponent<Rigidbody>();
            sensor->AddComponent<BoxCollider>()->isTrigger = true;
            auto* mark = made.emplace_back(GameObject::Create("mark")); // on the line, beyond the piece
            mark->GetTransform()->SetPosition({0, 0, 4});
            mark->AddComponent<BoxCollider>();
            ASSERT_EQ(Pw().Count(), count) << what;

            auto lineHits = [] {
                RaycastHit hit;
                return Physics::Linecast({0, 0, -5}, {0, 0, 5}, hit, physics::ALL_LAYERS)
                           ? hit.collider->GetGameObject()->GetName()
                           : std::string("nothing");
            };
            auto step = [&] {
                ContactLog::entered.clear();
                // The sensor moves a little, so the step looks at its pairs through the tree.
                sensor->GetTransform()->SetPosition(sensor->GetTransform()->Position() +
                                                    glm::vec3(0, 0.01f, 0));
                Frames(1);
                return ContactLog::entered.size();
            };
            const auto warnings = [&] { return log.Count(LogLevel::Warning, "\"Broken\" is not finite"); };
            EXPECT_EQ(step(), 1u) << what;
            EXPECT_EQ(lineHits(), "Broken") << what;

            row.spoil(*holder, *go);
            for (int f = 0; f < 3; ++f) EXPECT_EQ(step(), 0u) << what << ", frame " << f;
            EXPECT_EQ(lineHits(), "mark") << what;
            EXPECT_FALSE(
                Physics::CheckBox({0, 0, 0}, glm::vec3(0.3f), glm::quat(1, 0, 0, 0), physics::ALL_LAYERS))
                << what;
            std::vector<std::string> swept;
            for (const RaycastHit& h : Physics::BoxCastAll({0, 0, -5}, glm::vec3(0.3f), {0, 0, 1},
                                                           glm::quat(1, 0, 0, 0), 9.0f, physics::ALL_LAYERS))
                swept.push_back(h.collider->GetGameObject()->GetName());
            EXPECT_EQ(swept, std::vector<std::string>{"mark"}) << what;
            EXPECT_EQ(warnings(), 1) << what;
            EXPECT_EQ(Pw().NonFiniteCount(), 1u) << what;
            EXPECT_EQ(Pw().Tree().LeafCount(), count - 1) << what;
            EXPECT_EQ(Pw().Fault(), "") << what;

            // Put right, it is found again and its contact begins anew; no second warning.
            holder->GetTransform()->SetLocalScale({1, 1, 1});
            go->GetTransform()->SetPosition({0, 0, 0});
            go->GetTransform()->SetRotation(glm::quat(1, 0, 0, 0));
            if (row.sphere) {
                go->GetComponent<SphereCollider>()->radius = 0.5f;
            } else {
                go->GetComponent<BoxCollider>()->size = glm::vec3(1.0f);
            }
            EXPECT_EQ(step(), 1u) << what;
            EXPECT_EQ(lineHits(), "Broken") << what;
            EXPECT_EQ(Pw().NonFiniteCount(), 0u) << what;
            EXPECT_EQ(Pw().Fault(), "") << what;
            EXPECT_EQ(warnings(), 1) << what;
            // Spoilt again, it is reported again.
            row.spoil(*holder, *go);
            EXPECT_EQ(step(), 0u) << what;
            EXPECT_EQ(warnings(), 2) << what;

            log.Clear();
            world->DestroyImmediate(go);
            EXPECT_EQ(Pw().NonFiniteCount(), 0u) << what;
            for (GameObject* m : made) world->DestroyImmediate(m);
            ASSERT_EQ(Pw().Count(), 0u);
        }
    }
}

class AabbTreeCheck : public testkit::Headless {
protected:
    /// A rebuilt tree of `count` boxes along a diagonal.
    static physics::AabbTree Grown(int count) {
        physics::AabbTree tree(0.1f);
        for (int i = 0; i < count; ++i) {
            const glm::vec3 c(static_cast<float>(i), static_cast<float>(i % 5), static_cast<float>(i % 3));
            tree.Insert({c - 0.4f, c + 0.4f}, static_cast<uint32_t>(i));
        }
        tree.Rebuild();
        return tree;
    }
};

// Damage a bug could do to the tree: each is found and named, and Validate stops on it.
TEST_F(AabbTreeCheck, ValidateFindsEachKindOfDamage) {
    using Access = physics::AabbTreeAccess;
    struct Row {
        const char* what;
        const char* says;
        void (*damage)(physics::AabbTree&);
    };
    const Row rows[] = {
        {"a child's parent link", "as its parent",
         [](physics::AabbTree& t) {
             const int root = Access::Root(t);
             Access::Node(t, Access::Node(t, root).left).parent = Access::Node(t, root).right;
         }},
        {"an inner box that lost part of a child", "does not contain",
         [](physics::AabbTree& t) { Access::Node(t, Access::Root(t)).box.max.x -= 1.0f; }},
        {"a NaN in a leaf's box", "not finite",
         [](physics::AabbTree& t) {
             int n = Access::Root(t);
             while (Access::Node(t, n).left != physics::AabbTree::NONE) n = Access::Node(t, n).left;
             Access::Node(t, n).box.min.y = NAN_F;
         }},
        {"a wrong height", "wrong height",
         [](physics::AabbTree& t) { ++Access::Node(t, Access::Root(t)).height; }},
        {"a subtree reached twice", "reached twice",
         [](physics::AabbTree& t) {
             auto& root = Access::Node(t, Access::Root(t));
             root.right = root.left;
         }},
        {"a leaf count off by one", "counts 21 leaves", [](physics::AabbTree& t) { ++Access::Leaves(t); }},
        {"a node lost from the store", "neither in the tree nor free",
         [](physics::AabbTree& t) { Access::AddStrayNode(t); }},
    };
    for (const Row& row : rows) {
        physics::AabbTree tree = Grown(20);
        ASSERT_EQ(tree.Fault(), "") << row.what;
        row.damage(tree);
        const std::string fault = tree.Fault();
        EXPECT_NE(fault.find(row.says), std::string::npos) << row.what << ": " << fault;
        EXPECT_THROW(tree.Validate(), std::logic_error) << row.what;
    }
}

// With SNAPFIT_VALIDATE_TREES (the debug preset) a rebuild checks what it built; in every
// debug build a leaf's bounds must be finite and a leaf id must name a leaf.
TEST_F(AabbTreeCheck, RebuildsAndLeavesCheckThemselves) {
#ifdef SNAPFIT_VALIDATE_TREES
    physics::AabbTree tree = Grown(20);
    ++physics::AabbTreeAccess::Leaves(tree);
    EXPECT_THROW(tree.Rebuild(), std::logic_error);
#endif
#ifndef NDEBUG
    physics::AabbTree small = Grown(3);
    const physics::Aabb bad{{0, 0, 0}, {1, INF_F, 1}};
    EXPECT_THROW(small.Insert(bad, 9), std::logic_error);
    EXPECT_THROW(small.Update(0, {{0, 0, 0}, {NAN_F, 1, 1}}), std::logic_error);
    const int inner = physics::AabbTreeAccess::Root(small);
    EXPECT_THROW(small.Remove(inner), std::logic_error);
    EXPECT_THROW(small.Remove(99), std::logic_error);
    EXPECT_EQ(small.Fault(), "");
#endif
#if !defined(SNAPFIT_VALIDATE_TREES) && defined(NDEBUG)
    GTEST_SKIP() << "a release build without tree validation checks neither";
#endif
}

// Boxes at the far ends of the float range: their centres' spread overflows, which the
// rebuild's binning must survive (a float outside an int's range is undefined to convert).
TEST(AabbTree, BuildsOverBoxesAtTheEdgesOfTheFloats) {
    physics::AabbTree tree(0.1f);
    const float big = std::numeric_limits<float>::max();
    const std::vector<physics::Aabb> boxes = {
        {{-big, -big, -big}, {-0.9f * big, -0.9f * big, -0.9f * big}},
        {{0.9f * big, 0.9f * big, 0.9f * big}, {0.95f * big, 0.95f * big, 0.95f * big}},
        {{-1, -1, -1}, {1, 1, 1}},
        {{-big, 0, 0}, {big * 0.5f, 1, 1}}, // a centre half way to the end of the range
        {{5, 5, 5}, {6, 6, 6}},
        {{-6, 2, -6}, {-5, 3, -5}},
    };
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i], static_cast<uint32_t>(i));
    tree.Rebuild();
    ASSERT_EQ(tree.Fault(), "");
    std::vector<uint32_t> all;
    tree.Query([](const physics::Aabb&) { return true; }, [&](uint32_t v) { all.push_back(v); });
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

} // namespace

SNAPFIT_REGISTER(ContactLog, void) { (void)t; }
