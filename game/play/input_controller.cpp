/*
 * Carries a piece from the card press to the match event. StartDrag takes hold of card, piece and
 * finger, and OnFingerUpdate moves the piece. A lift, a second press or CancelDrag ends the hold
 * through Drop, which either sends the piece gliding with Move or destroys it. Drop then starts a
 * report that waits, compares its epoch with the current one and raises the event.
 */
#include "game/play/input_controller.h"

#include "core/utils/wait_utils.h"
#include "game/play/item_object_info.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/camera/camera.h"
#include "platform/object/reflect.h"
#include "platform/tween/tween.h"
#include "platform/world/job.h"
#include "platform/world/world.h"

using Orvel::Core::Runtime::EventManager::EventManager;
using Orvel::Core::Runtime::Utils::WaitUtils;

void InputController::Start() { matchSuccessEvent = MatchSuccessEvent(); }

void InputController::OnFingerDown(const engine::Finger&) {}

void InputController::OnFingerUpdate(const engine::Finger& finger) {
    if (!item || finger.index != dragFinger) return;
    const glm::vec3 world = engine::Camera::Main()->ScreenToWorldPoint(glm::vec3(finger.screenPosition, 0));
    engine::Transform* t = item->GetTransform();
    // Only x and y follow the finger; the piece keeps its own depth.
    t->SetPosition({world.x, world.y, t->Position().z});
}

void InputController::OnFingerUp(const engine::Finger& finger) {
    if (item && finger.index == dragFinger) {
        Drop(true);
        return;
    }
    if (finger.index == dragFinger) {
        // Its piece went some other way: the card gets its picture back.
        if (itemInfoUI) itemInfoUI->SetEnableImg();
        itemInfoUI = nullptr;
        dragFinger = -1;
    }
    // A lift with no piece of its own reports a failed drop all the same.
    Report(ObjectType::None, false);
}

// Overwrites whatever is held without dropping it, so StartDrag clears the old piece first and
// puts the real finger in afterwards.
void InputController::SetInfo(ItemInfoUI* _itemInfoUI, ItemDrag* _item) {
    itemInfoUI = _itemInfoUI;
    item = _item;
    dragFinger = 0;
}

void InputController::StartDrag(ItemInfoUI* card, ItemDrag* piece, int finger) {
    // Must come before SetInfo, which would replace the references to the old piece and leave it
    // lying in the scene.
    if (item) Drop(false);
    SetInfo(card, piece);
    dragFinger = finger;
}

// Tied to the piece, so a card whose piece has gone no longer counts as held.
ItemInfoUI* InputController::HeldCard() const { return item ? itemInfoUI.Get() : nullptr; }

void InputController::CancelDrag() {
    // Raised before the Drop below: the held piece's report carries the new epoch and fails by its
    // own flag, while reports already waiting fail by the mismatch.
    ++epoch;
    if (item)
        Drop(false);
    else if (itemInfoUI)
        itemInfoUI->SetEnableImg(); // its piece went some other way
    item = nullptr;
    itemInfoUI = nullptr;
    dragFinger = -1;
}

void InputController::Drop(bool fromLift) {
    ItemDrag* piece = item.Get();
    ItemInfoUI* card = itemInfoUI.Get();
    // Cleared before anything else runs, so an onSnap or onRefuse handler that starts or cancels a
    // drag cannot drop this piece a second time.
    item = nullptr;
    itemInfoUI = nullptr;
    dragFinger = -1;
    ObjectType type = ObjectType::None;
    bool success = false;
    // Only a lift can land a piece; a drop forced by another press or a level change skips the
    // probe and is refused.
    ItemObjectInfo* slot = fromLift ? piece->CheckRaycast() : nullptr;
    // A card already gone (its strip was emptied) has no place to leave: the drop fails.
    if (slot && slot->type == piece->type && card) {
        // Comes before onSnap because it fills lastDrop, which the handlers read through LastDrop.
        Move(slot, card, piece);
        type = slot->type;
        success = true;
        onSnap.Invoke();
    } else {
        lastDrop = {piece->GetTransform()->Position(), nullptr, 0};
        engine::Destroy(piece->GetGameObject());
        if (card) card->SetEnableImg();
        onRefuse.Invoke();
    }
    Report(type, success);
}

// The outcome travels as coroutine arguments, not in fields, so several reports can wait at once
// without overwriting each other.
void InputController::Report(ObjectType type, bool success) {
    auto job = engine::Job::Make(this, IeOnFingerUp(type, success, epoch));
    job->Start();
}

void InputController::Move(ItemObjectInfo* info, ItemInfoUI* card, ItemDrag* piece) {
    // Matched from this moment: the strip keeps its last card, which must not be pressed
    // again before the report turns its press area off.
    card->SetMatched();
    UIMainManager::Instance()->bottomPannel->Remove(card->Id);
    const glm::vec3 slot = info->GetTransform()->Position();
    // The glide ends 0.1 lower in z than the slot: a slot at (3, 4, 5) gives (3, 4, 4.9), while
    // lastDrop keeps the slot's own position.
    vtPos = {slot.x, slot.y, slot.z - 0.1f};
    if (engine::GameObject* child = piece->itemChild.Get())
        lastDrop = {slot, child->GetTransform(), CHILD_GLIDE};
    else
        lastDrop = {slot, piece->GetTransform(), PIECE_GLIDE};
    // Held as Refs and tested in the callbacks, since the slot or the piece may be destroyed while
    // the glide runs.
    engine::Ref<ItemObjectInfo> target = info;
    engine::Ref<engine::GameObject> pieceObject = piece->GetGameObject();
    if (engine::GameObject* child = piece->itemChild.Get()) {
        engine::Ref<engine::GameObject> childRef = child;
        // Freed from the piece so that it can glide alone; the rest of the piece stays behind
        // until the glide completes.
        child->GetTransform()->SetParent(nullptr, true);
        engine::Tweens::Move(child->GetTransform(), vtPos, CHILD_GLIDE)
            ->OnComplete([childRef, target, pieceObject] {
                // The level torn down during the glide takes the piece with it: nothing floats
                // over the next one.
                if (!target) {
                    if (childRef) engine::Destroy(childRef.Get());
                    if (pieceObject) engine::Destroy(pieceObject.Get());
                    return;
                }
                if (!childRef) return;
                // From here on the part belongs to the slot's topmost parent and goes when that
                // goes. The marker is hidden only now, so the slot does not look empty during the
                // glide.
                childRef->GetTransform()->SetParent(target->GetTransform()->Root(), true);
                target->SetActiveMesh(false);
                if (pieceObject) engine::Destroy(pieceObject.Get());
            });
    } else {
        engine::Tweens::Move(piece->GetTransform(), vtPos, PIECE_GLIDE)->OnComplete([pieceObject, target] {
            if (!pieceObject) return;
            if (!target) {
                engine::Destroy(pieceObject.Get());
                return;
            }
            pieceObject->GetTransform()->SetParent(target->GetTransform()->Root(), true);
            target->SetActiveMesh(false);
        });
    }
}

engine::Routine InputController::IeOnFingerUp(ObjectType type, bool success, int madeIn) {
    co_yield WaitUtils::Wait0p25Secs;
    // A success made in epoch 3 and reported in epoch 4 goes out as None and false; the event is
    // raised either way.
    const bool current = madeIn == epoch;
    matchSuccessEvent.Type = current ? type : ObjectType::None;
    matchSuccessEvent.IsSuccess = current && success;
    EventManager::Instance()->Raise(matchSuccessEvent);
    ResetMatchEvent();
}

void InputController::ResetMatchEvent() {
    matchSuccessEvent.IsSuccess = false;
    matchSuccessEvent.Type = ObjectType::None;
}

SNAPFIT_REGISTER(InputController, void) {
    t.Field("onSnap", &InputController::onSnap)
        .Field("onRefuse", &InputController::onRefuse)
        .Method("OnFingerDown", &InputController::OnFingerDown)
        .Method("OnFingerUpdate", &InputController::OnFingerUpdate)
        .Method("OnFingerUp", &InputController::OnFingerUp);
}
