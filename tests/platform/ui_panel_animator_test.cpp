/*
 * Checks how a panel animator shows and hides its panel: the values part way through, the
 * notifications, interruptions, reduced motion and the shared background copies. The scene binds
 * the animator's events to a probe that writes lines into the fixture's list, and Take returns and
 * clears them. Show and Hide act at the call, and running frames then moves the animation on by a
 * sixtieth of a second each. The authored easing is linear, so the values at any frame can be
 * worked out by hand.
 */
#include "platform/object/reflect.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/panel_animator.h"
#include "platform/ui/panel_manager.h"
#include "ui_fixture.h"

#include <vector>

using namespace engine;

namespace {

// Set by the fixture's constructor and cleared by its destructor, so probes that outlive the list
// write nowhere.
std::vector<std::string>* panelHeard = nullptr;

/// Stands in for a panel's own component, bound to the animator's notifications by name.
struct PanelProbe : Component {
    SNAPFIT_OBJECT(PanelProbe)
public:
    // Puts the object's name before the event, as in "Win:in start", so a line shows which panel
    // was notified.
    void Note(const char* what) {
        if (panelHeard) panelHeard->push_back(GetGameObject()->GetName() + ":" + what);
    }
    void OnInAnimationStart() { Note("in start"); }
    void OnInAnimationFinish() { Note("in finish"); }
    void OnOutAnimationStart() { Note("out start"); }
    void OnOutAnimationFinish() { Note("out finish"); }
};

// The strings must match the "method" entries in the scene text below, which is how the animator's
// events find these methods.
SNAPFIT_REGISTER(PanelProbe, void) {
    t.Method("OnInAnimationStart", &PanelProbe::OnInAnimationStart)
        .Method("OnInAnimationFinish", &PanelProbe::OnInAnimationFinish)
        .Method("OnOutAnimationStart", &PanelProbe::OnOutAnimationStart)
        .Method("OnOutAnimationFinish", &PanelProbe::OnOutAnimationFinish);
}

// Showing scales and fades over 0.3 s, or 18 frames, and hiding only moves, over 0.2 s, or 12
// frames. The difference matters: hiding does not animate the scale or the alpha, so tests can see
// whether these are put right separately.
constexpr const char* PANEL_SCENE = R"({ "objects": [
    { "id": "canvas", "components": [ { "type": "Canvas" } ] },
    { "id": "win", "name": "Win", "parent": "canvas", "components": [
        { "type": "RectTransform", "sizeDelta": [800, 600] },
        { "type": "Image" },
        { "type": "PanelProbe" },
        { "type": "PanelAnimator", "startHidden": true,
          "inAnimation": { "duration": 0.3, "ease": "Linear", "scale": true, "scaleFrom": [0.5, 0.5],
                           "fade": true, "alphaFrom": 0 },
          "outAnimation": { "duration": 0.2, "ease": "Linear", "move": true, "moveTo": [0, -500] },
          "onInAnimationStart": [ { "target": {"ref": "win"}, "method": "OnInAnimationStart" } ],
          "onInAnimationFinish": [ { "target": {"ref": "win"}, "method": "OnInAnimationFinish" } ],
          "onOutAnimationStart": [ { "target": {"ref": "win"}, "method": "OnOutAnimationStart" } ],
          "onOutAnimationFinish": [ { "target": {"ref": "win"}, "method": "OnOutAnimationFinish" } ] } ] } ] })";

class UiPanelAnimator : public uitest::UiFixture {
protected:
    UiPanelAnimator() { panelHeard = &lines; }
    ~UiPanelAnimator() override { panelHeard = nullptr; }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    PanelAnimator* LoadPanel() {
        UseTempAssets();
        WriteFile("scenes/panel.json", PANEL_SCENE);
        // A fatal assertion cannot be used in a function that returns a value, so a failed load
        // carries on and the result may be null.
        EXPECT_TRUE(world->LoadScene("scenes/panel.json")) << world->LastLoadError();
        return world->FindObjectOfType<PanelAnimator>();
    }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

TEST_F(UiPanelAnimator, ShowAndHideRunTheirAuthoredAnimationsAndNotifications) {
    PanelAnimator* panel = LoadPanel();
    ASSERT_NE(panel, nullptr);
    // The scene lists no CanvasGroup for the panel, so the one found here has to come with the
    // animator.
    auto* group = panel->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(group->alpha, 0) << "authored hidden: not drawn";
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), nullptr) << "and taking no presses";
    EXPECT_TRUE(panel->GetGameObject()->ActiveSelf()) << "its components keep running while hidden";

    panel->Show();
    EXPECT_TRUE(panel->IsVisible()) << "visible from the call";
    // The start notification and the starting scale are checked before any frame has run, so Show
    // must apply both by itself.
    EXPECT_EQ(Take(), (Lines{"Win:in start"}));
    EXPECT_EQ(panel->GetTransform()->LocalScale(), glm::vec3(0.5f, 0.5f, 1));
    // Nine frames are 0.15 s, half of the animation. The alpha is then 0.5, and the scale is 0.5 +
    // 0.5 * 0.5 = 0.75.
    Frames(9);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4) << "half way through 0.3 s";
    EXPECT_NEAR(panel->GetTransform()->LocalScale().x, 0.75f, 1e-4);
    EXPECT_NE(EventSystem::Get().Raycast({540, 960}), nullptr) << "presses land from the start of Show";
    // This makes 17 frames, about 0.283 s, so the panel is still showing. The next frame reaches
    // 0.3 s and finishes it.
    Frames(8);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(panel->GetState(), PanelAnimator::State::Showing);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"Win:in finish"})) << "finishes in the frame that reaches 0.3 s";
    EXPECT_EQ(panel->GetState(), PanelAnimator::State::Visible);
    EXPECT_EQ(group->alpha, 1);
    EXPECT_EQ(panel->GetTransform()->LocalScale(), glm::vec3(1));

    panel->Hide();
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), nullptr) << "presses stop at the start of Hide";
    // Six frames are 0.1 of the 0.2 s, so the panel is half way to -500.
    Frames(6);
    EXPECT_NEAR(panel->GetComponent<RectTransform>()->AnchoredPosition().y, -250, 1e-3);
    Frames(6);
    EXPECT_EQ(Take(), (Lines{"Win:out start", "Win:out finish"}));
    EXPECT_EQ(panel->GetState(), PanelAnimator::State::Hidden);
    EXPECT_EQ(group->alpha, 0);
    // The move ended at -500. The place is restored once the panel is hidden, so the next Show
    // starts from the authored position.
    EXPECT_EQ(panel->GetComponent<RectTransform>()->AnchoredPosition(), glm::vec2(0, 0))
        << "its place is put back";
}

TEST_F(UiPanelAnimator, WithReducedMotionAPanelStaysInPlaceAndFades) {
    PanelAnimator* panel = LoadPanel();
    ASSERT_NE(panel, nullptr);
    auto* group = panel->GetComponent<CanvasGroup>();
    auto* rect = panel->GetComponent<RectTransform>();
    // Made before Show and kept until the end of the test, so both the in and the out animation
    // run under it.
    testkit::ReducedMotionOn reduced;
    // In: scaled and faded as authored, it now only fades, at its full size throughout.
    panel->Show();
    // The authored start is 0.5, so full size before the first frame shows that the scaling is
    // dropped and not merely shortened.
    EXPECT_EQ(panel->GetTransform()->LocalScale(), glm::vec3(1));
    EXPECT_EQ(group->alpha, 0);
    Frames(9);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4);
    EXPECT_EQ(panel->GetTransform()->LocalScale(), glm::vec3(1));
    Frames(9);
    EXPECT_EQ(panel->GetState(), PanelAnimator::State::Visible);
    EXPECT_EQ(group->alpha, 1);
    // Out: authored as a move alone, it stays where it is and a fade stands in for the move.
    panel->Hide();
    Frames(6);
    EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(0, 0));
    // The authored out animation has no fade, so this alpha comes from the one that replaces the
    // move. It keeps the 0.2 s length and is half done after six frames.
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4);
    Frames(6);
    EXPECT_EQ(panel->GetState(), PanelAnimator::State::Hidden);
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(Take(), (Lines{"Win:in start", "Win:in finish", "Win:out start", "Win:out finish"}))
        << "the same notifications at the same times";
}

TEST_F(UiPanelAnimator, RepeatedAndInterruptedCalls) {
    PanelAnimator* panel = LoadPanel();
    panel->Show();
    panel->Show();
    Frames(5);
    EXPECT_EQ(Take(), (Lines{"Win:in start"})) << "a second Show while showing does nothing";

    // Cuts the in-animation after 5 of its 18 frames, with the scale at about 0.64. The out
    // animation does not touch the scale, so the hide has to reset it.
    panel->Hide();
    // More than the 12 frames the hide needs, so a late finish from the cut animation would show
    // up in the list too.
    Frames(20);
    EXPECT_EQ(Take(), (Lines{"Win:out start", "Win:out finish"})) << "the cut in-animation never finishes";
    EXPECT_EQ(panel->GetTransform()->LocalScale(), glm::vec3(1))
        << "the scale the in-animation left is put back";
    // The panel is already hidden, so this call must give no notifications.
    panel->Hide();
    EXPECT_TRUE(Take().empty());

    panel->Show(true);
    EXPECT_EQ(Take(), (Lines{"Win:in start", "Win:in finish"})) << "instant: both at once";
    EXPECT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 1);
    panel->Hide(true);
    EXPECT_EQ(Take(), (Lines{"Win:out start", "Win:out finish"}));

    // Deactivating the object when hidden, and showing an object authored inactive.
    panel->disableObjectWhenHidden = true;
    panel->Show(true);
    panel->Hide(true);
    EXPECT_FALSE(panel->GetGameObject()->ActiveSelf());
    // An inactive object gets no updates, so Show has to activate it before the animation can run.
    panel->Show();
    EXPECT_TRUE(panel->GetGameObject()->ActiveSelf());
    // Discards the lines of the last three calls, which are not what this part checks.
    Take();

    auto* plain = GameObject::Create("plain");
    // Done before the animator is added, so the component finds its object inactive and takes that
    // as hidden without startHidden being set.
    plain->SetActive(false);
    auto* animator = plain->AddComponent<PanelAnimator>();
    EXPECT_FALSE(animator->IsVisible()) << "authored inactive: hidden";
    animator->Show();
    EXPECT_TRUE(plain->ActiveSelf());
    EXPECT_TRUE(animator->IsAnimating());
}

TEST_F(UiPanelAnimator, BackgroundCopiesShowBehindThePanelsThatAskForThem) {
    Canvas* canvas = MakeCanvas();
    RectTransform* dim = MakeRect(canvas, "dim", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    dim->GetGameObject()->AddComponent<Image>();
    auto* element = dim->GetGameObject()->AddComponent<PanelAnimator>();
    // Hidden before it is handed over, and the copies made from it are expected to be hidden as
    // well.
    element->Hide(true);
    PanelManager& manager = PanelManager::Get();
    manager.SetBackground(element, canvas->GetTransform());
    // The manager makes three copies, so three panels can have a background at the same time. The
    // fourth panel below is there to run out of them.
    ASSERT_EQ(manager.BackgroundCopies().size(), 3u);
    for (auto& copy : manager.BackgroundCopies()) {
        EXPECT_EQ(copy->GetTransform()->Parent(), canvas->GetTransform());
        EXPECT_FALSE(copy->IsVisible());
    }
    EXPECT_EQ(manager.FreeBackgroundCount(), 3);

    std::vector<PanelAnimator*> panels;
    for (int i = 0; i < 4; ++i) {
        auto* p = MakeGraphic(canvas, "panel" + std::to_string(i), {0, 0}, {100, 100})
                      ->GetGameObject()
                      ->AddComponent<PanelAnimator>();
        p->useBackground = true;
        // Starts each panel hidden, so the Show further down is a real change and asks for a
        // background.
        p->Hide(true);
        panels.push_back(p);
    }
    for (int i = 0; i < 3; ++i) {
        panels[static_cast<size_t>(i)]->Show();
        PanelAnimator* copy = manager.BackgroundOf(panels[static_cast<size_t>(i)]);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsVisible());
        // Later siblings draw on top. The copy has to sit directly before its panel to cover what
        // lies behind it without covering the panel.
        EXPECT_EQ(copy->GetTransform()->GetSiblingIndex() + 1,
                  panels[static_cast<size_t>(i)]->GetTransform()->GetSiblingIndex())
            << "just before its panel, so it draws under it";
    }
    panels[3]->Show();
    EXPECT_EQ(manager.BackgroundOf(panels[3]), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no free background"), 1);

    // Fetched while the panel still holds its copy, to be compared after the copy has been given
    // up.
    PanelAnimator* first = manager.BackgroundOf(panels[0]);
    panels[0]->Hide();
    EXPECT_FALSE(first->IsVisible()) << "the copy leaves with its panel";
    // The copy counts as free as soon as Hide is called, before its own leaving animation has run.
    EXPECT_EQ(manager.FreeBackgroundCount(), 1);
    Frames(30);
    // This panel is already visible without a background, and a copy is asked for on Show, so it
    // has to be hidden first and shown again.
    panels[3]->Hide(true);
    panels[3]->Show();
    EXPECT_EQ(manager.BackgroundOf(panels[3]), first) << "a freed copy is taken again";
}

} // namespace
