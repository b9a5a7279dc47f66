#include "platform/ui/panel_placement.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/panel_animator.h"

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

bool PanelPlacement::Layout(Fit& fit) const {
    Rect model;
    const RectTransform* own = GetComponent<RectTransform>();
    if (!framing || !panel || !own || !framing->FramedRect(model)) return false;
    const Transform* parent = GetTransform()->Parent();
    const float unit = parent ? parent->LossyScale().x : 1.0f; // pixels per canvas unit
    if (unit <= 0) return false;

    // The box with all it draws, measured in its own space, whatever scale it has now.
    const Transform& box = *panel->GetTransform();
    glm::vec2 low(1e30f), high(-1e30f);
    GrowByDrawn(box, box, low, high);
    if (high.x <= low.x || high.y <= low.y) return false;
    const glm::vec2 size = (high - low) * unit; // pixels, at scale 1
    fit.unit = unit;
    fit.middle = (low + high) * 0.5f;

    const auto width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    const float g = gap * unit, m = margin * unit;
    const float top = (framing->HasArea() ? framing->Area().Max().y : height) - m;
    const auto fits = [&size](const Rect& space) {
        if (space.width <= 0 || space.height <= 0) return 0.0f;
        return std::min({1.0f, space.width / size.x, space.height / size.y});
    };
    const Rect below{m, m, width - 2 * m, model.y - g - m};
    // A claimed share of a wide screen does not depend on where the model is, which moves aside
    // for it; the gap beside the model does.
    fit.claim = room > 0 && width > height;
    const float besideX = fit.claim ? width * (1 - std::min(room, 0.8f)) : model.Max().x + g;
    const Rect beside{besideX, m, width - m - besideX, top - m};
    const float belowScale = fit.claim ? 0.0f : fits(below), besideScale = fits(beside);
    if (belowScale >= besideScale) {
        fit.scale = belowScale;
        fit.centre = below.Center();
    } else {
        fit.scale = besideScale;
        // Level with the model's middle, as far as the free space allows.
        const float half = size.y * fit.scale * 0.5f;
        fit.centre = {beside.Center().x,
                      std::clamp(model.Center().y, beside.y + half, beside.Max().y - half)};
    }
    if (fit.scale <= 0) return false;
    const glm::vec2 drawn = size * fit.scale;
    fit.box = {fit.centre.x - drawn.x * 0.5f, fit.centre.y - drawn.y * 0.5f, drawn.x, drawn.y};
    fit.reserveX = fit.box.x - g;
    return true;
}

bool PanelPlacement::Plan(Rect& pixels) const {
    Fit fit;
    if (!Layout(fit)) return false;
    pixels = fit.box;
    return true;
}

void PanelPlacement::Place() {
    // Hidden (its animator fades this object's group), it needs no place: most frames of a game.
    if (const auto* group = GetComponent<CanvasGroup>(); group && group->IsEnabled() && group->alpha <= 0) {
        if (framing && framing->Reserved()) framing->Release();
        return;
    }
    Fit fit;
    if (!Layout(fit)) return;
    RectTransform* own = GetComponent<RectTransform>();
    // A leaving box gives the model its place back at once, so the next level's model, made
    // while the box fades, is framed where it stays instead of gliding back after it.
    const auto* animator = GetComponent<PanelAnimator>();
    const bool leaving = animator && animator->GetState() == PanelAnimator::State::Hiding;
    if (fit.claim && !leaving)
        framing->Reserve(fit.reserveX);
    else if (framing->Reserved())
        framing->Release();
    // Only a change is written: the layout and every cache of world poses would redo their work.
    const Transform& box = *panel->GetTransform();
    const glm::vec3 scaled(fit.scale, fit.scale, 1);
    if (box.LocalScale() != scaled) panel->GetTransform()->SetLocalScale(scaled);
    const auto width = static_cast<float>(Screen::Width()), height = static_cast<float>(Screen::Height());
    const glm::vec2 anchored =
        (fit.centre - glm::vec2(width, height) * 0.5f) / fit.unit - fit.middle * fit.scale;
    if (glm::any(glm::greaterThan(glm::abs(panel->AnchoredPosition() - anchored), glm::vec2(1e-3f))))
        panel->SetAnchoredPosition(anchored);
    const glm::vec2 pivot = fit.centre / glm::vec2(width, height);
    if (glm::any(glm::greaterThan(glm::abs(own->Pivot() - pivot), glm::vec2(1e-4f)))) own->SetPivot(pivot);
}

void PanelPlacement::OnDisable() {
    if (framing && framing->Reserved()) framing->Release();
}

SNAPFIT_REGISTER(PanelPlacement, void) {
    t.Field("framing", &PanelPlacement::framing)
        .Field("panel", &PanelPlacement::panel)
        .Required()
        .Field("gap", &PanelPlacement::gap, FieldRange::Between(0, 10000))
        .Field("margin", &PanelPlacement::margin, FieldRange::Between(0, 10000))
        .Field("room", &PanelPlacement::room, FieldRange::Between(0, 0.8));
}

} // namespace engine
