#include "game/ui/hand_controller.h"
#include "platform/camera/camera.h"
#include "platform/debug/debug_view.h"
#include "platform/input/touch.h"
#include "platform/time/screen.h"
#include "platform/ui/gui.h"
#include "testkit/engine/headless.h"

#include <array>
#include <memory>

using namespace engine;

namespace {

/// An overlay as the scene lays it out: the canvas with the controller, the hand's rectangle
/// at the overlay's pivot, the picture below it, the click effect, and a main camera. The
/// screen is 1080 x 1920 at canvas scale 1, so a screen point's local point is the point less
/// the screen's centre (540, 960).
class HandTest : public testkit::Headless {
protected:
    HandTest() {
        HandController::isShowHand = true;
        HandController::isHandFollowMouse = false;
        HandController::isHandShadow = false;
        HandController::handOffset = {0, 0};
        HandController::handRotation = 0;
        HandController::isFrame16x9 = false;
        HandController::frameSize = {9, 16};
        HandController::SetHandTypeIndex(1);
        Screen::Set(1080, 1920, 420);
        for (int i = 0; i < 3; ++i) {
            up.push_back(MakeSprite(100, 200, {50, 190}));
            down.push_back(MakeSprite(100, 200, {50, 160}));
        }
    }
    ~HandTest() override {
        HandController::isShowHand = false;
        HandController::isHandFollowMouse = false;
    }

    static std::shared_ptr<Sprite> MakeSprite(int w, int h, glm::vec2 pivot) {
        auto s = std::make_shared<Sprite>();
        s->width = w;
        s->height = h;
        s->rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        s->pivot = pivot;
        return s;
    }

    /// Builds the overlay with `types` hand looks; Start runs with the first frame.
    HandController* MakeOverlay(int types = 2) {
        auto* cam = GameObject::Create("camera");
        cam->tag = Camera::MAIN_CAMERA_TAG;
        cam->AddComponent<Camera>();
        auto* root = GameObject::Create("overlay");
        root->AddComponent<Canvas>();
        auto* hand = root->AddComponent<HandController>();
        auto* handObject = GameObject::Create("hand", root->GetTransform());
        auto* handRect = handObject->AddComponent<RectTransform>();
        handRect->SetSizeDelta({0, 0});
        auto* picture = GameObject::Create("picture", handObject->GetTransform());
        picture->AddComponent<RectTransform>()->SetSizeDelta({100, 200});
        auto* click = GameObject::Create("click", root->GetTransform());
        auto* effect = click->AddComponent<ParticleSystem>();
        effect->playOnAwake = false;
        effect->looping = false;
        effect->duration = 0.3f;
        effect->Stop(true); // made with the defaults, it started playing
        effect->Clear(true);
        hand->clickEff = effect;
        hand->handTrans = handRect;
        hand->handImg = picture->AddComponent<Image>();
        hand->handShadow = picture->AddComponent<Shadow>();
        for (int i = 0; i < types; ++i) {
            hand->fingerUpSprites.emplace_back(up[static_cast<size_t>(i)].get());
            hand->fingerDownSprites.emplace_back(down[static_cast<size_t>(i)].get());
        }
        hand->tapTime = 0.5f;
        return hand;
    }

    static bool Shown(const HandController& h) { return h.handTrans->GetGameObject()->ActiveSelf(); }
    static glm::vec2 At(const HandController& h) { return h.handTrans->AnchoredPosition(); }
    static const Sprite* Picture(const HandController& h) { return h.handImg->GetSprite(); }

    std::vector<std::shared_ptr<Sprite>> up, down;
};

/// The touch layer's listeners of each kind (down, update, up).
std::array<int, 3> Listeners(World& w) {
    Touch& t = Touch::Of(w);
    return {t.onFingerDown.ListenerCount(), t.onFingerUpdate.ListenerCount(), t.onFingerUp.ListenerCount()};
}

/// Reads the listener counts in its OnDestroy: added after the overlay on its object, it is
/// destroyed after it while the overlay still reads as live, so a listener not taken off is
/// counted.
struct ListenerProbe : Component {
    SNAPFIT_OBJECT(ListenerProbe)
public:
    std::array<int, 3>* seen = nullptr;
    void OnDestroy() override { *seen = Listeners(*GetGameObject()->GetWorld()); }
};

TEST_F(HandTest, WithTheDefaultsTouchesNeitherShowNorMoveTheHand) {
    HandController::isShowHand = false;
    HandController* h = MakeOverlay();
    Frames(1);
    const glm::vec2 start = At(*h);
    Touch::Of(*world).Down(0, {100, 200});
    Frames(1);
    Touch::Of(*world).Move(0, {300, 400});
    Frames(10);
    EXPECT_FALSE(Shown(*h));
    EXPECT_EQ(At(*h), start);
    EXPECT_FALSE(h->isHolding);
    Touch::Of(*world).Up(0, {300, 400});
    Frames(40);
    EXPECT_FALSE(Shown(*h));
    EXPECT_FALSE(h->clickEff->IsPlaying());
}

TEST_F(HandTest, AGuidedHandShowsWithTheOverlayOffWhileRealTouchesStillDoNot) {
    HandController::isShowHand = false;
    HandController* h = MakeOverlay();
    Frames(1);
    h->HandDown({100, 200});
    EXPECT_FALSE(Shown(*h)) << "not guided: the overlay is off";
    h->BeginGuided();
    h->HandDown({100, 200});
    Frames(1);
    EXPECT_TRUE(Shown(*h));
    EXPECT_EQ(At(*h), glm::vec2(100 - 540, 200 - 960));
    // A real finger meanwhile leaves the guided hand where the guide puts it.
    Touch::Of(*world).Down(0, {700, 900});
    Frames(1);
    Touch::Of(*world).Move(0, {720, 920});
    Frames(1);
    EXPECT_EQ(At(*h), glm::vec2(100 - 540, 200 - 960));
    h->UpdateHandPos({300, 400});
    EXPECT_EQ(At(*h), glm::vec2(300 - 540, 400 - 960));
    Touch::Of(*world).Up(0, {720, 920});
    Frames(6);
    EXPECT_EQ(Picture(*h), down[0].get()) << "the guided press's pose, 0.1 s in";
    EXPECT_TRUE(h->isHolding) << "the real lift does not end the guided press";
}

TEST_F(HandTest, EndingTheGuideHidesTheHandAtOnceAndNoRoutineOfItComesBack) {
    HandController::isShowHand = false;
    HandController* h = MakeOverlay();
    Frames(1);
    h->BeginGuided();
    h->HandDown({100, 200});
    Frames(3);
    h->HandUp({300, 400});
    Frames(1);
    h->EndGuided();
    EXPECT_FALSE(Shown(*h));
    EXPECT_FALSE(h->isHolding);
    // The press's and the release's routines would switch the pose and play the click.
    const Sprite* pose = Picture(*h);
    Frames(90);
    EXPECT_FALSE(Shown(*h));
    EXPECT_EQ(Picture(*h), pose);
    EXPECT_FALSE(h->clickEff->IsPlaying());
    // Unguided again, the overlay is as off as before.
    h->HandDown({100, 200});
    EXPECT_FALSE(Shown(*h));
    EXPECT_FLOAT_EQ(h->ReleaseTime(), 0.1f + h->tapTime);
}

TEST_F(HandTest, WithTheOverlayOnAFingerTakesTheHandFromTheGuide) {
    HandController* h = MakeOverlay();
    Frames(1);
    h->BeginGuided();
    h->HandDown({100, 200});
    Frames(2);
    Touch::Of(*world).Down(0, {700, 900});
    Frames(1);
    EXPECT_FALSE(h->IsGuided());
    EXPECT_EQ(At(*h), glm::vec2(700 - 540, 900 - 960));
    // The guide's end, as its hint hears the same touch, leaves the finger's hand shown.
    h->EndGuided();
    EXPECT_TRUE(Shown(*h));
    Frames(6);
    EXPECT_EQ(Picture(*h), down[0].get()) << "the finger's press goes on";
}

TEST_F(HandTest, ATapWalksThroughTheTableOfStates) {
    HandController::handOffset = {5, -7};
    HandController* h = MakeOverlay();
    Frames(1);
    // First frame: hidden, in the first look's pressing pose.
    EXPECT_FALSE(Shown(*h));
    EXPECT_EQ(Picture(*h), down[0].get());
    EXPECT_EQ(HandController::HandTypeIndex(), 0);

    Touch::Of(*world).Down(0, {100, 200});
    Frames(1);
    EXPECT_TRUE(Shown(*h));
    EXPECT_TRUE(h->isHolding);
    EXPECT_EQ(At(*h), glm::vec2(100 - 540 + 5, 200 - 960 - 7)) << "at the finger plus the offset";
    EXPECT_EQ(Picture(*h), up[0].get()) << "lifted first";

    Touch::Of(*world).Move(0, {150, 260});
    Frames(3); // 0.067 s after the press
    EXPECT_EQ(At(*h), glm::vec2(150 - 540 + 5, 260 - 960 - 7)) << "follows the finger";
    EXPECT_EQ(Picture(*h), up[0].get());
    EXPECT_FALSE(h->clickEff->IsPlaying());
    Frames(4); // 0.117 s
    EXPECT_EQ(Picture(*h), down[0].get()) << "pressing 0.1 s after the press";
    EXPECT_TRUE(h->clickEff->IsPlaying());
    EXPECT_EQ(glm::vec2(h->clickEff->GetTransform()->Position()),
              glm::vec2(h->handTrans->GetTransform()->Position()))
        << "the click where the hand is";

    Touch::Of(*world).Up(0, {400, 500});
    Frames(1);
    EXPECT_FALSE(h->isHolding);
    EXPECT_EQ(At(*h), glm::vec2(400 - 540 + 5, 500 - 960 - 7)) << "jumps to the release point";
    EXPECT_EQ(Picture(*h), down[0].get());
    Frames(6); // 0.117 s after the release, counted from the frame of the release
    EXPECT_EQ(Picture(*h), up[0].get()) << "lifted 0.1 s after the release";
    EXPECT_TRUE(Shown(*h));
    Frames(25); // 0.53 s after the release: tapTime (0.5) has not passed since the lifted pose
    EXPECT_TRUE(Shown(*h));
    Frames(10);
    EXPECT_FALSE(Shown(*h)) << "hidden tapTime after the lifted pose";
    EXPECT_EQ(Picture(*h), up[0].get());
}

TEST_F(HandTest, AShortTapStillShowsThePressAndTheClick) {
    HandController* h = MakeOverlay();
    Frames(1);
    Touch::Of(*world).Down(0, {100, 200});
    Frames(1);
    Touch::Of(*world).Up(0, {100, 200});
    Frames(8);
    // The press's routine switched to the pressing pose, then the release's back to lifted.
    EXPECT_TRUE(h->clickEff->IsPlaying());
    EXPECT_EQ(Picture(*h), up[0].get());
}

TEST_F(HandTest, FollowingThePointerOnlyWhileNoFingerIsDown) {
    HandController::isHandFollowMouse = true;
    HandController* h = MakeOverlay();
    Frames(1);
    EXPECT_TRUE(Shown(*h)) << "shown from the first frame";
    Touch::Of(*world).Hover({300, 400});
    Frames(1);
    EXPECT_EQ(At(*h), glm::vec2(300 - 540, 400 - 960));

    // A second finger holds the hand while the mouse moves on.
    Touch::Of(*world).Down(1, {700, 800});
    Frames(1);
    Touch::Of(*world).Hover({320, 420});
    Frames(2);
    EXPECT_EQ(At(*h), glm::vec2(700 - 540, 800 - 960)) << "not the pointer while a finger is down";

    Touch::Of(*world).Up(1, {700, 800});
    Frames(2);
    EXPECT_EQ(At(*h), glm::vec2(320 - 540, 420 - 960)) << "the pointer again";
    Frames(60);
    EXPECT_TRUE(Shown(*h)) << "stays visible after the release";
}

TEST_F(HandTest, SetHandTypeCyclesAndPlacesTheSpritesHotSpot) {
    HandController* h = MakeOverlay(3);
    Frames(1);
    struct Row {
        int handType;
        int index;
    };
    // Past the last look the types cycle; below 1 they pick the first.
    for (const Row row : {Row{1, 0}, Row{4, 0}, Row{3, 2}, Row{2, 1}, Row{0, 0}, Row{-4, 0}}) {
        h->SetHandType(row.handType);
        EXPECT_EQ(HandController::HandTypeIndex(), row.index) << row.handType;
        EXPECT_EQ(Picture(*h), down[static_cast<size_t>(row.index)].get()) << row.handType;
    }
    // A hot spot at the top-left pixel corner of a 100 x 200 sprite: pivot (0, 1), that corner
    // on the hand's position.
    down[1] = MakeSprite(100, 200, {0, 200});
    h->fingerDownSprites[1] = down[1].get();
    h->handImg->GetRectTransform()->SetAnchoredPosition({30, 30});
    h->SetHandType(2);
    EXPECT_EQ(h->handImg->GetRectTransform()->Pivot(), glm::vec2(0, 1));
    EXPECT_EQ(h->handImg->GetRectTransform()->AnchoredPosition(), glm::vec2(0, 0));
}

TEST_F(HandTest, ASecondOverlayInTheProcessKeepsTheHandType) {
    HandController::SetHandTypeIndex(3);
    MakeOverlay(3);
    Frames(1);
    EXPECT_EQ(HandController::HandTypeIndex(), 2);
    // A new scene: the index now counts from 0, and the third look stays.
    world.reset();
    world = std::make_unique<World>();
    HandController* second = MakeOverlay(3);
    Frames(1);
    EXPECT_EQ(HandController::HandTypeIndex(), 2);
    EXPECT_EQ(Picture(*second), down[2].get());
}

// The overlay leaves the touch layer it joined, its own world's, whether it goes alone or with
// its world; touches after that reach nothing of it.
TEST_F(HandTest, ItLeavesTheTouchLayerItJoinedWhenDestroyed) {
    HandController* h = MakeOverlay();
    EXPECT_EQ(Listeners(*world), (std::array<int, 3>{0, 0, 0})) << "they join before the first frame";
    Frames(1);
    EXPECT_EQ(Listeners(*world), (std::array<int, 3>{1, 1, 1}));
    std::array<int, 3> atDestroy{-1, -1, -1};
    GameObject* overlay = h->GetGameObject();
    overlay->AddComponent<ListenerProbe>()->seen = &atDestroy;
    world->Destroy(overlay);
    Frames(1);
    EXPECT_EQ(atDestroy, (std::array<int, 3>{0, 0, 0}));
    Touch::Of(*world).Down(0, {100, 200});
    Frames(1);
    Touch::Of(*world).Up(0, {100, 200});
    Frames(2);

    // With its world: the overlay leaves as the world closes, and the next world's touch layer
    // starts with no listener; touches there call nothing freed (the sanitizer build would stop).
    h = MakeOverlay();
    Frames(1);
    EXPECT_EQ(Listeners(*world), (std::array<int, 3>{1, 1, 1}));
    atDestroy = {-1, -1, -1};
    h->GetGameObject()->AddComponent<ListenerProbe>()->seen = &atDestroy;
    world.reset();
    EXPECT_EQ(atDestroy, (std::array<int, 3>{0, 0, 0}));
    world = std::make_unique<World>();
    EXPECT_EQ(Listeners(*world), (std::array<int, 3>{0, 0, 0}));
    Touch::Of(*world).Down(0, {100, 200});
    Frames(1);
    Touch::Of(*world).Up(0, {100, 200});
    Frames(2);
}

TEST_F(HandTest, SettersApplyAtOnce) {
    HandController::isHandShadow = true;
    HandController::handRotation = 30;
    HandController* h = MakeOverlay();
    Frames(1);
    EXPECT_TRUE(h->handShadow->IsEnabled());
    EXPECT_NEAR(h->handImg->GetTransform()->LocalEulerAngles().z, 30, 1e-3);
    h->SetHandShadow(false);
    EXPECT_FALSE(h->handShadow->IsEnabled());
    EXPECT_FALSE(HandController::isHandShadow);
    h->SetHandFollowMouse(true);
    EXPECT_TRUE(Shown(*h));
    h->SetHandRotation(-90);
    EXPECT_NEAR(h->handImg->GetTransform()->LocalEulerAngles().z, 270, 1e-3);
}

TEST(CaptureFrame, FullHeightCentredInWholePixels) {
    struct Row {
        int width, height;
        Rect frame;
    };
    const Row rows[] = {
        {1080, 1920, {0, 0, 1080, 1920}},    {1536, 2048, {192, 0, 1152, 2048}},
        {1920, 1080, {658, 0, 603, 1080}},   // unit 67, from 67.5
        {1080, 2340, {-117, 0, 1314, 2340}}, // wider than the screen
        {720, 1280, {0, 0, 720, 1280}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(HandController::FrameRectFor(r.width, r.height, {9, 16}), r.frame)
            << r.width << "x" << r.height;
    EXPECT_EQ(HandController::FrameRectFor(1920, 1080, {4, 3}), (Rect{240, 0, 1440, 1080}));
}

TEST_F(HandTest, TheDebugViewOutlinesTheFrameEdgesInRed) {
    Screen::Set(1920, 1080, 96);
    HandController::isFrame16x9 = true;
    HandController* h = MakeOverlay();
    Frames(1);
    EXPECT_TRUE(Gui::Quads().empty()) << "only while the debug view is on";
    DebugView::Of(*world).SetOn(true);
    Frames(1);
    EXPECT_EQ(h->frameRect, (Rect{658, 0, 603, 1080}));
    std::vector<GuiQuad> red;
    for (const GuiQuad& q : Gui::Quads())
        if (q.tint == Color{1, 0, 0, 1}) red.push_back(q);
    ASSERT_EQ(red.size(), 2u);
    // Bars 10 wide, their thickness centred half a pixel to the left of the edge going down,
    // to the right going up; each the screen's height.
    for (auto [q, centre] : {std::pair{red[0], 657.5f}, std::pair{red[1], 1261.5f}}) {
        float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
        for (glm::vec2 c : q.corners) {
            lo = std::min(lo, c.x);
            hi = std::max(hi, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        EXPECT_NEAR((lo + hi) / 2, centre, 1e-3);
        EXPECT_NEAR(hi - lo, 10, 1e-3);
        EXPECT_NEAR(top, 0, 1e-3);
        EXPECT_NEAR(bottom, 1080, 1e-3);
    }
    // A frame wider than the screen is outlined too (off the screen's sides).
    Screen::Set(1080, 2340, 420);
    Frames(1);
    EXPECT_EQ(h->frameRect, (Rect{-117, 0, 1314, 2340}));
    int edges = 0;
    for (const GuiQuad& q : Gui::Quads()) edges += q.tint == Color{1, 0, 0, 1};
    EXPECT_EQ(edges, 2);
    HandController::isFrame16x9 = false;
    Frames(1);
    for (const GuiQuad& q : Gui::Quads()) EXPECT_NE(q.tint, (Color{1, 0, 0, 1}));
}

} // namespace
