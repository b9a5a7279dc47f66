#pragma once

#include "game/data/object_type.h"
#include "platform/object/component.h"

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
