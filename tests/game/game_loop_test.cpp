#include "game_loop_fixture.h"

#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/play/pencil.h"
#include "platform/time/screen.h"
#include "platform/time/time.h"
#include "platform/ui/rect_transform.h"

using namespace engine;

namespace looptest {
namespace {

int Pieces() { return static_cast<int>(FindObjectsOfType<ItemDrag>().size()); }

glm::vec2 ScreenCenter(const char* name) {
    for (auto* rt : FindObjectsOfType<RectTransform>())
        if (rt->GetGameObject()->GetName() == name) {
            auto c = rt->GetWorldCorners();
            return glm::vec2((c[0] + c[2]) / 2.0f);
        }
    return {-1, -1};
}

TEST_F(GameLoop, FourCorrectDropsWinAndContinueLoadsTheNextLevel) {
    Boot(2);
    Ref<GameObject> oldModel = level()->item.Get();
    WinLevel();
    ASSERT_EQ(reports.size(), 4u);
    for (auto& r : reports) EXPECT_TRUE(r.success);
    EXPECT_EQ(level()->CountMatch, 4);
    // Index 0: no "Run", the finish event 0.3 s after the win starts (the frame after the
    // fourth report), and the volley starts when the model's drop ends.
    Frames(40);
    ASSERT_EQ(finishes, 1);
    EXPECT_FALSE(level()->itemController->animator->IsTriggerSet("Run"));
    EXPECT_FALSE(FindObjectsOfType<Pencil>().empty()) << "the pencil volley runs after index 0";
    GameOverPanel* panel = UIMainManager::Instance()->gameOverPanel.Get();
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_TRUE(panel->IsWin());
    EXPECT_TRUE(panel->winGo->ActiveSelf());
    EXPECT_FALSE(panel->loseGo->ActiveSelf());

    // The last card stays, matched: picture hidden, press area off.
    ASSERT_EQ(Cards().size(), 1u);
    EXPECT_FALSE(Cards()[0]->img->IsEnabled());
    EXPECT_FALSE(Cards()[0]->itemRaycast->raycastTarget);

    // Continue: the next level loads, the old model and cards are gone, the volley stops.
    Frames(30); // the panel's in-animation
    const glm::vec2 button = ScreenCenter("Continue");
    Press(button);
    Lift(button);
    EXPECT_EQ(GameManager::Instance()->PlayerProfile->GameLevel, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("g_l", -1), 1) << "saved as it changed";
    Frames(6);
    EXPECT_FALSE(oldModel);
    EXPECT_EQ(level()->CountMatch, 0);
    EXPECT_FALSE(level()->phaoHoa->ActiveSelf());
    ASSERT_EQ(Cards().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Cards()[static_cast<size_t>(i)]->Id, i);
        EXPECT_EQ(Cards()[static_cast<size_t>(i)]->objectType, static_cast<ObjectType>(i + 1));
    }
    const size_t pencils = FindObjectsOfType<Pencil>().size();
    Frames(60);
    EXPECT_LE(FindObjectsOfType<Pencil>().size(), pencils) << "no pencil after the level reset";

    // Index 1: "Run" and a finish 1.3 s after the win starts.
    reports.clear();
    WinLevel();
    ASSERT_EQ(reports.size(), 4u);
    const long long lastReport = reports.back().frame;
    while (finishes < 2 && Time::FrameCount() < lastReport + 200) Frames(1);
    ASSERT_EQ(finishes, 2);
    // The fixture's animator has no controller, so the trigger stays set for the test to see.
    EXPECT_TRUE(level()->itemController->animator->IsTriggerSet("Run"));
    EXPECT_TRUE(level()->itemController->GetGameObject()->ActiveSelf());
    const long long took = Time::FrameCount() - lastReport;
    EXPECT_GE(took, 78);
    EXPECT_LE(took, 81);
}

TEST_F(GameLoop, AWrongSlotOrEmptySpaceFailsCleanly) {
    Boot();
    Frames(20);
    struct Row {
        ObjectType card;
        bool overSlot; // over another type's slot, else over empty space
    };
    for (Row row : {Row{ObjectType::Insert1, true}, Row{ObjectType::Insert2, false}}) {
        reports.clear();
        ItemInfoUI* card = CardOfType(row.card);
        const int id = card->Id;
        const glm::vec2 place = ScreenOf(card);
        const glm::vec2 target = row.overSlot ? SlotScreen(ObjectType::Insert3) : glm::vec2(540, 1500);
        Drag(card, target);
        const long long lift = Time::FrameCount();
        EXPECT_EQ(Pieces(), 0) << "the piece is gone";
        EXPECT_TRUE(card->img->IsEnabled()) << "the card shows its picture again";
        Frames(20);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FALSE(reports[0].success);
        EXPECT_EQ(reports[0].type, ObjectType::None);
        EXPECT_GE(reports[0].frame - lift, 14);
        EXPECT_LE(reports[0].frame - lift, 16);
        EXPECT_EQ(CardOfType(row.card), card);
        EXPECT_EQ(card->Id, id);
        EXPECT_NEAR(glm::length(ScreenOf(card) - place), 0, 1.0f) << "back at its place";
    }
    EXPECT_EQ(level()->CountMatch, 0);
    EXPECT_EQ(Cards().size(), 4u);
}

TEST_F(GameLoop, ALiftWithNoPieceReportsAFailedDropOnly) {
    Boot();
    Press({540, 1500});
    Lift({540, 1500});
    Frames(20);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].success);
    EXPECT_EQ(reports[0].type, ObjectType::None);
    EXPECT_EQ(Cards().size(), 4u);
}

TEST_F(GameLoop, APressDuringTheSettleWindowKeepsItsOwnCardAndPiece) {
    Boot();
    // Four drops, each pressed right after the previous lift, long before its report.
    for (ObjectType type :
         {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3, ObjectType::Insert4}) {
        Frames(2);
        Drag(CardOfType(type), SlotScreen(type));
    }
    Frames(80);
    ASSERT_EQ(reports.size(), 4u);
    for (auto& r : reports) EXPECT_TRUE(r.success);
    EXPECT_EQ(finishes, 1) << "the level is still won";
}

TEST_F(GameLoop, ASecondFingerDropsTheHeldPieceBackFirst) {
    Boot();
    Frames(20);
    ItemInfoUI* first = CardOfType(ObjectType::Insert1);
    ItemInfoUI* second = CardOfType(ObjectType::Insert2);
    Press(ScreenOf(first), 0);
    EXPECT_EQ(Pieces(), 1);
    Press(ScreenOf(second), 1);
    EXPECT_EQ(Pieces(), 1) << "the first piece went back";
    EXPECT_TRUE(first->img->IsEnabled());
    EXPECT_FALSE(second->img->IsEnabled());
    // The second finger finishes its drag; the first lifts with nothing.
    for (int i = 0; i < 10; ++i) MoveTo(SlotScreen(ObjectType::Insert2), 1);
    Lift(SlotScreen(ObjectType::Insert2), 1);
    Lift(ScreenOf(first), 0);
    Frames(30);
    EXPECT_EQ(level()->CountMatch, 1);
    // Insert2 sends its visible part into the model and its root goes: nothing is left
    // floating, and the first piece is gone.
    EXPECT_EQ(Pieces(), 0);
    EXPECT_EQ(Cards().size(), 3u);
    // The level stays winnable.
    for (ObjectType type : {ObjectType::Insert1, ObjectType::Insert3, ObjectType::Insert4}) {
        Frames(20);
        Drag(CardOfType(type), SlotScreen(type));
    }
    Frames(60);
    EXPECT_EQ(finishes, 1);
}

TEST_F(GameLoop, TheKeptLastCardTakesNoPressOnceItsDropIsAccepted) {
    // Pressed again inside the settle window of its own accepted drop and dropped on its
    // (now filled) slot or on empty space.
    for (bool onSlot : {true, false}) {
        SCOPED_TRACE(onSlot);
        world.reset();
        world = std::make_unique<World>();
        reports.clear();
        finishes = 0;
        Boot();
        for (ObjectType type : {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3}) {
            Frames(20);
            Drag(CardOfType(type), SlotScreen(type));
            Frames(16);
        }
        Frames(20);
        ItemInfoUI* last = CardOfType(ObjectType::Insert4);
        Drag(last, SlotScreen(ObjectType::Insert4));
        ASSERT_EQ(Cards().size(), 1u);
        const int before = Pieces();
        Drag(last, onSlot ? SlotScreen(ObjectType::Insert4) : glm::vec2(540, 1500), 1);
        EXPECT_LE(Pieces(), before) << "no second piece";
        Frames(60);
        EXPECT_EQ(finishes, 1) << "one win";
        EXPECT_EQ(level()->CountMatch, 4);
        EXPECT_FALSE(last->img->IsEnabled()) << "its picture stays hidden through the win";
        int successes = 0;
        for (auto& r : reports) successes += r.success;
        EXPECT_EQ(successes, 4);
        EXPECT_EQ(reports.size(), 5u) << "the second lift reports a failure";
    }
}

TEST_F(GameLoop, ASecondFingerOnTheCardWhosePieceIsOutChangesNothing) {
    Boot();
    Frames(20);
    ItemInfoUI* card = CardOfType(ObjectType::Insert1);
    Press(ScreenOf(card), 0);
    ASSERT_EQ(Pieces(), 1);
    Press(ScreenOf(card), 1);
    EXPECT_EQ(Pieces(), 1);
    EXPECT_FALSE(card->img->IsEnabled()) << "the piece is still out";
    Lift(ScreenOf(card), 1);
    // The first finger still drags its piece into its slot.
    for (int i = 0; i < 10; ++i) MoveTo(SlotScreen(ObjectType::Insert1), 0);
    Lift(SlotScreen(ObjectType::Insert1), 0);
    Frames(20);
    EXPECT_EQ(level()->CountMatch, 1);
    EXPECT_EQ(Cards().size(), 3u);
}

TEST_F(GameLoop, ALevelChangeDropsWhatIsHeldAndCountsNothingOfTheOldLevel) {
    struct Row {
        const char* what;
        ObjectType type;
        bool lifted; // lifted on its slot just before the change (else still held)
    };
    for (Row r :
         {Row{"held", ObjectType::Insert1, false},
          // Accepted, gliding and not yet reported: whole piece, and visible child.
          Row{"gliding whole", ObjectType::Insert1, true}, Row{"gliding child", ObjectType::Insert2, true}}) {
        SCOPED_TRACE(r.what);
        world.reset();
        world = std::make_unique<World>();
        reports.clear();
        Boot();
        Frames(20);
        ItemInfoUI* card = CardOfType(r.type);
        Press(ScreenOf(card));
        for (int i = 0; i < 10; ++i) MoveTo(SlotScreen(r.type));
        if (r.lifted) Lift(SlotScreen(r.type));
        controller()->NextLevel(); // as continue does
        // The old strip takes no press while the next level is built.
        const int before = Pieces();
        Press(ScreenOf(Cards()[0]), 2);
        EXPECT_LE(Pieces(), before);
        Lift(ScreenOf(Cards()[0]), 2);
        Frames(6);
        // The finger still down lifts over the new model's slot.
        Lift(SlotScreen(r.type));
        Frames(30);
        EXPECT_EQ(Pieces(), 0) << "nothing floats over the next level";
        for (Transform* t : FindObjectsOfType<Transform>())
            if (t->Parent() == nullptr) {
                EXPECT_NE(t->GetGameObject()->GetName(), "Visual");
            }
        for (auto& rep : reports) EXPECT_FALSE(rep.success);
        EXPECT_EQ(level()->CountMatch, 0);
        ASSERT_EQ(Cards().size(), 4u);
        for (ItemInfoUI* c : Cards()) EXPECT_TRUE(c->img->IsEnabled());
        WinLevel();
        Frames(100);
        EXPECT_EQ(finishes, 1) << "the next level is won as usual";
        finishes = 0;
    }
}

TEST_F(GameLoop, ContinueTappedTwiceMovesOneLevel) {
    Boot();
    WinLevel();
    Frames(70);
    ASSERT_EQ(finishes, 1);
    const glm::vec2 button = ScreenCenter("Continue");
    Press(button);
    Lift(button);
    Press(button);
    Lift(button);
    Frames(10);
    EXPECT_EQ(GameManager::Instance()->PlayerProfile->GameLevel, 1);
    EXPECT_EQ(FindObjectsOfType<ItemObjectInfo>().size(), 4u) << "one model built";
}

TEST_F(GameLoop, TheBarLeavesForTheWinAndComesBackWithTheNextStrip) {
    Boot();
    BottomPanel* bar = UIMainManager::Instance()->bottomPannel.Get();
    ASSERT_TRUE(bar->IsVisible());
    WinLevel();
    Frames(2); // the win routine starts on the frame after the fourth report
    EXPECT_FALSE(bar->IsVisible()) << "the bar leaves as the win starts";
    Frames(70);
    ASSERT_EQ(finishes, 1);
    EXPECT_EQ(bar->UiElement()->GetState(), PanelAnimator::State::Hidden) << "away under the win panel";
    ASSERT_EQ(Cards().size(), 1u) << "the spent last card went with it";

    const glm::vec2 button = ScreenCenter("Continue");
    Press(button);
    Lift(button);
    while (Cards().size() != 4u && Time::FrameCount() < 10000) {
        EXPECT_FALSE(bar->IsVisible()) << "not back before the new cards, frame " << Time::FrameCount();
        Frames(1);
    }
    ASSERT_EQ(Cards().size(), 4u);
    EXPECT_TRUE(bar->IsVisible()) << "back with the new strip";
    Frames(30);
    EXPECT_EQ(bar->UiElement()->GetState(), PanelAnimator::State::Visible);
    // The next level plays from the returned bar.
    WinLevel();
    Frames(100);
    EXPECT_EQ(finishes, 2);
}

TEST_F(GameLoop, BothPieceShapesEndInTheModel) {
    Boot();
    Frames(20);
    // Insert1 glides whole; Insert2 sends its visible child and its root goes.
    Drag(CardOfType(ObjectType::Insert1), SlotScreen(ObjectType::Insert1));
    Frames(20);
    Drag(CardOfType(ObjectType::Insert2), SlotScreen(ObjectType::Insert2));
    Frames(20);
    Transform* model = level()->item->GetTransform();
    int pieces = 0, visuals = 0;
    for (Transform* child : model->Children()) {
        const std::string& name = child->GetGameObject()->GetName();
        if (name.rfind("PieceInsert1", 0) == 0) ++pieces;
        if (name == "Visual") ++visuals;
    }
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(visuals, 1);
    EXPECT_EQ(Pieces(), 1) << "the second piece's root is gone";
    // The slots' markers hid as their pieces landed.
    EXPECT_FALSE(model->Find("SlotInsert1/Marker")->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(model->Find("SlotInsert2/Marker")->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(model->Find("SlotInsert3/Marker")->GetGameObject()->ActiveSelf());
}

TEST_F(GameLoop, TheStripRemovesRenumbersAndStepsAtItsEnds) {
    Boot();
    BottomPanel* strip = UIMainManager::Instance()->bottomPannel.Get();
    Frames(30);
    const int centred = strip->sss->SelectedPanel();
    // A middle card: no step.
    strip->Remove(1);
    EXPECT_EQ(strip->sss->SelectedPanel(), centred == 1 ? 1 : centred - (centred > 1));
    std::vector<ObjectType> types;
    for (auto* c : Cards()) types.push_back(c->objectType);
    EXPECT_EQ(types,
              (std::vector<ObjectType>{ObjectType::Insert1, ObjectType::Insert3, ObjectType::Insert4}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cards()[static_cast<size_t>(i)]->Id, i);
    // The first card: the strip steps forward first; the rest keep their types.
    strip->Remove(0);
    ASSERT_EQ(Cards().size(), 2u);
    EXPECT_EQ(Cards()[0]->objectType, ObjectType::Insert3);
    EXPECT_EQ(Cards()[0]->Id, 0);
    EXPECT_EQ(Cards()[1]->Id, 1);
    // The last card position: steps back first.
    strip->Remove(1);
    ASSERT_EQ(Cards().size(), 1u);
    // One card is never removed; the next fill empties the strip.
    strip->Remove(0);
    EXPECT_EQ(Cards().size(), 1u);
    strip->CreateItem();
    ASSERT_EQ(Cards().size(), 4u);
    EXPECT_EQ(Cards()[0]->objectType, ObjectType::Insert1);
}

TEST_F(GameLoop, TabletsMoveTheBarAndTheBanner) {
    struct Row {
        int w, h;
        float dpi;
        glm::vec3 bar, banner;
    };
    for (Row r :
         {Row{2048, 1536, 264, {0, 227, 0}, {0, -232, 0}}, Row{1080, 1920, 420, {0, 0, 0}, {0, 300, 0}}}) {
        SCOPED_TRACE(r.w);
        Screen::Set(r.w, r.h, r.dpi);
        world.reset();
        world = std::make_unique<World>();
        Boot();
        EXPECT_EQ(UIMainManager::Instance()->bottomPannel->barRect->AnchoredPosition3D(), r.bar);
        EXPECT_EQ(UIMainManager::Instance()->gameOverPanel->banner->AnchoredPosition3D(), r.banner);
    }
    Screen::Set(1080, 1920, 420);
}

} // namespace
} // namespace looptest
