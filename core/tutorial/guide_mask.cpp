#include "core/tutorial/guide_mask.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

namespace Orvel::Core::Runtime::Tutorial {

namespace {

/// Squared distance, in double: the tolerance is far below a float's resolution at canvas sizes.
bool Moved(glm::vec2 a, glm::vec2 b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy >= 1e-10;
}

} // namespace

void GuideMask::Init() { Self = this; }

void GuideMask::Play(engine::RectTransform* target) {
    GetGameObject()->SetActive(true);
    engine::RectTransform* area = _targetArea.Get();
    if (area == nullptr) {
        // Without an area there is nowhere to open a hole: cover everything.
        engine::Log::Error("GuideMask has no target area: " + GetGameObject()->GetName());
        _target = nullptr;
        RefreshView();
        return;
    }
    if (!engine::IsLive(target)) {
        _target = nullptr;
        area->SetAnchoredPosition({1000.0f, 1000.0f});
        return;
    }
    // The order matters: the offsets are taken with the area's old pivot, then the pivot and
    // the world position put the area's pivot where the target's is.
    area->SetAnchorMax(target->AnchorMax());
    area->SetAnchorMin(target->AnchorMin());
    area->SetAnchoredPosition(target->AnchoredPosition());
    area->SetAnchoredPosition3D(target->AnchoredPosition3D());
    area->SetOffsetMax(target->OffsetMax());
    area->SetOffsetMin(target->OffsetMin());
    area->SetPivot(target->Pivot());
    const glm::vec3 world = target->GetTransform()->Position();
    area->GetTransform()->SetPosition({world.x, world.y, 0.0f});
    area->SetSizeDelta(target->SizeDelta());
    area->ForceUpdateRectTransforms();

    _target = area;
    area->ForceUpdateRectTransforms();
    RefreshView();
}

void GuideMask::Close() { GetGameObject()->SetActive(false); }

bool GuideMask::HoleOpen() const {
    const engine::RectTransform* target = _target.Get();
    return target != nullptr && target->GetGameObject()->ActiveSelf();
}

bool GuideMask::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) const {
    // Only where the hole is drawn: a closed hole must not leave an invisible gap for presses.
    const engine::RectTransform* area = _targetArea.Get();
    if (area == nullptr || !HoleOpen()) return true;
    return !area->ContainsScreenPoint(screenPoint, eventCamera);
}

void GuideMask::LateUpdate() { RefreshView(); }

void GuideMask::RefreshView() {
    glm::vec2 min(0.0f);
    glm::vec2 max(0.0f);
    if (HoleOpen()) {
        const engine::Rect bounds = _target->BoundsIn(*GetTransform());
        min = bounds.Min();
        max = bounds.Max();
    }
    if (!Moved(min, _targetMin) && !Moved(max, _targetMax)) return;
    _targetMin = min;
    _targetMax = max;
    SetAllDirty();
}

void GuideMask::FillMesh(engine::UiMesh& mesh) {
    mesh.Clear();
    const engine::Rect outer = GetRectTransform()->GetRect();
    const glm::vec2 lo = outer.Min();
    const glm::vec2 hi = outer.Max();
    const glm::vec2 uv(0.0f);
    mesh.AddVertex({lo.x, lo.y, 0}, color_, uv);                 // 0 outer bottom-left
    mesh.AddVertex({_targetMin.x, _targetMin.y, 0}, color_, uv); // 1 hole bottom-left
    mesh.AddVertex({_targetMax.x, _targetMin.y, 0}, color_, uv); // 2 hole bottom-right
    mesh.AddVertex({hi.x, lo.y, 0}, color_, uv);                 // 3 outer bottom-right
    mesh.AddVertex({_targetMax.x, _targetMax.y, 0}, color_, uv); // 4 hole top-right
    mesh.AddVertex({hi.x, hi.y, 0}, color_, uv);                 // 5 outer top-right
    mesh.AddVertex({_targetMin.x, _targetMax.y, 0}, color_, uv); // 6 hole top-left
    mesh.AddVertex({lo.x, hi.y, 0}, color_, uv);                 // 7 outer top-left
    // Bottom, right, top and left bands around the hole.
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(2, 3, 0);
    mesh.AddTriangle(3, 2, 4);
    mesh.AddTriangle(4, 5, 3);
    mesh.AddTriangle(6, 7, 5);
    mesh.AddTriangle(5, 4, 6);
    mesh.AddTriangle(7, 6, 1);
    mesh.AddTriangle(1, 0, 7);
}

struct GuideMaskFields {
    static void Describe(engine::TypeBuilder<GuideMask>& t) {
        t.Field("_targetArea", &GuideMask::_targetArea)
            .Method("Init", &GuideMask::Init)
            .Method("Close", &GuideMask::Close)
            .Implements<engine::RaycastFilter>();
    }
};

} // namespace Orvel::Core::Runtime::Tutorial

SNAPFIT_REGISTER(Orvel::Core::Runtime::Tutorial::GuideMask, engine::Graphic) {
    Orvel::Core::Runtime::Tutorial::GuideMaskFields::Describe(t);
}
