#include "game/data/level_data.h"

#include "game/data/object_data.h"
#include "game/play/item_controller.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/play/sensor.h"
#include "platform/anim/animator.h"
#include "platform/camera/camera_framing.h"
#include "platform/object/reflect.h"
#include "platform/physics/collider.h"
#include "platform/render/contact_shadow.h"
#include "platform/render/frame_to_shapes.h"

#include <algorithm>
#include <glm/mat4x4.hpp>

// A level without an item template gives depth 0.
float LevelData::GetZ() const {
    const engine::GameObject* root = item.Get();
    return root ? root->GetTransform()->Position().z : 0.0f;
}

namespace {

std::string TypeName(ObjectType type) {
    const char* name = engine::EnumName(type);
    return name ? name : std::to_string(static_cast<int>(type));
}

// The trigger the level flow sets on the animated model when the level is won.
constexpr const char* WIN_TRIGGER = "Run";

/// Whether a point lies in the box the camera frames for the model, across the screen (the
/// main camera looks along +z): the box its shapes hold with FrameToShapes, else its
/// FrameTarget's own; a model with no target is not framed, and anything goes.
bool InFramedView(const engine::GameObject& model, const glm::vec3& point) {
    const auto* target = model.GetComponent<engine::FrameTarget>();
    if (target == nullptr) return true;
    const engine::Transform& root = *model.GetTransform();
    glm::vec3 low, high;
    if (model.GetComponent<engine::FrameToShapes>() == nullptr ||
        !engine::ShapeBounds(root, glm::mat4(1.0f), false, low, high)) {
        const glm::vec3 centre = root.Position() + target->centre;
        const glm::vec2 half =
            target->size.x > 0 && target->size.y > 0 ? target->size / 2.0f : glm::vec2(target->extent / 2);
        low = centre - glm::vec3(half, 0);
        high = centre + glm::vec3(half, 0);
    }
    // A slot's centre on the box's edge is in view; a hair of slack keeps rounding from refusing it.
    const float slack = 1e-3f * std::max(high.x - low.x, high.y - low.y);
    return point.x >= low.x - slack && point.x <= high.x + slack && point.y >= low.y - slack &&
           point.y <= high.y + slack;
}

/// Whether a piece dropped with its sensor over the slot's centre finds the slot: the piece
/// keeps its template's depth and turn (as a card spawns it) and moves across the screen only.
bool ReachedFromDrop(const Sensor& sensor, const engine::physics::Shape& slot) {
    const glm::vec3 at = sensor.GetTransform()->Position();
    const glm::vec3 centre = slot.BoundingCentre();
    return sensor.Reaches({centre.x, centre.y, at.z}, slot);
}

/// A level can be won: every card's type has a slot in the model, found by the sensor of
/// that type's piece, and the piece can be dragged; the animated model plays on the win.
bool CheckPlayable(const LevelData& d, engine::LoadContext& ctx) {
    const engine::GameObject* model = d.item.Get();
    std::vector<ItemObjectInfo*> slots = model->GetComponentsInChildren<ItemObjectInfo>(true);
    for (auto& [type, node] : d.objectData->sceneNodeDict) {
        const std::string name = TypeName(type);
        const engine::GameObject* piece = node.Get();
        const auto* drag = piece->GetComponent<ItemDrag>();
        if (drag == nullptr || drag->type != type) {
            engine::LoadContext::Scope scope(ctx, "objectData");
            return ctx.Fail("the piece for " + name + " (" + engine::AssetPathOf(d.objectData.Get()) +
                            ") needs an ItemDrag of type " + name + " on its root");
        }
        if (!drag->sensor || !(drag->sensor->raycastLength > 0)) {
            engine::LoadContext::Scope scope(ctx, "objectData");
            return ctx.Fail("the ItemDrag of the piece for " + name +
                            " needs a sensor that reaches (raycastLength more than 0)");
        }
        bool found = false;
        const char* missed = nullptr;
        for (const ItemObjectInfo* slot : slots) {
            if (slot->type != type) continue;
            const engine::GameObject* go = slot->GetGameObject();
            const auto* collider = go->GetComponent<engine::Collider>();
            if (collider == nullptr || !drag->sensor->hitMask.Contains(go->layer)) continue;
            const engine::physics::Shape shape = collider->WorldShape();
            if (!InFramedView(*model, shape.BoundingCentre())) {
                missed = "lies outside the box the camera frames";
            } else if (!ReachedFromDrop(*drag->sensor, shape)) {
                missed = "lies out of reach of the piece's sensor dropped over it";
            } else {
                found = true;
                break;
            }
        }
        if (!found) {
            engine::LoadContext::Scope scope(ctx, "item");
            if (missed != nullptr) return ctx.Fail("the model's slot for " + name + " " + missed);
            return ctx.Fail("the model has no slot for " + name +
                            " that its piece can find (an ItemObjectInfo of that type with a collider, on a "
                            "layer in the piece's sensor hitMask)");
        }
    }
    const engine::GameObject* animated = d.itemAnimtion.Get();
    const auto* controller = animated->GetComponent<ItemController>();
    engine::LoadContext::Scope scope(ctx, "itemAnimtion");
    if (controller == nullptr || !controller->animator)
        return ctx.Fail("the animated model needs an ItemController with an animator on its root");
    // An animator without a controller plays nothing; one with a controller must start on the win.
    const engine::AnimatorController* states = controller->animator->controller.Get();
    if (states != nullptr && !states->HasTrigger(WIN_TRIGGER))
        return ctx.Fail("the animated model's controller " + states->assetPath +
                        " has no transition on the trigger \"" + WIN_TRIGGER + "\"");
    return true;
}

} // namespace

SNAPFIT_REGISTER(LevelData, void) {
    t.Menu("Game Data/Level Data", "LevelData", 0)
        .Field("item", &LevelData::item)
        .Field("itemAnimtion", &LevelData::itemAnimtion)
        .Field("objectData", &LevelData::objectData)
        .Check([](const LevelData& d, engine::LoadContext& ctx) {
            // Has to come before CheckPlayable, which would otherwise follow an empty reference.
            if (!d.item || !d.itemAnimtion || !d.objectData)
                return ctx.Fail("a level needs item, itemAnimtion and objectData");
            return CheckPlayable(d, ctx);
        });
}
