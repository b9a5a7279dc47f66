/*
 * Checks small scene reactions by building objects in code, without loading a scene. Each test
 * wires a component's references by hand, triggers it by a direct call, by name through Invoke or
 * by running frames, and then reads the result from the scene objects. Tests that depend on a
 * component's start must run a frame first, while the direct calls are checked at once.
 */
#include "game/play/effect.h"
#include "game/play/fire_truck_animation.h"
#include "game/play/horn.h"
#include "game/play/item_controller.h"
#include "platform/assets/asset_store.h"
#include "testkit/engine/headless.h"

#include <cmath>

using namespace engine;

namespace {

class Reactions : public testkit::Headless {};

TEST_F(Reactions, FireTruckTurnsByTheUnsignedAngleBetweenItsMarks) {
    struct Row {
        glm::vec3 pos1, pos2;
        float pos1Yaw;     // the mark's facing, degrees about y
        float expectedYaw; // of the spawned object, read back in [0, 360)
        const char* why;
    };
    // In each row the expected yaw is 360 minus the unsigned angle between pos1's forward axis and
    // the direction from pos2 to pos1. With pos1 at (1, 0, 0) and yaw 0 that angle is 90, giving
    // 270; at (-1, 0, 0) it is 90 again, so the side makes no difference.
    const Row rows[] = {
        {{0, 0, 1}, {0, 0, 0}, 0, 0, "facing along pos2->pos1: angle 0, a full turn"},
        {{0, 0, 1}, {0, 0, 0}, 180, 180, "facing away: angle 180"},
        {{1, 0, 0}, {0, 0, 0}, 0, 270, "a quarter off to the right"},
        {{-1, 0, 0}, {0, 0, 0}, 0, 270, "mirrored to the left: the same turn"},
    };
    auto* effect = GameObject::Create("water");
    // Deliberately far from the 0.025 expected below, so a spawned object that kept this scale
    // would fail.
    effect->GetTransform()->SetLocalScale({3, 3, 3});
    effect->SetActive(false);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto* truck = GameObject::Create("truck");
        auto* posFire = GameObject::Create("posFire", truck->GetTransform());
        // The offset separates posFire from pos2 in x, so an object left at its parent's position
        // would fail the position check.
        posFire->GetTransform()->SetLocalPosition({0.5f, 1, 0});
        auto* p1 = GameObject::Create("pos1", truck->GetTransform());
        auto* p2 = GameObject::Create("pos2", truck->GetTransform());
        p1->GetTransform()->SetLocalPosition(r.pos1);
        p1->GetTransform()->SetLocalEulerAngles({0, r.pos1Yaw, 0});
        p2->GetTransform()->SetLocalPosition(r.pos2);
        auto* fta = truck->AddComponent<FireTruckAnimation>();
        fta->fireTruck = effect;
        fta->posFire = posFire->GetTransform();
        fta->pos1 = p1->GetTransform();
        fta->pos2 = p2->GetTransform();
        fta->FireTruck();
        fta->FireTruck();
        ASSERT_EQ(posFire->GetTransform()->ChildCount(), 2) << "each call spawns another";
        Transform* spawned = posFire->GetTransform()->GetChild(0);
        EXPECT_NEAR(spawned->Position().x, p2->GetTransform()->Position().x, 1e-5);
        EXPECT_NEAR(spawned->Position().z, p2->GetTransform()->Position().z, 1e-5);
        const float yaw = spawned->EulerAngles().y;
        // A full turn may read back as just under 360. Adding 0.001 before fmod wraps 359.9999 to
        // about 0.0009, and the 0.01 tolerance absorbs the shift.
        EXPECT_NEAR(std::fmod(yaw + 0.001f, 360.0f), r.expectedYaw, 0.01f);
        EXPECT_NEAR(spawned->LocalScale().x, 0.025f, 1e-6);
        EXPECT_NEAR(spawned->LocalScale().y, 0.025f, 1e-6);
        EXPECT_NEAR(spawned->LocalScale().z, 0.025f, 1e-6);
    }
}

TEST_F(Reactions, HornLightIsOffFromTheFirstFrameUntilAsked) {
    auto* horn = GameObject::Create("horn");
    auto* light = GameObject::Create("light", horn->GetTransform());
    auto* h = horn->AddComponent<Horn>();
    h->fxLight = light;
    EXPECT_TRUE(light->ActiveSelf());
    Frames(1);
    EXPECT_FALSE(light->ActiveSelf());
    // The authored animation event calls it by name.
    EXPECT_TRUE(h->Invoke("SetActiveLight"));
    EXPECT_TRUE(light->ActiveSelf());
}

TEST_F(Reactions, TankShotPlaysTheShotWithItsChildren) {
    auto* tank = GameObject::Create("tank");
    auto* shotObject = GameObject::Create("shot", tank->GetTransform());
    auto* shot = shotObject->AddComponent<ParticleSystem>();
    shot->playOnAwake = false;
    auto* child = GameObject::Create("smoke", shotObject->GetTransform())->AddComponent<ParticleSystem>();
    child->playOnAwake = false;
    auto* ic = tank->AddComponent<ItemController>();
    ic->tankShot = shot;
    ic->animator = tank->AddComponent<Animator>();
    EXPECT_TRUE(ic->Invoke("TankShot"));
    EXPECT_TRUE(shot->IsPlaying());
    EXPECT_TRUE(child->IsPlaying());
    // This animator has no controller, so the check reads the trigger itself and not a change of
    // state.
    ic->SetAnimation("Run");
    EXPECT_TRUE(ic->animator->IsTriggerSet("Run"));
}

TEST_F(Reactions, AnEffectIsGoneFiveSecondsAfterItsFirstFrame) {
    auto* go = GameObject::Create("fx");
    go->AddComponent<Effect>();
    // The Ref turns false once the object is destroyed, which the raw pointer could not show.
    Ref<GameObject> ref = go;
    Frames(1); // first frame: Start schedules the destroy
    // At 60 frames a second this is 4.98 s after the first frame; the two frames below bring it to
    // 5.02 s.
    Frames(299);
    EXPECT_TRUE(ref) << "still there just before 5 s";
    Frames(2);
    EXPECT_FALSE(ref);
}

} // namespace
