/*
 * Checks a horizontal list of cards that scrolls and brings the selected card to the centre of the
 * screen. The fixture builds the list and one sample card; tests drive it through its own calls or
 * through queued touches, then compare screen positions with sums of card width, spacing and
 * padding. Adding and removing lay the row out within the call, but snapping is a glide over
 * several frames, so a test calls Settle before it checks where a snap came to rest. The selection
 * is an index, and it shifts when panels are inserted before the selected one.
 */
#include "platform/time/time.h"
#include "platform/ui/snap_list.h"
#include "ui_fixture.h"

#include <cmath>

using namespace engine;

namespace {

/// A card's place in the strip, kept by whoever owns the list (as the game's strip does).
struct Numbered : Component {
    SNAPFIT_OBJECT(Numbered)
public:
    // Stays -1 until Renumber runs, the same value IdOf gives for a name that is not in the list.
    int Id = -1;
};

constexpr float SCREEN_CENTRE = 540;
constexpr float PITCH = 240; // a 200-unit card and 40 of spacing

class UiSnapList : public uitest::UiFixture {
protected:
    // The content rectangle is set before any panel is added, since the panels go into it. The
    // card is a sample for Add, which returns a separate panel for each call, so one card serves a
    // whole test.
    UiSnapList() {
        Canvas* canvas = MakeCanvas();
        // Narrower than three panels, so that the list has something to scroll.
        RectTransform* viewport = MakeRect(canvas, "strip", {0, -800}, {600, 300});
        viewport->GetGameObject()->AddComponent<Image>();
        list = viewport->GetGameObject()->AddComponent<SnapList>();
        list->content = MakeRect(viewport, "content", {0, 0}, {0, 0});
        list->spacing = 40;
        list->paddingLeft = 100;
        list->paddingRight = 100;
        card = GameObject::Create("card");
        card->AddComponent<RectTransform>()->SetSizeDelta({200, 200});
        card->AddComponent<Image>();
        card->AddComponent<Numbered>();
        Frames(1);
    }

    GameObject* Add(const std::string& name, int index) {
        // A refused index gives null, which is passed on so that a test can check for it.
        GameObject* p = list->Add(*card, index);
        if (p) p->SetName(name);
        return p;
    }
    std::string Names() const {
        std::string s;
        for (GameObject* p : list->Panels()) s += p->GetName();
        return s;
    }
    /// Where a panel's centre is on the screen.
    float ScreenX(const std::string& name) const {
        for (GameObject* p : list->Panels())
            if (p->GetName() == name) {
                // Corners 0 and 2 are opposite each other, so their mean is the centre wherever
                // the pivot is.
                const auto c = p->GetComponent<RectTransform>()->GetWorldCorners();
                return (c[0].x + c[2].x) / 2;
            }
        // NAN makes any EXPECT_NEAR fail, so a wrong name cannot pass as a position.
        return NAN;
    }
    // Ids hold the positions at the time of the call and go stale with the next Add or Remove, so
    // call this again before using IdOf as an index.
    void Renumber() {
        int i = 0;
        for (GameObject* p : list->Panels()) p->GetComponent<Numbered>()->Id = i++;
    }
    int IdOf(const std::string& name) const {
        for (GameObject* p : list->Panels())
            if (p->GetName() == name) return p->GetComponent<Numbered>()->Id;
        return -1;
    }
    // Rounds the glide up to whole frames and adds one to be past its end: a duration of 0.25 s
    // would give 15 + 1 = 16 frames.
    void Settle() { Frames(static_cast<int>(std::ceil(list->snapDuration * 60)) + 1); }

    SnapList* list = nullptr;
    GameObject* card = nullptr;
};

TEST_F(UiSnapList, AddingLaysPanelsOutAndKeepsTheSelectedPanelInPlace) {
    ASSERT_NE(Add("A", 0), nullptr);
    EXPECT_NEAR(ScreenX("A"), SCREEN_CENTRE, 1e-3) << "the first panel is centred at once";
    // The row grows as AB, CAB, CDAB. A moves from index 0 to 2, and the selection has to follow
    // it.
    Add("B", 1);
    Add("C", 0);
    Add("D", 1);
    EXPECT_EQ(Names(), "CDAB");
    EXPECT_EQ(list->NumberOfPanels(), 4);
    EXPECT_EQ(list->SelectedPanel(), 2) << "still A, now third";
    EXPECT_NEAR(ScreenX("A"), SCREEN_CENTRE, 1e-3) << "and still where it was on the screen";
    EXPECT_NEAR(ScreenX("D"), SCREEN_CENTRE - PITCH, 1e-3);
    EXPECT_NEAR(ScreenX("C"), SCREEN_CENTRE - 2 * PITCH, 1e-3);
    EXPECT_NEAR(ScreenX("B"), SCREEN_CENTRE + PITCH, 1e-3);
    // Padding, four cards, three gaps and padding again: 1120.
    EXPECT_NEAR(list->content->GetRect().width, 100 + 4 * 200 + 3 * 40 + 100, 1e-3);

    // With four panels 4 would still append, and 5 is the first index refused. Counting the error
    // below also accounts for it at teardown.
    EXPECT_EQ(list->Add(*card, 5), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "outside 0 to 4"), 1);
    EXPECT_EQ(list->NumberOfPanels(), 4);
}

TEST_F(UiSnapList, ARowThatFitsSitsCentredWhicheverPanelIsSelectedAndDoesNotScroll) {
    list->GetComponent<RectTransform>()->SetSizeDelta({1080, 300});
    for (const char* n : {"A", "B", "C"}) Add(n, list->NumberOfPanels()); // 880 wide in 1080
    for (int step : {0, 1, 2}) {
        list->GoToPanel(step);
        Settle();
        EXPECT_NEAR((ScreenX("A") + ScreenX("C")) / 2, SCREEN_CENTRE, 1e-3)
            << "panel " << step << " selected";
    }
    // A drag ends where it began.
    const float before = ScreenX("B");
    PointerEventData drag;
    drag.position = {SCREEN_CENTRE, 160};
    list->OnBeginDrag(drag);
    // The row fits, so there is nowhere to scroll and this 150-pixel move must leave B in place.
    drag.position.x += 150;
    list->OnDrag(drag);
    EXPECT_NEAR(ScreenX("B"), before, 1e-3);
    list->OnEndDrag(drag);
    Settle();
    EXPECT_NEAR(ScreenX("B"), before, 1e-3);
    // One panel more no longer fits: the selected panel is centred again.
    Add("D", list->NumberOfPanels());
    // Four cards need 1120 units and the viewport has 1080, so the list scrolls from here on.
    list->GoToPanel(3);
    Settle();
    EXPECT_NEAR(ScreenX("D"), SCREEN_CENTRE, 1e-3);
}

TEST_F(UiSnapList, RemovingDestroysAtOnceAndTheRestMoveLeft) {
    for (const char* n : {"A", "B", "C", "D"}) Add(n, list->NumberOfPanels());
    Renumber();
    // The reference is taken before the removal and tests false once its object is destroyed.
    Ref<GameObject> c = list->Panels()[2];

    ASSERT_TRUE(list->Remove(2));
    EXPECT_FALSE(c) << "destroyed before the call returns";
    EXPECT_EQ(Names(), "ABD");
    EXPECT_EQ(list->Panels().size(), 3u);
    // D drops from index 3 to 2, so it moves from 1260 to 540 + 480 = 1020.
    EXPECT_NEAR(ScreenX("D"), SCREEN_CENTRE + 2 * PITCH, 1e-3) << "laid out again at once";
    EXPECT_NEAR(ScreenX("A"), SCREEN_CENTRE, 1e-3) << "the selected panel stays";

    // Ids renumbered from the array name the positions: removing Id 0 twice takes A, then B.
    Renumber();
    list->Remove(IdOf("A"));
    Renumber();
    EXPECT_EQ(IdOf("B"), 0);
    list->Remove(IdOf("B"));
    EXPECT_EQ(Names(), "D");

    // Removing the selected panel selects the one in its place and snaps to it.
    Add("E", 1);
    // E is selected at once, without a glide. It is also the last panel, so nothing moves into its
    // place and the selection falls back to 0.
    list->GoToPanel(1, true);
    list->Remove(1);
    EXPECT_EQ(list->SelectedPanel(), 0);
    Settle();
    EXPECT_NEAR(ScreenX("D"), SCREEN_CENTRE, 1e-3);

    ASSERT_TRUE(list->Remove(0));
    EXPECT_EQ(list->NumberOfPanels(), 0);
    EXPECT_FALSE(list->Remove(0));
    // The valid range runs to the count less one, which is -1 for an empty list.
    EXPECT_EQ(log.Count(LogLevel::Error, "removing a panel at 0 is outside 0 to -1"), 1);
}

TEST_F(UiSnapList, NextAndPreviousStepFromTheCentredPanelAndStopAtTheEnds) {
    for (const char* n : {"A", "B", "C"}) Add(n, list->NumberOfPanels());
    struct Row {
        bool infinite;
        bool next;
        int steps;    // calls in one frame
        int selected; // afterwards
        const char* what;
    };
    // The rows run in order on one list, and each starts from the panel the row before it
    // selected: 0, 1, 2, 2, 0, 2, 1.
    const Row rows[] = {
        {false, false, 1, 0, "previous at the first panel stays"},
        {false, true, 1, 1, "next"},
        {false, true, 2, 2, "two calls in a frame step once, from the panel nearest the centre"},
        {false, true, 1, 2, "next at the last panel stays"},
        {true, true, 1, 0, "with infinite scrolling, next at the last panel wraps"},
        {true, false, 1, 2, "and previous at the first wraps back"},
        {false, false, 1, 1, "previous"},
    };
    for (const Row& r : rows) {
        list->infiniteScrolling = r.infinite;
        for (int i = 0; i < r.steps; ++i) r.next ? list->GoToNextPanel() : list->GoToPreviousPanel();
        EXPECT_EQ(list->SelectedPanel(), r.selected) << r.what;
        // A step is counted from the panel nearest the centre, so the glide has to end before the
        // next row begins.
        Settle();
        EXPECT_FALSE(list->IsSnapping()) << r.what;
        EXPECT_NEAR(ScreenX(std::string(1, static_cast<char>('A' + r.selected))), SCREEN_CENTRE, 1e-3)
            << r.what;
    }

    // The glide takes snapDuration, easing out: past half way after half the time.
    list->GoToNextPanel();
    const float from = list->ContentPosition();
    Frames(7);
    // The share of the way covered. Both differences have the same sign, so the direction of
    // scrolling cancels out.
    const float part = (list->ContentPosition() - from) / (list->PanelTarget(2) - from);
    EXPECT_GT(part, 0.5f);
    EXPECT_LT(part, 1.0f);
}

TEST_F(UiSnapList, WithoutAutomaticLayoutPanelsCannotBeAddedOrRemoved) {
    Add("A", 0);
    list->automaticLayout = false;
    EXPECT_EQ(list->Add(*card, 1), nullptr);
    EXPECT_FALSE(list->Remove(0));
    // One error from Add and one from Remove; neither call changes the list.
    EXPECT_EQ(log.Count(LogLevel::Error, "needs automatic layout"), 2);
    EXPECT_EQ(Names(), "A");
}

TEST_F(UiSnapList, DraggingScrollsAndTheReleaseSnapsToTheNearestPanel) {
    for (const char* n : {"A", "B", "C", "D"}) Add(n, list->NumberOfPanels());
    Touch& touch = Touch::Get();
    const float y = 160;
    // Touches are queued by frame number: down in the next frame, then one move a frame for ten
    // frames, and the release in the frame after those.
    const int64_t f = Time::FrameCount() + 1;
    touch.Down(0, {SCREEN_CENTRE, y}, f);
    for (int i = 1; i <= 10; ++i) touch.Move(0, {SCREEN_CENTRE - 30.0f * static_cast<float>(i), y}, f + i);
    touch.Up(0, {SCREEN_CENTRE - 300, y}, f + 11);
    // Runs the press and the ten moves but not the release, so the drag is still on.
    Frames(11);
    EXPECT_TRUE(list->IsDragging());
    // The drag began at the first move past the threshold (30 pixels in): the strip follows
    // the finger from there.
    EXPECT_NEAR(ScreenX("A"), SCREEN_CENTRE - 270, 1e-3);
    Frames(1);
    EXPECT_FALSE(list->IsDragging());
    // A is at 270 and B at 270 + 240 = 510, which is 30 from the centre against 270 for A.
    EXPECT_EQ(list->SelectedPanel(), 1) << "B is nearest the centre, 30 to its left";
    Settle();
    EXPECT_NEAR(ScreenX("B"), SCREEN_CENTRE, 1e-3);

    // Dragging past either end stops there.
    touch.Down(0, {SCREEN_CENTRE, y});
    touch.Move(0, {SCREEN_CENTRE + 100, y}, Time::FrameCount() + 2);
    // Bringing A back to the centre takes 240 pixels. The finger goes far beyond that, and the
    // strip must stop there.
    touch.Move(0, {SCREEN_CENTRE + 900, y}, Time::FrameCount() + 3);
    Frames(3);
    EXPECT_NEAR(ScreenX("A"), SCREEN_CENTRE, 1e-3);
    touch.Up(0, {SCREEN_CENTRE + 900, y});
    Frames(1);
    EXPECT_EQ(list->SelectedPanel(), 0);
}

} // namespace
