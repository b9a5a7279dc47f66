#pragma once

#include "game/data/object_type.h"
#include "game/flow/game_events.h"
#include "game/play/item_drag.h"
#include "platform/input/finger.h"
#include "platform/object/component.h"
#include "platform/object/method_binding.h"
#include "platform/routine/routine.h"

#include <glm/vec3.hpp>

class ItemInfoUI;
class ItemObjectInfo;

/// The drag of one piece from the strip into the model, and the report of every lift.
///
/// A drag belongs to the finger that pressed its card, and ends at that finger's lift: the
/// lift decides the drop at once and hands the outcome to its own report 0.25 s later, so a
/// card pressed meanwhile starts a new drag that the old report leaves alone. A press while a
/// piece is held (a second finger) first drops the held piece back as a failed drop. An
/// accepted drop marks its card matched at once, so the card takes no press from then on.
/// A level change cancels the drag (the piece goes, the lift reports a failure) and turns
/// the reports still pending into failures: a drop counts only on the level it was made in.
class InputController final : public engine::Component {
    SNAPFIT_OBJECT(InputController)
public:
    static constexpr float REPORT_DELAY = 0.25f;
    /// How long an accepted piece glides into its slot: a piece with a separate visible part
    /// sends that part alone, quicker.
    static constexpr float CHILD_GLIDE = 0.1f;
    static constexpr float PIECE_GLIDE = 0.2f;

    engine::Ref<ItemDrag> item;
    /// Called as a drop is decided, for the scene's feedback (a sound, a vibration): a piece
    /// going into its slot, or a piece refused.
    engine::BoundEvent<> onSnap;
    engine::BoundEvent<> onRefuse;

    /// The drop being reported, for those events' handlers: where it happened (the slot a
    /// piece goes into, or where a refused piece vanished), the object that glides into the
    /// slot (none for a refusal) and how long that glide takes.
    struct DropInfo {
        glm::vec3 position{0.0f};
        engine::Ref<engine::Transform> piece;
        float glide = 0;
    };
    const DropInfo& LastDrop() const { return lastDrop; }

    void Start() override;
    void OnFingerDown(const engine::Finger& finger);
    void OnFingerUpdate(const engine::Finger& finger);
    void OnFingerUp(const engine::Finger& finger);
    /// Holds this card and piece as the current drag, of finger 0.
    void SetInfo(ItemInfoUI* _itemInfoUI, ItemDrag* _item);
    /// The card press: any piece still held is dropped back first.
    void StartDrag(ItemInfoUI* card, ItemDrag* piece, int finger);
    ItemInfoUI* HeldCard() const;
    /// The level is going: the held piece is destroyed (its card shows its picture again),
    /// reported as a failed drop, and reports still pending report failures.
    void CancelDrag();

private:
    void Drop(bool fromLift);
    void Move(ItemObjectInfo* info, ItemInfoUI* card, ItemDrag* piece);
    engine::Routine IeOnFingerUp(ObjectType type, bool success, int madeIn);
    void Report(ObjectType type, bool success);
    void ResetMatchEvent();

    MatchSuccessEvent matchSuccessEvent;
    engine::Ref<ItemInfoUI> itemInfoUI;
    int dragFinger = -1;
    /// Counts level changes: a report made before the last one no longer counts.
    int epoch = 0;
    glm::vec3 vtPos{0.0f};
    DropInfo lastDrop;
};
