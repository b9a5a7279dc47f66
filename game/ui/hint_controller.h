#pragma once

#include "core/tutorial/guide_mask.h"
#include "game/data/object_type.h"
#include "game/ui/hand_controller.h"
#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/input/finger.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/rect_transform.h"

#include <glm/vec2.hpp>

class ItemInfoUI;
class ItemObjectInfo;

/// Shows a player a move that fits: the hand presses a card, carries a ghost of its piece to
/// the piece's slot and lifts, again and again, until the player takes over. It injects no
/// touches: the hand, the ghost and the mask are drawn, and the game never hears of them.
///
/// - The first-run guide: on level number 0 until the run's first successful drop,
///   `guideDelay` seconds after the strip comes to rest. The guide mask darkens everything but
///   the first card; while the hand carries, its hole is over the slot instead. It takes no
///   press (any card, the speaker button, can be pressed whenever the player likes). A card
///   press ends it, a touch elsewhere does not; a drop that misses brings it back after
///   `idleTime` without a touch.
/// - The idle hint: on any other level (or after that first success) once nothing has touched
///   the screen for `idleTime` seconds, the first card still in the strip and its slot, without
///   the mask. Any touch ends it, and the idle time starts again.
/// Neither shows while a level loads, a piece is held or glides in, the win plays or a panel
/// shows; nor while the strip moves. The level number is the only thing read of the player's
/// progress: nothing is saved.
///
/// With reduced motion the hand moves at REDUCED_MOTION_PACE of `handSpeed`. What it shows is read
/// through Current (the trace does).
class HintController final : public engine::Component {
    SNAPFIT_OBJECT(HintController)
public:
    /// The hint that started last, while it lives: a scene has one.
    static HintController* Current() { return current_.Get(); }

    /// The object of the first-run guide's mask (a GuideMask, on a canvas above the game's UI
    /// and below the hand's).
    engine::Ref<engine::GameObject> mask;
    /// A rectangle on the mask's canvas, anchored and pivoted at its middle (as a rectangle is
    /// unless authored otherwise), that is sized and placed over a card or a slot for the mask's
    /// hole to take its layout from.
    engine::Ref<engine::RectTransform> holeRect;
    /// The object of the hand overlay (its HandController).
    engine::Ref<engine::GameObject> hand;
    /// The root, kept hidden, under which a ghost of the piece is made while the hand carries
    /// it: a scene root with a DrawOver (so it is drawn over the UI) and a MeshGhost.
    engine::Ref<engine::GameObject> ghost;
    engine::Color maskColor{0.04f, 0.07f, 0.15f, 0.72f};
    /// Seconds after a level 0 strip comes to rest before the first-run guide shows.
    float guideDelay = 0.5f;
    /// Seconds without a touch before a hint shows.
    float idleTime = 6.0f;
    /// The hand's speed on its way from the card to the slot, in canvas units a second.
    float handSpeed = 900.0f;
    /// Seconds the hand presses the card before it carries the piece.
    float pressTime = 0.6f;
    /// Seconds the ghost stays in the slot after the lift.
    float dropTime = 0.35f;
    /// Seconds between the hand's leaving and its next press, on top of its release.
    float restTime = 0.4f;
    /// How far the mask's hole reaches past the card or the slot, in canvas units; around a card
    /// never past half the gap to the next one, which stays dark.
    static constexpr float HOLE_PADDING = 24.0f;
    /// With reduced motion the hand moves at this share of `handSpeed`.
    static constexpr float REDUCED_MOTION_PACE = 0.5f;

    /// Any finger going down, moving or coming up: bound in the scene to the touch layer's
    /// notifications (a FingerEvents on the hint's object).
    void OnTouch(const engine::Finger& finger);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    Orvel::Core::Runtime::Tutorial::GuideMask* Mask() const { return mask_.Get(); }
    HandController* Hand() const { return hand_.Get(); }

    /// A move is being shown (from the frame it starts to the frame it ends).
    bool IsShowing() const { return phase_ != Phase::Off; }
    bool IsGuide() const { return IsShowing() && guide_; }
    /// The card and slot being shown, while showing (none otherwise).
    ItemInfoUI* ShownCard() const;
    ItemObjectInfo* ShownSlot() const;
    /// Where a slot's piece goes on the screen, in pixels, as the main camera sees it: around
    /// the shapes of its marker (the stand-in for the missing piece), or a card's size around
    /// its point when it has none.
    static engine::Rect SlotScreenRect(const ItemObjectInfo& slot, float cardPixels);

private:
    enum class Phase { Off, Press, Carry, Drop, Rest };

    /// The game waits for the player's next move: a level in play, no piece held or gliding,
    /// no win or panel, the strip at rest.
    bool GameWaits() const;
    /// The move to show (a card and the slot of its type), once the game waits.
    bool FindMove(bool guide, ItemInfoUI*& card, ItemObjectInfo*& slot) const;
    /// Level number 0 and no successful drop yet in this run.
    bool GuideDue() const;
    void Show(ItemInfoUI* card, ItemObjectInfo* slot, bool guide);
    void Hide();
    void Enter(Phase phase);
    void Advance(float dt);
    /// The mask's hole over this screen rectangle (pixels), grown by the padding, or by `maxPad`
    /// pixels if that is less.
    void ShapeHole(const engine::Rect& pixels, float maxPad);
    /// Half the gap in pixels between the shown card and the nearest other card in the strip.
    float RoomAroundCard(const engine::Rect& card) const;
    void MakeGhost();
    void ClearGhost();
    /// Puts the ghost under this screen point, at its piece's depth.
    void PlaceGhost(glm::vec2 screen);
    float CanvasScale() const;

    static inline engine::Ref<HintController> current_;
    // The components of `mask` and `hand`, found before the first frame.
    engine::Ref<Orvel::Core::Runtime::Tutorial::GuideMask> mask_;
    engine::Ref<HandController> hand_;
    engine::Ref<ItemInfoUI> card_;
    engine::Ref<ItemObjectInfo> slot_;
    Phase phase_ = Phase::Off;
    bool guide_ = false;
    /// The first-run guide has shown in this run: from then on it comes back after idleTime.
    bool guideShown_ = false;
    /// A drop has succeeded in this run: the first-run guide is over for good.
    bool placed_ = false;
    bool touched_ = false;
    float idle_ = 0;
    float phaseTime_ = 0;
    float carryTime_ = 0;
    float ghostDepth_ = 0;
    engine::Rect hole_{};
    bool holeShaped_ = false;
};
