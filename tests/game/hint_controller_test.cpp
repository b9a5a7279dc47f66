// The first-run guide and the idle hint, on the real main scene and its levels, driven through
// the touch layer as a player would.

#include "game/play/input_controller.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/ui/hint_controller.h"
#include "game_loop_fixture.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png.h"
#include "platform/time/screen.h"
#include "platform/ui/mute_button.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"

#include <filesystem>
#include <string>

using namespace engine;

namespace {

class Hint : public looptest::GameLoop {
protected:
    /// The real main scene at this level number, its strip filled and at rest.
    void BootReal(int levelNumber) {
        BootShipped(levelNumber);
        hint = world->FindObjectOfType<HintController>();
        ASSERT_NE(hint, nullptr);
    }

    /// Steps until a hint shows, at most `frames`; the frames it took, or -1.
    int UntilShown(int frames) {
        for (int f = 1; f <= frames; ++f) {
            Frames(1);
            if (hint->IsShowing()) return f;
        }
        return -1;
    }

    ItemObjectInfo* Slot(ObjectType type) const {
        for (ItemObjectInfo* s : level()->item->GetComponentsInChildren<ItemObjectInfo>())
            if (s->type == type) return s;
        return nullptr;
    }
    glm::vec2 SlotPoint(ObjectType type) const {
        return glm::vec2(Camera::Main()->WorldToScreenPoint(Slot(type)->GetTransform()->Position()));
    }
    static Rect CardRect(const RectTransform* rt) {
        const auto c = rt->GetWorldCorners();
        return Rect::MinMax(glm::vec2(c[0]), glm::vec2(c[2]));
    }
    static Rect CardRect(const ItemInfoUI* card) {
        return CardRect(card->GetGameObject()->GetComponent<RectTransform>());
    }
    /// The mask's hole on the screen, as its mesh is built.
    Rect Hole() const {
        const Transform* t = hint->Mask()->GetTransform();
        return Rect::MinMax(glm::vec2(t->TransformPoint(glm::vec3(hint->Mask()->TargetMin(), 0))),
                            glm::vec2(t->TransformPoint(glm::vec3(hint->Mask()->TargetMax(), 0))));
    }
    bool MaskShown() const { return hint->Mask()->GetGameObject()->ActiveInHierarchy(); }
    bool HandShown() const { return hint->Hand()->handTrans->GetGameObject()->ActiveSelf(); }
    bool GhostShown() const { return hint->ghost->ActiveSelf(); }
    bool Holding() const { return controller()->inputController->item.Get() != nullptr; }
    void Tap(glm::vec2 at) {
        Press(at);
        Lift(at);
    }

    /// What the hint shows, as the trace reports it: the card's place, the slot's type, guide.
    struct Shown {
        int card;
        ObjectType slot;
        bool guide;
    };
    Shown Showing() const { return {hint->ShownCard()->Id, hint->ShownSlot()->type, hint->IsGuide()}; }

    HintController* hint = nullptr;
};

TEST_F(Hint, OnTheFirstLevelTheGuideLightsTheFirstCardUntilACardIsPressed) {
    BootReal(0);
    ASSERT_GT(UntilShown(60), 0) << "the guide shows about half a second after the strip rests";
    const Shown shown = Showing();
    EXPECT_TRUE(shown.guide);
    EXPECT_EQ(shown.card, 0);
    EXPECT_EQ(shown.slot, ObjectType::Insert1);
    Frames(5);
    const std::vector<ItemInfoUI*> cards = Cards();
    EXPECT_TRUE(MaskShown());
    const Rect hole = Hole(), first = CardRect(cards[0]);
    EXPECT_TRUE(hole.Contains(first.Min()) && hole.Contains(first.Max()))
        << "the hole is around the first card";
    EXPECT_FALSE(hole.Contains(CardRect(cards[1]).Center()));
    EXPECT_TRUE(HandShown()) << "the hand, though the capture overlay is off";
    EXPECT_FALSE(HandController::isShowHand);
    EXPECT_TRUE(Touch::Get().Fingers().empty()) << "and no touch of its own";

    // A touch on the sky or the speaker button does not end it, and the speaker still works.
    Tap({540, 1500});
    EXPECT_TRUE(hint->IsGuide());
    const MuteButton* speaker = world->FindObjectOfType<MuteButton>();
    ASSERT_NE(speaker, nullptr);
    const bool muted = Audio::Get().Muted();
    const glm::vec2 button = CardRect(speaker->GetGameObject()->GetComponent<RectTransform>()).Center();
    Tap(button);
    EXPECT_NE(Audio::Get().Muted(), muted) << "the speaker button takes its press under the mask";
    Tap(button);
    EXPECT_TRUE(hint->IsGuide());

    // A card's press goes through, whichever it is, and the guide is gone with it.
    Press(ScreenOf(cards[1]));
    EXPECT_TRUE(Holding());
    EXPECT_FALSE(hint->IsShowing());
    EXPECT_FALSE(MaskShown());
    EXPECT_FALSE(HandShown());
    EXPECT_FALSE(GhostShown());
}

TEST_F(Hint, WhileTheHandCarriesTheGhostTheHoleIsOverTheSlotAndTheCardStillPresses) {
    BootReal(0);
    ASSERT_GT(UntilShown(60), 0);
    Frames(static_cast<int>(hint->pressTime * 60) + 15); // into the carry
    ASSERT_TRUE(GhostShown());
    EXPECT_FALSE(hint->ghost->GetComponentsInChildren<MeshRenderer>().empty()) << "the piece's shapes";
    EXPECT_TRUE(hint->ghost->GetComponentsInChildren<Collider>(true).empty()) << "and nothing that collides";
    EXPECT_TRUE(hint->ghost->GetComponentsInChildren<ItemDrag>(true).empty());
    ItemInfoUI* first = Cards()[0];
    const glm::vec2 ghost(Camera::Main()->WorldToScreenPoint(hint->ghost->GetTransform()->Position()));
    EXPECT_GT(ghost.y, ScreenOf(first).y + 10) << "on its way up from the card";
    EXPECT_LT(ghost.y, SlotPoint(ObjectType::Insert1).y);

    const Rect hole = Hole();
    const Rect slot = HintController::SlotScreenRect(*Slot(ObjectType::Insert1), CardRect(first).width);
    EXPECT_TRUE(hole.Contains(slot.Min()) && hole.Contains(slot.Max())) << "the hole is around the slot";
    EXPECT_FALSE(hole.Contains(ScreenOf(first)));
    Press(ScreenOf(first));
    EXPECT_TRUE(Holding()) << "the card takes the press though the light is elsewhere";
    EXPECT_FALSE(hint->IsShowing());
}

TEST_F(Hint, AfterTheFirstSuccessOnlyTheIdleHintComesAndATouchEndsIt) {
    BootReal(0);
    ASSERT_GT(UntilShown(60), 0);
    Drag(Cards()[0], SlotPoint(ObjectType::Insert1));
    Frames(20);
    ASSERT_FALSE(reports.empty());
    ASSERT_TRUE(reports.back().success);

    // Six seconds without a touch, counted from when the game waits again.
    const int idle = UntilShown(8 * 60);
    ASSERT_GT(idle, 0);
    EXPECT_NEAR(idle, 6 * 60, 30);
    const Shown shown = Showing();
    EXPECT_FALSE(shown.guide);
    EXPECT_EQ(shown.card, 0) << "the first card left";
    EXPECT_EQ(shown.slot, ObjectType::Insert2);
    Frames(60);
    EXPECT_FALSE(MaskShown()) << "a hint has no mask";
    EXPECT_TRUE(HandShown());

    // A touch anywhere ends it; it comes back after the idle time again.
    Tap({540, 1700});
    EXPECT_FALSE(hint->IsShowing());
    EXPECT_FALSE(HandShown());
    EXPECT_NEAR(UntilShown(8 * 60), 6 * 60, 30);
    EXPECT_FALSE(hint->IsGuide());
}

TEST_F(Hint, AMissedDropBringsTheGuideBackAfterTheIdleTime) {
    BootReal(0);
    ASSERT_GT(UntilShown(60), 0);
    Drag(Cards()[0], {540, 1800}); // over the empty sky
    Frames(20);
    ASSERT_FALSE(reports.back().success);
    EXPECT_FALSE(hint->IsShowing());
    EXPECT_NEAR(UntilShown(8 * 60), 6 * 60, 30) << "not half a second: the player has seen it";
    EXPECT_TRUE(hint->IsGuide());
}

TEST_F(Hint, NothingShowsWhileAFingerIsHeldTheWinPlaysOrThePanelShows) {
    BootReal(1);
    // A finger resting on the screen is a touch all along.
    Press({540, 1700});
    EXPECT_EQ(UntilShown(8 * 60), -1);
    Lift({540, 1700});

    for (ObjectType type :
         {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3, ObjectType::Insert4}) {
        Frames(20);
        Drag(CardOfType(type), SlotPoint(type));
        Frames(16);
    }
    ASSERT_EQ(level()->CountMatch, LevelController::MATCHES_TO_WIN);
    EXPECT_EQ(UntilShown(10 * 60), -1); // the win, then its panel left waiting
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(UIMainManager::Instance()->gameOverPanel->IsVisible());
}

TEST_F(Hint, WithReducedMotionTheHandCarriesAtItsSlowerPace) {
    // Frames the ghost is carried (the carry and the drop's stay), with and without.
    const auto carried = [this] {
        BootReal(1);
        EXPECT_GT(UntilShown(8 * 60), 0);
        while (!GhostShown()) Frames(1);
        int frames = 0;
        for (; GhostShown(); ++frames) Frames(1);
        return frames - static_cast<int>(hint->dropTime * 60);
    };
    const int normal = carried();
    world.reset();
    world = std::make_unique<World>();
    testkit::ReducedMotionOn reduced;
    const int slow = carried();
    EXPECT_NEAR(static_cast<float>(slow), static_cast<float>(normal) / HintController::REDUCED_MOTION_PACE,
                3.0f);
}

TEST_F(Hint, ASceneMissingWhatTheHintNeedsIsRefusedAtLoad) {
    UseTempAssets();
    std::string error;
    std::filesystem::create_directories(TempDir() + "/sprites");
    ASSERT_TRUE(engine::WritePng(TempDir() + "/sprites/hand.png", 1, 1, {0, 0, 0, 255}, error)) << error;
    // A hand with all it needs, so that what is refused is the hint's.
    const std::string objects = R"(
        { "id": "canvas", "name": "Canvas", "components": [ { "type": "Canvas" } ] },
        { "id": "mask", "name": "Mask", "parent": "canvas", "components": [ { "type": "RectTransform" },
            { "type": "GuideMask", "_targetArea": { "ref": "hole" } } ] },
        { "id": "hole", "name": "Hole", "parent": "canvas", "components": [ { "type": "RectTransform" } ] },
        { "id": "hand", "name": "Hand", "parent": "canvas", "components": [ { "type": "RectTransform" },
            { "type": "Image" }, { "type": "Shadow" }, { "type": "ParticleSystem" },
            { "type": "HandController", "clickEff": { "ref": "hand" }, "handTrans": { "ref": "hand" },
              "handImg": { "ref": "hand" }, "handShadow": { "ref": "hand" },
              "fingerUpSprites": [ { "asset": "sprites/hand.png" } ],
              "fingerDownSprites": [ { "asset": "sprites/hand.png" } ] } ] },
        { "id": "over", "name": "Over", "components": [ { "type": "DrawOver" } ] },
        { "id": "plain", "name": "Plain", "parent": "over" },)";
    struct Row {
        const char* fields;
        const char* error;
    };
    const Row rows[] = {
        {R"("holeRect": {"ref": "hole"}, "hand": {"ref": "hand"}, "ghost": {"ref": "over"})",
         "/components/0/mask: must name an object of this file with a GuideMask"},
        // An object, but not the mask.
        {R"("mask": {"ref": "hole"}, "holeRect": {"ref": "hole"}, "hand": {"ref": "hand"}, "ghost": {"ref": "over"})",
         "/components/0/mask: must name an object of this file with a GuideMask"},
        {R"("mask": {"ref": "mask"}, "holeRect": {"ref": "hole"}, "ghost": {"ref": "over"})",
         "/components/0/hand: must name an object of this file with a HandController"},
        // Under another object, or without a DrawOver, the ghost would be drawn under the cards.
        {R"("mask": {"ref": "mask"}, "holeRect": {"ref": "hole"}, "hand": {"ref": "hand"}, "ghost": {"ref": "plain"})",
         "/components/0/ghost: must name a root object of this file with a DrawOver"},
        {R"("mask": {"ref": "mask"}, "holeRect": {"ref": "hole"}, "hand": {"ref": "hand"}, "ghost": {"ref": "over"}, "idleTime": 0)",
         "idleTime"},
    };
    for (const Row& row : rows) {
        WriteFile("scenes/hint.json",
                  std::string(R"({ "objects": [)") + objects +
                      R"( { "id": "hint", "name": "Hint", "components": [ { "type": "HintController", )" +
                      row.fields + " } ] } ] }");
        EXPECT_FALSE(world->LoadScene("scenes/hint.json")) << row.fields;
        EXPECT_NE(world->LastLoadError().find(row.error), std::string::npos) << world->LastLoadError();
    }
}

} // namespace
