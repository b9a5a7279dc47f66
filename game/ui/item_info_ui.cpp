/*
 * Runs one card of the strip, from press to match. A press spawns the card's piece in the world,
 * hands it to the InputController as a drag and hides the picture; SetEnableImg later brings the
 * picture back with a short pop. A match event of the card's own type sets a flag that refuses
 * further presses and keeps the picture from returning. The type stored by SetInfo is the key to
 * both the sprite and the piece, so it has to be set before a press.
 */
#include "game/ui/item_info_ui.h"

#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/play/item_drag.h"
#include "platform/camera/camera.h"
#include "platform/input/touch.h"
#include "platform/object/reflect.h"
#include "platform/time/reduced_motion.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"
#include "platform/world/world.h"

using Orvel::Core::Runtime::EventManager::EventManager;
using MatchDelegate = EventManager::EventDelegate<MatchSuccessEvent>;

void ItemInfoUI::Start() {
    EventManager::Instance()->AddListener(MatchDelegate::Bind<&ItemInfoUI::MatchSuccessEventCallback>(this));
}

void ItemInfoUI::OnDestroy() {
    // Built again from the same method and object, so that it names the listener that Start added.
    EventManager::Instance()->RemoveListener(
        MatchDelegate::Bind<&ItemInfoUI::MatchSuccessEventCallback>(this));
}

void ItemInfoUI::SetInfo(int id) {
    // Ids count from 0 and piece types from 1: id 0 gives the type of value 1. A match already
    // recorded is not cleared here.
    objectType = static_cast<ObjectType>(id + 1);
    Id = id;
    LevelData* level = GameManager::Instance()->gameData->GetCurrentLevelData();
    img->SetSprite(level->objectData->spriteDict.at(objectType).Get());
}

void ItemInfoUI::PointerDown() {
    engine::PointerEventData press;
    // This form carries no finger, so the drag is tied to finger 0.
    press.fingerIndex = 0;
    press.position = engine::Touch::Get().PointerPosition();
    PointerDown(press);
}

void ItemInfoUI::PointerDown(const engine::PointerEventData& press) {
    // A press can come at any moment: after the card's match, while its own piece is out
    // (another finger), or while a level is being built. None of them starts a drag.
    if (matched) return;
    GameController* controller = GameController::Instance();
    if (!controller || !controller->TakesPresses()) return;
    InputController* input = controller->inputController.Get();
    if (input->HeldCard() == this) return;
    // Spawned only after the tests above, so a refused press leaves no stray piece in the world.
    engine::GameObject* piece = SpawnItem(press.position);
    // The held drag (another card's) goes back first, so its picture comes back before this
    // one's is hidden.
    input->StartDrag(this, piece->GetComponent<ItemDrag>(), press.fingerIndex);
    img->SetEnabled(false);
}

engine::GameObject* ItemInfoUI::SpawnItem(glm::vec2 screen) {
    const glm::vec3 world = engine::Camera::Main()->ScreenToWorldPoint(glm::vec3(screen, 0));
    LevelData* level = GameManager::Instance()->gameData->GetCurrentLevelData();
    const engine::GameObject& piece = *level->objectData->sceneNodeDict.at(objectType);
    const engine::Transform* t = piece.GetTransform();
    // The finger gives x and y; depth and turn stay those of the authored piece.
    return engine::Instantiate(piece, glm::vec3(world.x, world.y, t->Position().z), t->Rotation());
}

void ItemInfoUI::SetEnableImg() {
    if (matched) return;
    img->SetEnabled(true);
    // With reduced motion the picture is simply back, at its own size.
    if (popDuration > 0 && !engine::ReducedMotion::On()) {
        // Two pops running at once would both write the scale.
        if (pop) pop.Stop();
        pop = StartCoroutine(IePop());
    }
}

engine::Routine ItemInfoUI::IePop() {
    engine::Transform* t = img->GetTransform();
    for (float e = 0; e < popDuration; e += engine::Time::DeltaTime()) {
        // At e = 0 the scale is popFrom. OutBack runs past 1 before it settles: with popFrom 0.6,
        // an eased value of 1.1 gives 0.6 + 0.4 * 1.1 = 1.04.
        const float s = popFrom + (1.0f - popFrom) * engine::Evaluate(engine::Ease::OutBack, e / popDuration);
        t->SetLocalScale({s, s, 1});
        co_yield nullptr;
    }
    // The loop ends at the first frame past popDuration, so the last scale it set is rarely
    // exactly 1.
    t->SetLocalScale({1, 1, 1});
}

void ItemInfoUI::SetMatched() {
    matched = true;
    itemRaycast->raycastTarget = false;
}

void ItemInfoUI::MatchSuccessEventCallback(const MatchSuccessEvent& e) {
    if (objectType == e.Type) SetMatched();
}

SNAPFIT_REGISTER(ItemInfoUI, void) {
    // The picture and the press area are used without a null test, hence Required. The casts pick
    // one of the two PointerDown overloads.
    t.Field("img", &ItemInfoUI::img)
        .Required()
        .Field("itemRaycast", &ItemInfoUI::itemRaycast)
        .Required()
        .Method("PointerDown", static_cast<void (ItemInfoUI::*)()>(&ItemInfoUI::PointerDown))
        .Method("PointerDown",
                static_cast<void (ItemInfoUI::*)(const engine::PointerEventData&)>(&ItemInfoUI::PointerDown))
        .Field("popFrom", &ItemInfoUI::popFrom, engine::FieldRange::Between(0, 1))
        .Field("popDuration", &ItemInfoUI::popDuration, engine::FieldRange::Between(0, 2))
        .Method("SetEnableImg", &ItemInfoUI::SetEnableImg);
}
