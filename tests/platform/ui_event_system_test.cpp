/*
 * Drives the UI event system with made-up touches and checks which object hears each press, click
 * and drag. Probe components turn their handler calls into lines of text through Note, which
 * appends to the list owned by the running fixture. A test builds or loads a small tree, feeds
 * Touch or asks EventSystem directly, then compares what Take returns with the expected lines,
 * order included. Queued touches are played by running frames, while a direct raycast answers at
 * once. Positions are screen pixels with y growing upwards, and {540, 960} is the middle of a
 * centred rectangle.
 */
#include "platform/input/finger_events.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/pointer_events.h"
#include "ui_fixture.h"

#include <functional>
#include <vector>

using namespace engine;

namespace {

// Points at the running fixture's list and is null between tests. The probes are created by the
// engine and have no link to the fixture, so they reach the list through this pointer.
std::vector<std::string>* heard = nullptr;
void Note(const std::string& s) {
    if (heard) heard->push_back(s);
}

// Reports the three press events with the name of the object it sits on. The name shows which
// object in the hierarchy took the press, which need not be the graphic that was hit.
struct PressProbe : Component, PointerDownHandler, PointerUpHandler, PointerClickHandler {
    SNAPFIT_OBJECT(PressProbe)
public:
    void OnPointerDown(const PointerEventData&) override { Note("down:" + GetGameObject()->GetName()); }
    void OnPointerUp(const PointerEventData&) override { Note("up:" + GetGameObject()->GetName()); }
    void OnPointerClick(const PointerEventData&) override { Note("click:" + GetGameObject()->GetName()); }
};

struct DragProbe : Component, BeginDragHandler, DragHandler, EndDragHandler {
    SNAPFIT_OBJECT(DragProbe)
public:
    void OnBeginDrag(const PointerEventData&) override { Note("begin:" + GetGameObject()->GetName()); }
    void OnDrag(const PointerEventData& d) override {
        // The delta is cut to a whole number so the line can be compared as exact text: a move
        // from x 540 to 570 gives "drag:strip:30".
        Note("drag:" + GetGameObject()->GetName() + ":" + std::to_string(static_cast<int>(d.delta.x)));
    }
    void OnEndDrag(const PointerEventData&) override { Note("end:" + GetGameObject()->GetName()); }
};

/// Covers its rectangle but lets presses through a hole (screen pixels).
struct HoleMask : Image, RaycastFilter {
    SNAPFIT_OBJECT(HoleMask)
public:
    Rect hole;
    // True means the mask itself takes the press, so a point inside the hole is refused and the
    // search goes on to what lies beneath.
    bool IsRaycastLocationValid(glm::vec2 p, const Camera*) const override { return !hole.Contains(p); }
};

/// The target of bindings read from scene files.
struct Clicker : Component {
    SNAPFIT_OBJECT(Clicker)
public:
    void OnContinue() { Note("continue"); }
    void PointerDown() { Note("pointer down"); }
    // Takes the event data where PointerDown takes nothing, so one scene event can be bound to
    // both kinds of method.
    void Pressed(const PointerEventData& d) {
        Note("pressed at " + std::to_string(static_cast<int>(d.position.x)) + " by finger " +
             std::to_string(d.fingerIndex));
    }
};

// The handlers say what they implement, as every component does, so presses find them.
SNAPFIT_REGISTER(PressProbe, void) {
    t.Implements<PointerDownHandler, PointerUpHandler, PointerClickHandler>();
}
SNAPFIT_REGISTER(DragProbe, void) { t.Implements<BeginDragHandler, DragHandler, EndDragHandler>(); }
SNAPFIT_REGISTER(HoleMask, Image) { t.Implements<RaycastFilter>(); }

// These strings are what a scene's "method" entries name. Renaming one here without changing the
// JSON in the binding test breaks the binding.
SNAPFIT_REGISTER(Clicker, void) {
    t.Method("OnContinue", &Clicker::OnContinue)
        .Method("PointerDown", &Clicker::PointerDown)
        .Method("Pressed", &Clicker::Pressed);
}

class UiEvents : public uitest::UiFixture {
protected:
    UiEvents() { heard = &lines; }
    // The pointer is cleared before the list and the base class are destroyed, so a note made
    // during teardown is dropped and not written to a dead vector.
    ~UiEvents() override { heard = nullptr; }
    // Hands over the lines and leaves the list empty, so each expectation covers only what
    // happened since the previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

TEST_F(UiEvents, APressGoesToTheTopmostGraphicThatReceivesPresses) {
    // back (400 square) holds child (200 square, no handler of its own); front (100 square) is
    // back's later sibling, so it draws over back's child.
    struct Tree {
        Canvas* canvas;
        Image *back, *child, *front;
    };
    // Each row gets a tree of its own, so a change made for one case cannot leak into the next.
    auto build = [this] {
        Tree t;
        t.canvas = MakeCanvas();
        t.back = MakeGraphic(t.canvas, "back", {0, 0}, {400, 400});
        t.back->GetGameObject()->AddComponent<PressProbe>();
        t.child = MakeGraphic(t.back, "child", {0, 0}, {200, 200});
        t.front = MakeGraphic(t.canvas, "front", {0, 0}, {100, 100});
        t.front->GetGameObject()->AddComponent<PressProbe>();
        return t;
    };
    struct Row {
        std::function<void(Tree&)> change;
        glm::vec2 at;
        const char* graphic; // nullptr: nothing takes the press
        const char* what;
    };
    const glm::vec2 centre{540, 960};
    // The offsets follow from half sizes around the centre: front reaches 50 pixels, child 100 and
    // back 200. So 80 to the right misses front but hits child, and 150 both ways misses child but
    // hits back.
    const Row rows[] = {
        {[](Tree&) {}, centre, "front", "a later sibling draws over an earlier sibling's children"},
        {[](Tree& t) { t.front->raycastTarget = false; }, centre, "child",
         "a graphic that does not receive presses"},
        {[](Tree& t) { t.front->SetEnabled(false); }, centre, "child", "a disabled image"},
        {[](Tree& t) { t.front->GetGameObject()->SetActive(false); }, centre, "child", "an inactive object"},
        {[](Tree& t) { t.front->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
         centre, "child", "a group that lets presses through"},
        {[](Tree&) {}, centre + glm::vec2(80, 0), "child", "beside the front"},
        {[](Tree&) {}, centre + glm::vec2(150, 150), "back", "beside the child"},
        {[](Tree&) {}, {10, 10}, nullptr, "outside everything"},
    };
    for (const Row& r : rows) {
        Tree t = build();
        r.change(t);
        // No frame runs between the change and this call, so the raycast has to see the new state
        // and lay out the new rectangles by itself.
        Graphic* hit = EventSystem::Get().Raycast(r.at);
        // A miss becomes the word "nothing" on both sides, so null is never dereferenced and a
        // failure prints readable names.
        EXPECT_EQ(hit ? hit->GetGameObject()->GetName() : std::string("nothing"),
                  r.graphic ? r.graphic : "nothing")
            << r.what;
        // Every tree sits in the same place, so one left alive would answer the raycasts of later
        // rows.
        world->DestroyImmediate(t.canvas->GetGameObject());
    }

    // Through the touch layer: the child has no handler, so its press goes up to back.
    Tree t = build();
    // With front out of the way the tap lands on child, which has no handler. The lines below
    // therefore name back.
    t.front->raycastTarget = false;
    Tap(centre);
    EXPECT_EQ(Take(), (Lines{"down:back", "up:back", "click:back"}));
    // RaycastAll counts graphics under the point whether or not they handle presses. Front is left
    // out because it no longer receives them.
    EXPECT_EQ(EventSystem::Get().RaycastAll(centre).size(), 2u) << "child, then back";
}

TEST_F(UiEvents, HigherCanvasesAndRaycastFiltersDecideFirst) {
    // The higher canvas is made first, so a rule that favoured the newest canvas would find
    // "under" and fail.
    Canvas* top = MakeCanvas("top", 5);
    Image* over = MakeGraphic(top, "over", {0, 0}, {100, 100});
    Canvas* bottom = MakeCanvas("bottom", 0);
    MakeGraphic(bottom, "under", {0, 0}, {100, 100});
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), over) << "sorting order, not creation order";

    // A full-screen mask with a hole over a button: presses in the hole reach the button.
    Canvas* overlay = MakeCanvas("overlay", 10);
    // Anchors from {0, 0} to {1, 1} with no extra size stretch the mask over the whole canvas.
    auto* mask =
        MakeRect(overlay, "mask", {0, 0}, {0, 0}, {0, 0}, {1, 1})->GetGameObject()->AddComponent<HoleMask>();
    // The hole spans x 500 to 580 and y 920 to 1000. The centre lies inside it, while {540, 1100}
    // is above it and hits the mask.
    mask->hole = {500, 920, 80, 80};
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), over);
    EXPECT_EQ(EventSystem::Get().Raycast({540, 1100}), mask);
    EXPECT_EQ(EventSystem::Get().Raycast({10, 10}), mask);
    // A filter on a parent speaks for its children too.
    Image* inHole = MakeGraphic(mask, "inHole", {0, 0}, {50, 50});
    // The child covers 515 to 565 across, wholly within the hole, and is in the highest canvas. It
    // is still passed over because its parent's filter refuses the point.
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), over);
    mask->SetEnabled(false);
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), inHole) << "a disabled filter has no say";
}

TEST_F(UiEvents, AClickNeedsTheReleaseOnTheSameHandler) {
    Canvas* canvas = MakeCanvas();
    MakeGraphic(canvas, "ok", {0, 0}, {200, 100})->GetGameObject()->AddComponent<PressProbe>();
    MakeGraphic(canvas, "cancel", {0, -300}, {200, 100})->GetGameObject()->AddComponent<PressProbe>();

    // The release is 50 right and 40 up from the press, still inside the 200 by 100 button, so
    // moving within the handler keeps the click.
    Tap({540, 960}, {590, 1000});
    EXPECT_EQ(Take(), (Lines{"down:ok", "up:ok", "click:ok"}));
    // The second button is centred 300 below the first, at y 660. It hears nothing, since the
    // release goes to the object that took the press.
    Tap({540, 960}, {540, 660});
    EXPECT_EQ(Take(), (Lines{"down:ok", "up:ok"})) << "released over another button";
    Tap({540, 960}, {10, 10});
    EXPECT_EQ(Take(), (Lines{"down:ok", "up:ok"})) << "released over nothing";
}

TEST_F(UiEvents, ADragOfAnotherObjectTakesThePressOver) {
    // The threshold lies between the two distances tried below: 15 pixels stays a press and 30
    // becomes a drag.
    EventSystem::Get().SetDragThreshold(20);
    Canvas* canvas = MakeCanvas();
    RectTransform* strip = MakeRect(canvas, "strip", {0, 0}, {1000, 300});
    // The strip has no graphic and cannot be hit itself. It gets the drag because the search for a
    // drag handler climbs from the card to its parent.
    strip->GetGameObject()->AddComponent<DragProbe>();
    MakeGraphic(strip, "card", {0, 0}, {200, 200})->GetGameObject()->AddComponent<PressProbe>();
    Touch& touch = Touch::Get();

    // Under the threshold the press stays the card's, and clicks.
    touch.Down(0, {540, 960});
    // The last argument is the frame the event belongs to. The move and the release are queued for
    // different later frames, and Frames(3) plays them all.
    touch.Move(0, {555, 960}, Time::FrameCount() + 2);
    touch.Up(0, {555, 960}, Time::FrameCount() + 3);
    Frames(3);
    EXPECT_EQ(Take(), (Lines{"down:card", "up:card", "click:card"}));

    touch.Down(0, {540, 960});
    touch.Move(0, {570, 960}, Time::FrameCount() + 2);
    touch.Move(0, {600, 960}, Time::FrameCount() + 3);
    touch.Up(0, {600, 960}, Time::FrameCount() + 4);
    Frames(4);
    // When the strip's drag begins, the card gets its up at once and no click follows. The move
    // that crosses the threshold is itself delivered as a drag, so two moves of 30 give two drag
    // lines.
    EXPECT_EQ(Take(),
              (Lines{"down:card", "begin:strip", "up:card", "drag:strip:30", "drag:strip:30", "end:strip"}));
}

TEST_F(UiEvents, PointerEventsKeepADragThatStartsOnThemFromTheListAbove) {
    EventSystem::Get().SetDragThreshold(20);
    Canvas* canvas = MakeCanvas();
    RectTransform* strip = MakeRect(canvas, "strip", {0, 0}, {1000, 300});
    strip->GetGameObject()->AddComponent<DragProbe>();
    GameObject* card = MakeGraphic(strip, "card", {0, 0}, {200, 200})->GetGameObject();
    // PointerEvents takes drags as well as presses, so the climb for a drag handler ends at the
    // card and never reaches the strip.
    auto* events = card->AddComponent<PointerEvents>();
    events->onPointerDown.AddListener([](const PointerEventData&) { Note("down"); });
    events->onDrag.AddListener(
        [](const PointerEventData& d) { Note("drag " + std::to_string(static_cast<int>(d.delta.y))); });
    Touch& touch = Touch::Get();
    touch.Down(0, {540, 960});
    touch.Move(0, {540, 1000}, Time::FrameCount() + 2);
    touch.Up(0, {540, 1000}, Time::FrameCount() + 3);
    Frames(3);
    EXPECT_EQ(Take(), (Lines{"down", "drag 40"})) << "the strip saw no drag";
}

TEST_F(UiEvents, ButtonsAndPointerEventsCallWhatTheSceneBinds) {
    UseTempAssets();
    WriteFile("scenes/ui.json", R"({ "objects": [
        { "id": "manager", "components": [ { "type": "Clicker" } ] },
        { "id": "canvas", "components": [ { "type": "Canvas" } ] },
        { "id": "continue", "name": "Continue", "parent": "canvas", "components": [
            { "type": "RectTransform", "sizeDelta": [400, 120] },
            { "type": "Image", "color": "#2ecc40" },
            { "type": "Button", "onClick": [
                { "target": {"ref": "manager"}, "component": "Clicker", "method": "OnContinue" } ] } ] },
        { "id": "card", "parent": "canvas", "components": [
            { "type": "RectTransform", "anchoredPosition": [0, -600], "sizeDelta": [200, 200] },
            { "type": "Image" },
            { "type": "PointerEvents", "onPointerDown": [
                { "target": {"ref": "manager"}, "method": "PointerDown" },
                { "target": {"ref": "manager"}, "method": "Pressed" } ] } ] } ] })");
    // Stops the test here on failure, because the button looked up further down would be null.
    ASSERT_TRUE(world->LoadScene("scenes/ui.json")) << world->LastLoadError();

    Tap({540, 960});
    EXPECT_EQ(Take(), (Lines{"continue"}));
    Tap({560, 360});
    // The card is centred 600 below the middle, at y 360, so x 560 is inside it. Both bindings run
    // in the order the scene lists them.
    EXPECT_EQ(Take(), (Lines{"pointer down", "pressed at 560 by finger 0"}));

    auto* button = world->FindObjectOfType<Button>();
    button->interactable = false;
    Tap({540, 960});
    // Switched back on so that the second tap is stopped by the group alone. One empty Take then
    // covers both ways of disabling the button.
    button->interactable = true;
    button->GetGameObject()->AddComponent<CanvasGroup>()->interactable = false;
    Tap({540, 960});
    EXPECT_TRUE(Take().empty()) << "a button that is not interactable does not click";
}

TEST_F(UiEvents, PointerOverUiAndFingersThatStartOnIt) {
    Canvas* canvas = MakeCanvas();
    auto* card = MakeGraphic(canvas, "card", {0, 0}, {200, 200});
    card->GetGameObject()->AddComponent<PressProbe>();
    auto* forwarder = GameObject::Create("touch")->AddComponent<FingerEvents>();
    forwarder->ignoreStartedOverGui = true;
    Touch& touch = Touch::Get();
    EventSystem& events = EventSystem::Get();
    // This listens to Touch directly and hears both fingers, whereas the forwarder is set to
    // ignore those that start over the UI.
    touch.onFingerDown.AddListener([](const Finger& f) { Note("finger down " + std::to_string(f.index)); });
    int forwarded = 0;
    forwarder->onFingerDown.AddListener([&](const Finger&) { ++forwarded; });

    touch.Hover({540, 960});
    Frames(1);
    EXPECT_TRUE(events.IsPointerOverUi());
    touch.Hover({100, 100});
    Frames(1);
    EXPECT_FALSE(events.IsPointerOverUi());

    // Finger 1 starts on the card, finger 2 beside it.
    touch.Down(1, {540, 960});
    touch.Down(2, {100, 100});
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"down:card", "finger down 1", "finger down 2"})) << "the UI hears a press first";
    EXPECT_TRUE(touch.GetFinger(1)->startedOverGui);
    EXPECT_FALSE(touch.GetFinger(2)->startedOverGui);
    EXPECT_TRUE(events.IsPointerOverUi(1));
    EXPECT_FALSE(events.IsPointerOverUi(2));
    EXPECT_EQ(forwarded, 1) << "the forwarder skips the finger that started over the UI";
    // No frame runs after this, so a false answer shows that the query casts again from the
    // finger's position. startedOverGui, by contrast, is kept on the finger.
    card->raycastTarget = false;
    EXPECT_FALSE(events.IsPointerOverUi(1)) << "asked now, not remembered";
}

} // namespace
