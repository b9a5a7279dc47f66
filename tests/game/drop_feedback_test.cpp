/*
 * Plays drops through the touch layer and watches what the player sees and hears of them. An
 * accepted piece glides to its slot, and only on landing come the "snap" burst, the onLand event
 * and a punch of the piece's scale; a refused one gives a "puff" at once and its card picture pops
 * back. Effects are found by name among the live particle systems and remove themselves, so the
 * tests step frame by frame and let an effect run out before expecting none.
 */
#include "game_loop_fixture.h"

#include "game/play/drop_feedback.h"
#include "game/play/input_controller.h"
#include "platform/fx/particle_system.h"

#include <algorithm>
#include <vector>

using namespace engine;

namespace looptest {
namespace {

// Returns the first particle system whose name begins with the given text, or null when there is
// none; rfind with position 0 tests only the start of the name.
ParticleSystem* Effect(const char* name) {
    for (ParticleSystem* p : FindObjectsOfType<ParticleSystem>())
        if (p->GetGameObject()->GetName().rfind(name, 0) == 0) return p; // a clone's name has a suffix
    return nullptr;
}

// Drops the depth, so positions can be compared in the plane of the screen alone.
glm::vec2 WorldXY(glm::vec2 screen) {
    return glm::vec2(Camera::Main()->ScreenToWorldPoint(glm::vec3(screen, 0)));
}

DropFeedback* Feedback() { return FindObjectOfType<DropFeedback>(); }

// Both piece shapes: one glides whole, the other sends only its visible part. The landing's
// event (the scene's click) comes once, in the frame the burst appears, with the piece home.
TEST_F(GameLoop, ASnapBurstsAtItsSlotAsThePieceLandsAndPunchesItsScale) {
    Boot();
    Frames(20);
    // Both drops happen in the same level, so the second relies on the first one's burst having
    // gone by the end of its round.
    for (ObjectType type : {ObjectType::Insert1, ObjectType::Insert2}) {
        SCOPED_TRACE(static_cast<int>(type));
        const glm::vec2 slot = SlotScreen(type);
        Drag(CardOfType(type), slot);
        // Taken before any further frame runs, while the piece is still gliding; its piece
        // reference is tested again later before use.
        const InputController::DropInfo drop = controller()->inputController->LastDrop();
        ASSERT_TRUE(drop.piece);
        EXPECT_EQ(Effect("snap"), nullptr) << "no burst while the piece still glides over it";
        std::vector<bool> landings; // each landing: whether the piece was under its model by then
        // The lambda refers to locals of this round, so it has to be removed before the round
        // ends; otherwise the second landing would call it with dead references.
        const int listener = Feedback()->onLand.AddListener(
            [&] { landings.push_back(drop.piece && drop.piece->Parent() != nullptr); });

        float most = 0;
        ParticleSystem* burst = nullptr;
        for (int f = 0; f < 40; ++f) {
            Frames(1);
            if (!burst) {
                burst = Effect("snap");
                // Checked up to and including the frame in which the burst is first seen: no
                // landing before it, one in that very frame. The comparison after the loop catches
                // a second landing later on.
                EXPECT_EQ(landings.size(), burst ? 1u : 0u)
                    << "the landing comes with the burst, at frame " << f;
            }
            if (drop.piece) most = std::max(most, drop.piece->LocalScale().x);
        }
        Feedback()->onLand.RemoveListener(listener);
        ASSERT_NE(burst, nullptr) << "a burst once the piece landed";
        EXPECT_EQ(landings, std::vector<bool>{true}) << "one landing, once the glide has ended";
        EXPECT_EQ(Effect("puff"), nullptr);
        ASSERT_TRUE(drop.piece);
        // The scale is sampled once a frame, so the highest sample may fall a little short of the
        // true peak.
        EXPECT_NEAR(most, 1.15f, 0.02f) << "the punch reaches its height";
        EXPECT_FLOAT_EQ(drop.piece->LocalScale().x, 1.0f) << "and settles back to the piece's own scale";
        Frames(30);
        EXPECT_EQ(Effect("snap"), nullptr) << "the burst removes itself";
    }
}

TEST_F(GameLoop, TheBurstPlaysAtTheSlotOnTheCamerasSide) {
    Boot();
    Frames(20);
    const glm::vec2 slot = SlotScreen(ObjectType::Insert1);
    Drag(CardOfType(ObjectType::Insert1), slot);
    const glm::vec3 at = controller()->inputController->LastDrop().position;
    ParticleSystem* burst = nullptr;
    // Stops at the first frame that has the burst, so it is examined while it is fresh.
    for (int f = 0; f < 20 && !burst; ++f) {
        Frames(1);
        burst = Effect("snap");
    }
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_GT(burst->ParticleCount(), 0);
    const glm::vec3 p = burst->GetTransform()->Position();
    EXPECT_NEAR(glm::length(glm::vec2(p) - WorldXY(slot)), 0, 0.05f);
    EXPECT_NEAR(glm::length(glm::vec2(p) - glm::vec2(at)), 0, 0.05f);
    EXPECT_LT(p.z, at.z) << "nearer the camera than the slot";
}

TEST_F(GameLoop, ARefusalPuffsWhereThePieceVanishedAndTheCardPicturePopsBack) {
    Boot();
    Frames(20);
    ItemInfoUI* card = CardOfType(ObjectType::Insert1);
    const glm::vec2 empty(540, 1500);
    // No frame is run between this drag and the search for the puff: a refusal has no glide to
    // wait for.
    Drag(card, empty);
    ParticleSystem* puff = Effect("puff");
    ASSERT_NE(puff, nullptr) << "the puff comes at the lift";
    EXPECT_EQ(Effect("snap"), nullptr);
    EXPECT_NEAR(glm::length(glm::vec2(puff->GetTransform()->Position()) - WorldXY(empty)), 0, 0.05f);

    // The picture came back at the lift, small, and grows past its size before settling.
    Transform* pic = card->img->GetTransform();
    ASSERT_TRUE(card->img->IsEnabled());
    // Sampled before the first frame, so the small starting size counts towards the least.
    float least = pic->LocalScale().x, most = least;
    for (int f = 0; f < 30; ++f) {
        Frames(1);
        least = std::min(least, pic->LocalScale().x);
        most = std::max(most, pic->LocalScale().x);
    }
    EXPECT_LT(least, 0.75f);
    EXPECT_GT(most, 1.0f) << "a slight overshoot";
    EXPECT_LT(most, 1.15f);
    // Exact where the peak is only bounded: the animation must end on the original scale, or
    // repeated refusals could leave the picture at a slightly different size.
    EXPECT_FLOAT_EQ(pic->LocalScale().x, 1.0f);
    Frames(20);
    EXPECT_EQ(Effect("puff"), nullptr) << "the puff removes itself";
}

// A level torn down while the piece glides takes the piece along, and no burst nor click comes
// over the next level.
TEST_F(GameLoop, ALevelGoneDuringTheGlideSpawnsNoBurst) {
    for (ObjectType type : {ObjectType::Insert1, ObjectType::Insert2}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The round before moved on to the next level, so each piece shape starts again in a new
        // world.
        world.reset();
        world = std::make_unique<World>();
        Boot(2);
        Frames(20);
        Drag(CardOfType(type), SlotScreen(type));
        int landings = 0;
        Feedback()->onLand.AddListener([&] { ++landings; });
        // Called with no frame in between, so the piece is still on its way when its level goes.
        controller()->NextLevel();
        for (int f = 0; f < 40; ++f) {
            Frames(1);
            // Looked for in every frame, since a burst removes itself and a single check at the
            // end could miss it.
            EXPECT_EQ(Effect("snap"), nullptr);
        }
        EXPECT_EQ(landings, 0) << "no click for a piece that never landed";
    }
}

} // namespace
} // namespace looptest
