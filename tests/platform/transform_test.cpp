/*
 * Checks how Transform converts between local and world space, which conventions its Euler angles
 * follow, and how it keeps its lists of children. The tests set a pose or a parent and read the
 * result back at once, with no frame stepped between, so each setter must take effect immediately.
 * Positions and scales are compared within a small tolerance, rotations by a dot product.
 */
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/quaternion.hpp>

using namespace engine;

namespace {

constexpr float EPS = 1e-4f;

void ExpectNear(const glm::vec3& got, const glm::vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, EPS) << what;
    EXPECT_NEAR(got.y, want.y, EPS) << what;
    EXPECT_NEAR(got.z, want.z, EPS) << what;
}

/// Same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(const glm::quat& got, const glm::quat& want, const char* what) {
    // q and -q describe the same rotation, and the dot product of two equal unit quaternions is 1
    // or -1, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f) << what;
}

using TransformTest = testkit::Headless;

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    Transform* parent = GameObject::Create("parent")->GetTransform();
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});

    Transform* kept = GameObject::Create("kept")->GetTransform();
    kept->SetPosition({1, 2, 3});
    kept->SetEulerAngles({0, 45, 0});
    // By default the world pose is kept and the local one recomputed: under a parent of scale 2, a
    // world scale of 1 needs a local scale of 0.5.
    kept->SetParent(parent);
    ExpectNear(kept->Position(), {1, 2, 3}, "world position stays");
    ExpectSameRotation(kept->Rotation(), Transform::QuatFromEuler({0, 45, 0}), "world rotation stays");
    ExpectNear(kept->LossyScale(), {1, 1, 1}, "world scale stays");
    ExpectNear(kept->LocalScale(), {0.5f, 0.5f, 0.5f}, "local scale makes up for the parent's");

    Transform* local = GameObject::Create("local")->GetTransform();
    local->SetPosition({1, 0, 0});
    // Passing false keeps the local values instead, so the object jumps in the world to wherever
    // the parent puts them.
    local->SetParent(parent, false);
    ExpectNear(local->LocalPosition(), {1, 0, 0}, "local position stays");
    // +x turned 90 degrees about y is -z in a left-handed frame, then scaled by 2.
    ExpectNear(local->Position(), {10, 0, -2}, "world follows the parent");

    kept->SetParent(nullptr);
    ExpectNear(kept->Position(), {1, 2, 3}, "back at the top, still in place");
    ExpectNear(kept->LocalScale(), {1, 1, 1}, "and its own scale again");
}

TEST_F(TransformTest, ReparentingRefusesCyclesAndKeepsChildListsRight) {
    Transform* a = GameObject::Create("a")->GetTransform();
    Transform* b = GameObject::Create("b", a)->GetTransform();
    Transform* c = GameObject::Create("c", b)->GetTransform();
    // Would close the loop a, b, c, a, in which a walk up the parents never ends. The call is
    // refused and leaves `a` at the top.
    a->SetParent(c);
    EXPECT_EQ(a->Parent(), nullptr) << "an ancestor cannot go under its descendant";
    a->SetParent(a);
    EXPECT_EQ(a->Parent(), nullptr);

    // Moving c takes it out of b's list and appends it to a's, after b, which gives it sibling
    // index 1.
    c->SetParent(a);
    EXPECT_EQ(b->ChildCount(), 0);
    ASSERT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(a->GetChild(0), b);
    EXPECT_EQ(a->GetChild(1), c);
    EXPECT_EQ(c->GetSiblingIndex(), 1);
    // An index outside the list, at either end, gives null.
    EXPECT_EQ(a->GetChild(2), nullptr);
    EXPECT_EQ(a->GetChild(-1), nullptr);
}

// Angles in degrees applied z, then x, then y; read back in [0, 360).
struct EulerRow {
    glm::vec3 in;
    glm::vec3 readBack;
};

class EulerAngles : public TransformTest, public ::testing::WithParamInterface<EulerRow> {};

TEST_P(EulerAngles, RoundTrip) {
    const EulerRow& row = GetParam();
    Transform* t = GameObject::Create("t")->GetTransform();
    t->SetLocalEulerAngles(row.in);
    const glm::vec3 back = t->LocalEulerAngles();
    // Checks the range on each raw angle, since the tolerance used below would let a tiny negative
    // value pass for 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
    ExpectNear(back, row.readBack, "angles read back");
    // Holds even where the angles differ from the input: {270, 0, 40} reads back as {270, 40, 0},
    // and both describe one rotation.
    ExpectSameRotation(Transform::QuatFromEuler(back), Transform::QuatFromEuler(row.in), "same rotation");
}

INSTANTIATE_TEST_SUITE_P(Rows, EulerAngles,
                         ::testing::Values(EulerRow{{0, 0, 0}, {0, 0, 0}},
                                           EulerRow{{10, 20, 30}, {10, 20, 30}},
                                           // Negative angles come back wrapped.
                                           EulerRow{{-10, -90, -30}, {350, 270, 330}},
                                           // Whole turns fold away.
                                           EulerRow{{0, 720 + 45, 0}, {0, 45, 0}},
                                           // Straight up: gimbal lock, z folds into y.
                                           EulerRow{{90, 30, 0}, {90, 30, 0}},
                                           EulerRow{{270, 0, 40}, {270, 40, 0}}));

TEST_F(TransformTest, EulerOrderIsZThenXThenY) {
    // +z forward turned 90 about x points down (-y), then 90 about y leaves it there;
    // the other order would point it along x.
    const glm::quat q = Transform::QuatFromEuler({90, 90, 0});
    ExpectNear(q * glm::vec3(0, 0, 1), {0, -1, 0}, "forward after x then y");
    // Right (+x) turned 90 about z is up, then 90 about x is forward; x first would leave it up.
    const glm::quat r = Transform::QuatFromEuler({90, 0, 90});
    ExpectNear(r * glm::vec3(1, 0, 0), {0, 0, 1}, "right after z then x");
}

TEST_F(TransformTest, RootChildAndFind) {
    Transform* root = GameObject::Create("root")->GetTransform();
    Transform* arm = GameObject::Create("arm", root)->GetTransform();
    Transform* hand = GameObject::Create("hand", arm)->GetTransform();
    GameObject::Create("hand", root); // Same name one level up: Find walks the path given.
    EXPECT_EQ(hand->Root(), root);
    EXPECT_EQ(root->Root(), root);
    EXPECT_EQ(root->Find("arm"), arm);
    EXPECT_EQ(root->Find("arm/hand"), hand);
    // The second child of root, not the deeper "hand" under arm: a plain name is looked for among
    // the direct children only.
    EXPECT_EQ(root->Find("hand"), root->GetChild(1));
    EXPECT_EQ(root->Find("arm/missing"), nullptr);
    EXPECT_EQ(root->Find("hand/arm"), nullptr);
    EXPECT_EQ(arm->Find(""), nullptr);
    EXPECT_TRUE(hand->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(hand));
}

TEST_F(TransformTest, DirectionsAndPointsFollowLeftHandedAxes) {
    Transform* t = GameObject::Create("t")->GetTransform();
    t->SetEulerAngles({0, 90, 0});
    // Turning 90 degrees about y takes +z to +x, and it takes +x to -z.
    ExpectNear(t->Forward(), {1, 0, 0}, "forward +z turned right about y");
    ExpectNear(t->Right(), {0, 0, -1}, "right");
    ExpectNear(t->Up(), {0, 1, 0}, "up");
    t->SetPosition({1, 2, 3});
    const glm::vec3 p = t->TransformPoint({0, 0, 1});
    // The local point lies one unit along forward, which is now +x: (1, 2, 3) plus (1, 0, 0) is
    // (2, 2, 3).
    ExpectNear(p, {2, 2, 3}, "point one unit ahead");
    ExpectNear(t->InverseTransformPoint(p), {0, 0, 1}, "and back");
}

} // namespace
