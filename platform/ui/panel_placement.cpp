#include "platform/ui/panel_placement.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <glm/vector_relational.hpp>

namespace engine {
namespace {

/// Grows the box `low`..`high` (in the space of `space`) by every drawn rectangle at or under `t`.
void GrowByDrawn(const Transform& t, const Transform& space, glm::vec2& low, glm::vec2& high) {
    const GameObject& object = *t.GetGameObject();
    if (!object.ActiveSelf()) return;
    const auto* graphic = object.GetComponent<Graphic>();
    const auto* rect = object.GetComponent<RectTransform>();
    if (graphic && graphic->IsEnabled() && rect) {
        const Rect r = rect->BoundsIn(space);
        low = glm::min(low, r.Min());
        high = glm::max(high, r.Max());
    }
    for (const Transform* child : t.Children()) GrowByDrawn(*child, space, low, high);
}

} // namespace

void PanelPlacement::Place() {
    Rect model;
    RectTransform* own = GetComponent<RectTransform>();
    if (!framing || !panel || !own || !framing->FramedRect(model)) return;
    // Hidden (its animator fades this object's group), it needs no place: most frames of a game.
    if (const auto* group = GetComponent<CanvasGroup>(); group && group->IsEnabled() && group->alpha <= 0) {
        if (framing->Reserved()) framing->Release();
        return;
    }
    const Transform* parent = GetTransform()->Parent();
    const float unit = parent ? parent->LossyScale().x : 1.0f; // pixels per canvas unit
    if (unit <= 0) return;

    // The box with all it draws, measured in its own space, whatever scale it has now.
    const Transform& box = *panel->GetTransform();
    glm::vec2 low(1e30f), high(-1e30f);
    GrowByDrawn(box, box, low, high);
    if (high.x <= low.x || high.y <= low.y) return;
    const glm::vec2 size = (high - low) * unit; // pixels, at scale 1
    const glm::vec2 middle = (low + high) * 0.5f;

    const auto width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    const float g = gap * unit, m = margin * unit;
    const float top = (framing->HasArea() ? framing->Area().Max().y : height) - m;
    const auto fit = [&size](const Rect& space) {
        if (space.width <= 0 || space.height <= 0) return 0.0f;
        return std::min({1.0f, space.width / size.x, space.height / size.y});
    };
    const Rect below{m, m, width - 2 * m, model.y - g - m};
    // A claimed share of a wide screen does not depend on where the model is, which moves aside
    // for it; the gap beside the model does.
    const bool claim = room > 0 && width > height;
    const float besideX = claim ? width * (1 - std::min(room, 0.8f)) : model.Max().x + g;
    const Rect beside{besideX, m, width - m - besideX, top - m};
    const float belowScale = claim ? 0.0f : fit(below), besideScale = fit(beside);
    float scale;
    glm::vec2 centre;
    if (belowScale >= besideScale) {
        scale = belowScale;
        centre = below.Center();
    } else {
        scale = besideScale;
        // Level with the model's middle, as far as the free space allows.
        const float half = size.y * scale * 0.5f;
        centre = {beside.Center().x, std::clamp(model.Center().y, beside.y + half, beside.Max().y - half)};
    }
    if (scale <= 0) return;
    if (claim)
        framing->Reserve(centre.x - size.x * scale * 0.5f - g);
    else if (framing->Reserved())
        framing->Release();
    // Only a change is written: the layout and every cache of world poses would redo their work.
    const glm::vec3 scaled(scale, scale, 1);
    if (box.LocalScale() != scaled) panel->GetTransform()->SetLocalScale(scaled);
    const glm::vec2 anchored = (centre - glm::vec2(width, height) * 0.5f) / unit - middle * scale;
    if (glm::any(glm::greaterThan(glm::abs(panel->AnchoredPosition() - anchored), glm::vec2(1e-3f))))
        panel->SetAnchoredPosition(anchored);
    const glm::vec2 pivot = centre / glm::vec2(width, height);
    if (glm::any(glm::greaterThan(glm::abs(own->Pivot() - pivot), glm::vec2(1e-4f)))) own->SetPivot(pivot);
}

void PanelPlacement::OnDisable() {
    if (framing && framing->Reserved()) framing->Release();
}

SNAPFIT_REGISTER(PanelPlacement, void) {
    t.Field("framing", &PanelPlacement::framing)
        .Field("panel", &PanelPlacement::panel)
        .Field("gap", &PanelPlacement::gap, FieldRange::Between(0, 10000))
        .Field("margin", &PanelPlacement::margin, FieldRange::Between(0, 10000))
        .Field("room", &PanelPlacement::room, FieldRange::Between(0, 0.8));
}

} // namespace engine
