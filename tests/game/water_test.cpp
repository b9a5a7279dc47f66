// The fire truck's water with the real templates: a jet from the cannon's nozzle along its aim
// that splashes where it lands, at the truck's wheels.

#include "game/play/effect.h"
#include "game/play/item_controller.h"
#include "platform/assets/asset_store.h"
#include "platform/fx/particle_system.h"
#include "platform/object/reflect.h"
#include "platform/render/mesh_renderer.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

using namespace engine;

namespace {

// Plays the real truck until its first effect appears and keeps that object as the water. The
// tests count their frames from that moment, at 60 to the second.
class Water : public testkit::Headless {
protected:
    /// The animated truck, played until its water comes out.
    void SetUp() override {
        Headless::SetUp();
        AssetStore::Get().SetRoot(testkit::SourceDir() + "/assets");
        AssetStore::Get().Clear();
        LoadContext ctx;
        auto asset = AssetStore::Get().Load("templates/firetruck/animated.json", ctx);
        ASSERT_TRUE(asset) << ctx.error;
        truck = Instantiate(*dynamic_cast<GameObject*>(ResolveAssetRoot(asset)));
        truck->SetActive(true);
        Frames(1);
        truck->GetComponent<ItemController>()->SetAnimation("Run");
        // Waits two seconds at most and stops in the very frame the effect is found, so the tests
        // start close to the beginning of the water's life.
        for (int f = 0; f < 120 && !water; ++f) {
            Frames(1);
            if (auto effects = FindObjectsOfType<Effect>(); !effects.empty())
                water = effects[0]->GetGameObject();
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests can use truck
        // and water without checking them.
        ASSERT_TRUE(water) << "the truck sends out its water";
    }

    Transform* Find(GameObject* root, const std::string& name) const {
        for (Transform* t : root->GetComponentsInChildren<Transform>(true))
            if (t->GetGameObject()->GetName() == name) return t;
        return nullptr;
    }
    // Gives null both when no object has the name and when that object has no particle system, so
    // callers assert on the result first.
    ParticleSystem* System(const std::string& name) const {
        Transform* t = Find(water.Get(), name);
        return t ? t->GetComponent<ParticleSystem>() : nullptr;
    }
    /// The lowest corner of the shapes under `t`, each its box's corners in world space.
    static glm::vec3 Low(const Transform* t) {
        // Starts far above real coordinates so that the first corner replaces it; with no
        // renderers under t it is returned as it is.
        glm::vec3 low(1e9f);
        for (const MeshRenderer* m : t->GetGameObject()->GetComponentsInChildren<MeshRenderer>())
            for (int c = 0; c < 8; ++c) {
                // Each bit of c picks the side on one axis: c = 5 gives (0.5, -0.5, 0.5).
                const glm::vec3 corner(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f);
                // The minimum is taken per axis, so the result's x and y may come from different
                // corners or shapes. Callers read one axis only.
                low = glm::min(low,
                               glm::vec3(m->GetTransform()->LocalToWorld() * glm::vec4(corner * m->size, 1)));
            }
        return low;
    }
    /// Where a particle of a system started, in world space (the truck stands still).
    static glm::vec3 StartInWorld(const ParticleSystem& s, const Particle& p) {
        if (s.simulationSpace == ParticleSpace::World) return p.startPosition;
        // The system's rotation and position are applied, but no scale.
        return s.GetTransform()->Position() + s.GetTransform()->Rotation() * p.startPosition;
    }

    GameObject* truck = nullptr;
    // Turns false once the object is destroyed, which the last test relies on; a plain pointer
    // could not show that.
    Ref<GameObject> water;
};

TEST_F(Water, TheJetLeavesTheNozzleTipAlongTheCannonsAim) {
    ParticleSystem* jet = System("Jet");
    ASSERT_NE(jet, nullptr);
    Frames(3);
    ASSERT_GT(jet->ParticleCount(), 0);
    const glm::vec3 nozzle = Find(truck, "Nozzle")->Position();
    // The barrel: the cannon's longest shape, along its own length.
    const MeshRenderer* barrel = nullptr;
    for (const MeshRenderer* m :
         Find(truck, "Cannon")->GetGameObject()->GetComponentsInChildren<MeshRenderer>())
        if (!barrel || m->size.y > barrel->size.y) barrel = m;
    ASSERT_NE(barrel, nullptr);
    // The barrel was picked by its size along y, so its up axis is the direction it points in.
    const glm::vec3 aim = barrel->GetTransform()->Up();
    for (const Particle& p : jet->Particles()) {
        const glm::vec3 start = StartInWorld(*jet, p);
        EXPECT_LT(glm::distance(start, nozzle), 0.1f) << "from the nozzle's mouth";
        // Turned into world space and brought to length 1, so that the dot product with the aim is
        // the cosine of the angle between them; 4 degrees allows down to about 0.9976.
        const glm::vec3 launch = glm::normalize(jet->GetTransform()->Rotation() * p.startVelocity);
        EXPECT_GT(glm::dot(launch, aim), std::cos(glm::radians(4.0f))) << "along the barrel, a little spread";
    }
    EXPECT_EQ(jet->renderMode, ParticleRenderMode::Stretched) << "streaks, not dots";
}

TEST_F(Water, TheSplashIsWhereTheStreamLandsAtTheWheelsFoot) {
    ParticleSystem* jet = System("Jet");
    ParticleSystem* splash = System("Splash");
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(splash, nullptr);
    Frames(60); // running steadily
    ASSERT_GT(jet->ParticleCount(), 40) << "a dense stream";
    ASSERT_GT(splash->ParticleCount(), 0);

    // Where the stream ends: its oldest particles.
    float oldest = 0;
    for (const Particle& p : jet->Particles()) oldest = std::max(oldest, p.age);
    // Takes all drops within 0.05 s of the oldest, about three frames' worth. The oldest itself
    // always qualifies, so the list cannot be empty once the stream has particles.
    std::vector<glm::vec3> ends;
    for (const Particle& p : jet->Particles())
        if (p.age > oldest - 0.05f) ends.push_back(p.position);
    // The ground: the front wheels' foot; the front: the body's.
    const float ground = Low(Find(truck, "Frontwheels")).y;
    // The truck faces -x, so its front is the lowest x and a point ahead of it has a smaller one.
    const float front = Low(Find(truck, "Base")).x;

    for (const Particle& q : splash->Particles()) {
        const glm::vec3 start = StartInWorld(*splash, q);
        float nearest = 1e9f;
        for (const glm::vec3& e : ends) nearest = std::min(nearest, glm::distance(start, e));
        EXPECT_LT(nearest, 0.15f) << "a splash drop starts where the stream ends";
        EXPECT_NEAR(start.y, ground, 0.2f) << "on the ground line";
        EXPECT_LT(start.x, front) << "ahead of the truck";
        EXPECT_GT((splash->GetTransform()->Rotation() * q.startVelocity).y, 0) << "thrown up off the ground";
    }
}

TEST_F(Water, TheWaterRunsOutBeforeItsObjectGoes) {
    ParticleSystem* jet = System("Jet");
    ASSERT_NE(jet, nullptr);
    Frames(2 * 60);
    EXPECT_TRUE(jet->IsEmitting()) << "still running two seconds in";
    EXPECT_GT(System("Splash")->ParticleCount(), 0) << "and still splashing";
    // Brings the count to 120 + 176 = 296 frames, four short of five seconds. The object must
    // still exist then with all its systems empty, which shows that the drops died of age and not
    // with the object.
    Frames(3 * 60 - 4); // just before the effect's five seconds
    ASSERT_TRUE(water);
    for (ParticleSystem* s : water->GetComponentsInChildren<ParticleSystem>())
        EXPECT_EQ(s->ParticleCount(), 0) << s->GetGameObject()->GetName() << ": cut off, not run out";
    // Frame 302 is just past the five seconds, and by then the object is gone.
    Frames(6);
    EXPECT_FALSE(water);
}

} // namespace
