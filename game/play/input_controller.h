#pragma once

#include "game/data/object_type.h"
#include "game/flow/game_events.h"
#include "game/play/sensor.h"
#include "platform/input/finger.h"
#include "platform/object/component.h"
#include "platform/world/job.h"

class ItemInfoUI;

/// On every slot of a level model: the type of piece it accepts.
class ItemObjectInfo final : public engine::Component {
    SNAPFIT_OBJECT(ItemObjectInfo)
public:
    ObjectType type = ObjectType::None;
    /// Called with false when a piece lands here: hides the slot's marker, when it has one.
    void SetActiveMesh(bool mesh);

private:
    friend struct ItemObjectInfoFields;
    /// The slot's marker (a stand-in of the missing piece).
    engine::Ref<engine::GameObject> meshRenderer;
};

/// On the root of every piece: its type and the probe that finds the slot under it.
class ItemDrag final : public engine::Component {
    SNAPFIT_OBJECT(ItemDrag)
public:
    ObjectType type = ObjectType::None;
    engine::Ref<Sensor> sensor;
    /// The visible part that glides into the slot alone, or none when the whole piece does.
    engine::Ref<engine::GameObject> itemChild;

    void Start() override;
    /// The slot under the piece: the ItemObjectInfo on the object the sensor hit, or none.
    ItemObjectInfo* CheckRaycast();
};

/// The drag of one piece from the strip into the model, and the report of every lift.
///
/// A drag belongs to the finger that pressed its card, and ends at that finger's lift: the
/// lift decides the drop at once and hands the outcome to its own report 0.25 s later, so a
/// card pressed meanwhile starts a new drag that the old report leaves alone. A press while a
/// piece is held (a second finger) first drops the held piece back as a failed drop.
class InputController final : public engine::Component {
    SNAPFIT_OBJECT(InputController)
public:
    static constexpr float REPORT_DELAY = 0.25f;

    engine::Ref<ItemDrag> item;

    void Start() override;
    void OnFingerDown(const engine::Finger& finger);
    void OnFingerUpdate(const engine::Finger& finger);
    void OnFingerUp(const engine::Finger& finger);
    /// Holds this card and piece as the current drag, of finger 0.
    void SetInfo(ItemInfoUI* _itemInfoUI, ItemDrag* _item);
    /// The card press: any piece still held is dropped back first.
    void StartDrag(ItemInfoUI* card, ItemDrag* piece, int finger);
    ItemInfoUI* HeldCard() const;

private:
    void Drop(bool fromLift);
    void Move(ItemObjectInfo* info, ItemInfoUI* card, ItemDrag* piece);
    engine::Routine IeOnFingerUp(ObjectType type, bool success);
    void ResetMatchEvent();

    MatchSuccessEvent matchSuccessEvent;
    engine::Ref<ItemInfoUI> itemInfoUI;
    int dragFinger = -1;
    glm::vec3 vtPos{0.0f};
};
