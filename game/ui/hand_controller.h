#pragma once

#include "core/singleton/singleton.h"
#include "platform/assets/template.h"
#include "platform/base/rect.h"
#include "platform/fx/particle_system.h"
#include "platform/input/finger.h"
#include "platform/routine/routine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/shadow.h"

#include <glm/vec2.hpp>
#include <vector>

/// A hand drawn over the game for screen capture, on its own overlay canvas: it jumps to each
/// finger that touches and follows it, shows a pressing pose with a click effect 0.1 s after
/// the finger goes down and the lifted pose 0.1 s after it comes up, then hides `tapTime`
/// later; it can follow the mouse while no finger is down. It only listens to the touch layer
/// and draws. Its settings are process-wide and all off by default: the program turns them
/// on for a capture (--hand and the options after it).
///
/// A hint in the game may also drive the hand through HandDown, UpdateHandPos and HandUp
/// between BeginGuided and EndGuided, whatever the settings: real touches then still show the
/// hand only with isShowHand on, and a finger going down then ends the guiding.
///
/// The overlay rectangle is the canvas's own; the hand's rectangle is a direct child anchored
/// at the overlay's pivot, and the picture a child of the hand's rectangle.
class HandController final : public Orvel::Core::Runtime::Singleton::Singleton<HandController> {
    SNAPFIT_OBJECT(HandController)
public:
    // Process-wide settings.
    static inline bool isShowHand = false;
    static inline bool isHandShadow = false;
    static inline bool isHandFollowMouse = false;
    /// Added to every hand position, in the overlay's units.
    static inline glm::vec2 handOffset{0.0f};
    /// Degrees about the screen normal, applied before the first frame.
    static inline float handRotation = 0;
    static inline bool isFrame16x9 = false;
    /// The capture frame's proportions, width by height.
    static inline glm::ivec2 frameSize{9, 16};

    /// Before the first frame: the hand type (counted from 1) to apply. After SetHandType: the
    /// index (from 0) of the current hand's sprites in the two lists.
    static int HandTypeIndex() { return handTypeIndex_; }
    /// Sets the hand type (counted from 1) that the next overlay to start applies.
    static void SetHandTypeIndex(int handType) {
        handTypeIndex_ = handType;
        indexFromZero_ = false;
    }

    /// Every process-wide setting at once, with the same defaults, so that a program sets them
    /// for a run in one call and puts the earlier ones back after it.
    struct Settings {
        bool isShowHand = false;
        bool isHandShadow = false;
        bool isHandFollowMouse = false;
        glm::vec2 handOffset{0.0f};
        float handRotation = 0;
        bool isFrame16x9 = false;
        glm::ivec2 frameSize{9, 16};
        int handType = 1; ///< counted from 1, applied by the next overlay to start
    };
    /// The settings as they are now; the hand type is the current one counted from 1, whether
    /// an overlay has applied it yet or not.
    static Settings CurrentSettings();
    /// Sets every process-wide setting; an overlay already started keeps what it applied.
    static void ApplySettings(const Settings& settings);

    engine::Ref<engine::ParticleSystem> clickEff;
    engine::Ref<engine::RectTransform> handTrans;
    engine::Ref<engine::Image> handImg;
    engine::Ref<engine::Shadow> handShadow;
    std::vector<engine::Ref<engine::Sprite>> fingerUpSprites;
    std::vector<engine::Ref<engine::Sprite>> fingerDownSprites;
    /// Seconds the hand keeps its pose at the end of the press and release.
    float tapTime = 0.2f;
    engine::Ref<engine::RectTransform> rectTrans;
    bool isHolding = false;
    engine::Ref<engine::Canvas> canvas;
    /// The capture frame in screen pixels, y = 0 at the top (CalculateFrameRect).
    engine::Rect frameRect{};

    /// Chooses the hand look, counted from 1; types past the last cycle round, and types below
    /// 1 pick the first.
    void SetHandType(int handType);
    void SetHandFollowMouse(bool follow);
    void SetHandShadow(bool isShadow);
    void SetHandRotation(int rotation);
    /// A finger went down, moved, came up at this screen point (pixels, origin bottom-left).
    /// With isShowHand off they do nothing, unless the hand is guided.
    void HandDown(glm::vec2 screenPoint);
    void UpdateHandPos(glm::vec2 screenPoint);
    void HandUp(glm::vec2 screenPoint);

    /// From now on HandDown, UpdateHandPos and HandUp show the hand even with isShowHand off,
    /// for a hint that demonstrates a move; the pointer-following pauses meanwhile.
    void BeginGuided();
    /// Ends that: the hand is hidden at once (unless it follows the pointer), and the press and
    /// release routines started while it was guided are stopped, so none of them changes it later.
    void EndGuided();
    bool IsGuided() const { return guided_; }
    /// Seconds from HandUp until the release routine hides the hand.
    float ReleaseTime() const;

    /// Recomputes frameRect: the screen's full height, `frameSize` proportions, centred.
    void CalculateFrameRect();
    /// The frame for a screen of this size, in whole pixels (integer arithmetic).
    static engine::Rect FrameRectFor(int screenWidth, int screenHeight, glm::ivec2 size);
    /// Outlines the frame's left and right edges in red on the immediate-mode GUI, when
    /// `isFrame16x9` is on; the debug view's gizmo pass runs it.
    void DrawFrameOutline();

    void OnFingerDown(const engine::Finger& finger);
    void OnFingerUpdate(const engine::Finger& finger);
    void OnFingerUp(const engine::Finger& finger);

    void Init() override {}
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine CoHandDown();
    engine::Routine CoHandUp();
    bool ToLocal(glm::vec2 screenPoint, glm::vec2& local) const;

    bool guided_ = false;
    /// The press's and the release's routines started while guided (one of each at a time).
    engine::RoutineHandle guidedDown_;
    engine::RoutineHandle guidedUp_;

    static inline int handTypeIndex_ = 1;
    /// Whether handTypeIndex_ already holds an index from 0 (a hand type has been applied).
    static inline bool indexFromZero_ = false;
};
