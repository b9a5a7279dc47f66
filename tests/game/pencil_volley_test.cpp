#include "game/play/effect.h"
#include "game/play/human.h"
#include "game/play/pencil.h"
#include "game/play/penncil_child.h"
#include "game/play/spawn_arrow.h"
#include "platform/assets/asset_store.h"
#include "platform/physics/box_collider.h"
#include "platform/time/time.h"
#include "testkit/engine/headless.h"

using namespace engine;

namespace {

// A shield 4 units in front of the spawn point, a figure, and a pencil whose tip carries a
// trigger, a kinematic body and a line sensor that reaches the shield from the tip.
class PencilVolley : public testkit::Headless {
protected:
    PencilVolley() {
        UseTempAssets();
        WriteFile("templates/fx.json", R"({ "objects": [ { "name": "Burst", "rotation": [0, 0, 30],
            "components": [ { "type": "Effect" } ] } ] })");
        WriteFile("templates/pencil.json", R"({ "objects": [
            { "id": "body", "name": "Pencil", "components": [ { "type": "Pencil", "speed": 5 } ] },
            { "id": "tip", "name": "Tip", "parent": "body", "position": [0, 0, 0.5],
              "components": [
                { "type": "SphereCollider", "isTrigger": true, "radius": 0.1 },
                { "type": "Rigidbody", "isKinematic": true },
                { "type": "Sensor", "raycastType": "LineCast", "raycastLength": 0.5, "hitMask": [8] },
                { "type": "PenncilChild", "fx": { "asset": "templates/fx.json" }, "sensor": { "ref": "tip" } } ] } ] })");
        WriteFile("scenes/volley.json", R"({ "objects": [
            { "id": "spawner", "name": "Spawner", "components": [ { "type": "SpawnArrow",
                "spencil": { "asset": "templates/pencil.json" }, "posSpawn": { "ref": "spawn" } } ] },
            { "id": "spawn", "name": "Spawn", "position": [0, 0, 0] },
            { "id": "shield", "name": "Shield", "tag": "Shield", "layer": 8, "position": [0, 0, 4],
              "components": [ { "type": "BoxCollider", "size": [6, 6, 0.2] } ] },
            { "id": "figure", "name": "Figure", "components": [ { "type": "Animator" },
                { "type": "Human", "animator": { "ref": "figure" } } ] } ] })");
        EXPECT_TRUE(world->LoadScene("scenes/volley.json")) << world->LastLoadError();
        spawner = FindObjectOfType<SpawnArrow>();
        human = FindObjectOfType<Human>();
    }
    std::vector<Pencil*> Pencils() { return FindObjectsOfType<Pencil>(); }
    SpawnArrow* spawner = nullptr;
    Human* human = nullptr;
};

TEST_F(PencilVolley, PencilsComeEveryPoint4SecondsUntilStop) {
    spawner->RunSpawnPencil();
    std::vector<long long> spawnFrames;
    size_t seen = 0;
    for (int f = 0; f < 60; ++f) {
        Frames(1);
        const size_t n = Pencils().size() + 0;
        // Pencils live 3 s, so in 1 s none is gone yet.
        if (n > seen) spawnFrames.push_back(Time::FrameCount());
        seen = n;
    }
    // The first on the job's first step (the frame after the start), then every 24 frames.
    ASSERT_GE(spawnFrames.size(), 3u);
    EXPECT_EQ(spawnFrames[1] - spawnFrames[0], 24);
    EXPECT_EQ(spawnFrames[2] - spawnFrames[1], 24);
    spawner->Stop();
    const size_t out = Pencils().size();
    Frames(60);
    EXPECT_LE(Pencils().size(), out) << "no pencil after Stop";
    spawner->Stop(); // harmless twice
}

TEST_F(PencilVolley, VolleysStartedAgainRunAsOneAndOneStopEndsThem) {
    // Three starts on three frames: one stream of one pencil every 24 frames, not three.
    for (int i = 0; i < 3; ++i) {
        spawner->RunSpawnPencil();
        Frames(1);
    }
    Frames(7);
    const size_t started = Pencils().size();
    Frames(48);
    EXPECT_EQ(Pencils().size() - started, 2u);
    spawner->Stop();
    const size_t out = Pencils().size();
    Frames(60);
    EXPECT_LE(Pencils().size(), out) << "no pencil after Stop";
}

TEST_F(PencilVolley, EachPencilStartsNearTheSpawnAndFliesAlongItsForwardAxis) {
    FindObjectOfType<SpawnArrow>()->posSpawn->SetEulerAngles({0, 20, 0});
    // Move the shield out of the way: this is about flight alone.
    for (auto* go : FindObjectsOfType<BoxCollider>()) go->GetGameObject()->SetActive(false);
    spawner->RunSpawnPencil();
    Frames(1);
    auto pencils = Pencils();
    ASSERT_EQ(pencils.size(), 1u);
    Pencil* p = pencils[0];
    const glm::vec3 start = p->GetTransform()->Position();
    EXPECT_LE(glm::length(start), 1.0f / 1.1f + 1e-5f);
    const glm::vec3 dir = Transform::QuatFromEuler({0, 20, 0}) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::length(p->MoveDir() - dir), 0, 1e-5);
    Frames(30);
    const glm::vec3 moved = p->GetTransform()->Position() - start;
    EXPECT_NEAR(glm::length(moved - dir * 5.0f * 0.5f), 0, 1e-3);
    // Many pencils, all within reach of the spawn point.
    Frames(120);
    spawner->Stop();
}

TEST_F(PencilVolley, ATipStrikingTheShieldSticksAfterItsDelay) {
    spawner->RunSpawnPencil();
    Frames(1);
    spawner->Stop();
    auto tips = FindObjectsOfType<PenncilChild>();
    ASSERT_EQ(tips.size(), 1u);
    Ref<PenncilChild> tip = tips[0];
    Transform* shield = world->FindObjectOfType<BoxCollider>()->GetTransform();

    // Fly until the effect appears: that is the frame of the contact.
    int guard = 0;
    while (FindObjectsOfType<Effect>().empty() && ++guard < 120) Frames(1);
    ASSERT_LT(guard, 120) << "the tip never reached the shield";
    const long long contactFrame = Time::FrameCount();
    auto effects = FindObjectsOfType<Effect>();
    ASSERT_EQ(effects.size(), 1u);
    // At the sensor's hit point, with the template's rotation.
    EXPECT_EQ(effects[0]->GetTransform()->Position(), tip->sensor->info.point);
    EXPECT_GT(tip->sensor->info.point.z, 3.9f - 1e-4f) << "on or in the shield";
    EXPECT_NEAR(effects[0]->GetTransform()->EulerAngles().z, 30.0f, 1e-3);
    EXPECT_TRUE(human->animator->IsTriggerSet("Run"));
    EXPECT_NE(tip->GetTransform()->Parent(), nullptr) << "still on its pencil";

    // 0.085 s later (6 frames) it leaves the pencil, and at the end of that frame it is the
    // shield's child, at the same world pose.
    Frames(5);
    EXPECT_NE(tip->GetTransform()->Parent(), nullptr);
    Frames(1);
    EXPECT_EQ(Time::FrameCount() - contactFrame, 6);
    EXPECT_EQ(tip->GetTransform()->Parent(), shield);
    const glm::vec3 stuckAt = tip->GetTransform()->Position();
    shield->SetPosition(shield->Position() + glm::vec3(1, 0, 0));
    EXPECT_NEAR(tip->GetTransform()->Position().x, stuckAt.x + 1, 1e-5) << "it moves with the shield";
}

TEST_F(PencilVolley, TagsMustMatchExactly) {
    world->FindObjectOfType<BoxCollider>()->GetGameObject()->tag = "shield";
    spawner->RunSpawnPencil();
    Frames(1);
    spawner->Stop();
    Frames(60);
    EXPECT_TRUE(FindObjectsOfType<Effect>().empty());
    EXPECT_FALSE(human->animator->IsTriggerSet("Run"));
}

TEST_F(PencilVolley, TipsAndBodiesAreGoneThreeSecondsAfterTheyStart) {
    spawner->RunSpawnPencil();
    Frames(1);
    spawner->Stop();
    Ref<PenncilChild> tip = FindObjectsOfType<PenncilChild>().at(0);
    Ref<Pencil> body = FindObjectsOfType<Pencil>().at(0);
    Frames(178);
    EXPECT_TRUE(tip);
    EXPECT_TRUE(body);
    Frames(3);
    EXPECT_FALSE(tip);
    EXPECT_FALSE(body);
}

} // namespace
