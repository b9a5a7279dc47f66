#pragma once

#include "game/data/object_type.h"
#include "game/flow/game_events.h"
#include "platform/object/component.h"
#include "platform/routine/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handlers.h"

/// One card of the bottom strip: its piece's picture, its type and its press area.
class ItemInfoUI final : public engine::Component {
    SNAPFIT_OBJECT(ItemInfoUI)
public:
    engine::Ref<engine::Image> img;
    ObjectType objectType = ObjectType::None;
    engine::Ref<engine::Image> itemRaycast;
    /// The card's current position in the strip, 0 for the leftmost.
    int Id = 0;
    /// The picture's return: it grows from popFrom of its size to its own with a slight
    /// overshoot, over popDuration seconds (0, or reduced motion: at once).
    float popFrom = 0.6f;
    float popDuration = 0.25f;

    void Start() override;
    void OnDestroy() override;

    void SetInfo(int id);
    /// The press: hides the picture, spawns the piece under the finger and starts its drag.
    void PointerDown();
    /// The same, knowing which finger pressed, so the drag follows that finger.
    void PointerDown(const engine::PointerEventData& press);
    /// Shows the picture again, unless the card has been matched.
    void SetEnableImg();
    /// The card's piece is in its slot: no more presses, and the picture stays hidden.
    void SetMatched();
    bool IsMatched() const { return matched; }

private:
    engine::GameObject* SpawnItem(glm::vec2 screen);
    void MatchSuccessEventCallback(const MatchSuccessEvent& e);
    engine::Routine IePop();
    engine::RoutineHandle pop;
    bool matched = false;
};
