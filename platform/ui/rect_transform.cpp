/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle, and writes the pivot's
 * place into the Transform's local x and y. Sizes are computed on demand from the parent's fields,
 * while the last written position is remembered so that a later difference reads as an outside
 * move. Setters adopt such a move first, then change their field and lay out again; in the other
 * order the move would be measured against the new anchors.
 */
#include "platform/ui/rect_transform.h"

#include "platform/camera/camera.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

RectTransform* RectTransform::ParentRect() const {
    const Transform* parent = GetTransform() ? GetTransform()->Parent() : nullptr;
    return parent ? parent->GetGameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRectOrEmpty() const {
    const RectTransform* parent = ParentRect();
    return parent ? parent->GetRect() : Rect{};
}

// Example: anchors 0 and 1 with pivot 0.25 give fraction 0.25; in a parent running from -100 to
// 100 the point is -100 + 0.25 * 200 = -50.
glm::vec2 RectTransform::ReferencePoint(const Rect& parent) const {
    const glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parent.Min() + anchor * parent.Size();
}

Rect RectTransform::GetRect() const {
    const Rect parent = ParentRectOrEmpty();
    const glm::vec2 size = (anchorMax_ - anchorMin_) * parent.Size() + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Before the first layout there is nothing to compare with, so the Transform's own x and y are
// ignored. When they still equal the last write, the anchored position stays untouched; that is
// what lets a rectangle follow its anchors when the parent changes size.
void RectTransform::SyncFromTransform() const {
    if (!hasWritten_) return;
    const glm::vec3 local = GetTransform()->LocalPosition();
    const glm::vec2 now(local.x, local.y);
    if (now == written_) return;
    anchoredPosition_ = now - ReferencePoint(ParentRectOrEmpty());
    written_ = now;
}

void RectTransform::EnsureLaidOut() const {
    // An object never laid out (inactive since it was loaded) still answers with its layout.
    if (!hasWritten_) const_cast<RectTransform*>(this)->LayoutSelf();
}

glm::vec2 RectTransform::AnchoredPosition() const {
    SyncFromTransform();
    return anchoredPosition_;
}

glm::vec3 RectTransform::AnchoredPosition3D() const {
    return {AnchoredPosition(), GetTransform()->LocalPosition().z};
}

// Example: size delta 100, pivot 0.5 and anchored position 10 give offsets of -40 and 60.
glm::vec2 RectTransform::OffsetMin() const { return AnchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_);
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    SyncFromTransform();
    anchorMin_ = v;
    LayoutTree();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
    SyncFromTransform();
    anchorMax_ = v;
    LayoutTree();
}

void RectTransform::SetPivot(glm::vec2 v) {
    SyncFromTransform();
    pivot_ = v;
    LayoutTree();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
    SyncFromTransform();
    sizeDelta_ = v;
    LayoutTree();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    SyncFromTransform();
    anchoredPosition_ = v;
    // Moving a rectangle changes no rectangle below it: only its own place needs writing.
    LayoutSelf();
}

void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
    SyncFromTransform();
    Transform* t = GetTransform();
    const glm::vec3 local = t->LocalPosition();
    if (local.z != v.z) t->SetLocalPosition({local.x, local.y, v.z});
    anchoredPosition_ = {v.x, v.y};
    LayoutSelf();
}

// OffsetMax adopts any outside move before the fields change. Example: offsets -40 and 60 with
// pivot 0.5, and a new minimum of -20, give size delta 80 and anchored position 20, so the maximum
// is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(glm::vec2 v) {
    const glm::vec2 max = OffsetMax();
    sizeDelta_ = max - v;
    anchoredPosition_ = v + sizeDelta_ * pivot_;
    LayoutTree();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 min = OffsetMin();
    sizeDelta_ = v - min;
    anchoredPosition_ = min + sizeDelta_ * pivot_;
    LayoutTree();
}

// Solves the size formula for the size delta. Example: a width of 150 with anchors 0 and 1 in a
// parent 200 wide stores -50. The parent's size is read now, so a stretched rectangle still
// changes size with its parent later.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    SyncFromTransform();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const Rect parent = ParentRectOrEmpty();
    sizeDelta_[i] = size - (anchorMax_[i] - anchorMin_[i]) * parent.Size()[i];
    LayoutTree();
}

void RectTransform::LayoutSelf() {
    Transform* t = GetTransform();
    if (t == nullptr || IsDestroyed()) return;
    SyncFromTransform();
    const glm::vec2 target = ReferencePoint(ParentRectOrEmpty()) + anchoredPosition_;
    const glm::vec3 local = t->LocalPosition();
    // Local z is passed back unchanged, and an unchanged place is not written again.
    if (local.x != target.x || local.y != target.y) t->SetLocalPosition({target.x, target.y, local.z});
    // Recorded even when no write was needed, since the next sync compares against it.
    written_ = target;
    hasWritten_ = true;
    const Rect r = GetRect();
    // The rectangle is in pivot space, so a plain move leaves it equal and no mesh is rebuilt.
    if (!hasLastRect_ || !(r == lastRect_)) {
        lastRect_ = r;
        hasLastRect_ = true;
        // A graphic's mesh is built in its rectangle.
        for (Graphic* g : GetGameObject()->GetComponents<Graphic>()) g->SetVerticesDirty();
    }
}

// The walk stops at a child without a RectTransform. Rectangles below such a child see an empty
// parent, so nothing changed up here can affect their layout.
void RectTransform::LayoutTree() {
    LayoutSelf();
    for (Transform* child : GetTransform()->Children())
        if (auto* rt = child->GetGameObject()->GetComponent<RectTransform>()) rt->LayoutTree();
}

void RectTransform::ForceUpdateRectTransforms() { LayoutTree(); }

void RectTransform::Awake() { LayoutSelf(); }

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = GetRect();
    return {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.y + r.height, 0),
            glm::vec3(r.x + r.width, r.y + r.height, 0), glm::vec3(r.x + r.width, r.y, 0)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    // The corners go through the Transform, whose x and y mean nothing until a layout has written
    // them.
    EnsureLaidOut();
    auto corners = GetLocalCorners();
    for (auto& c : corners) c = GetTransform()->TransformPoint(c);
    return corners;
}

// All four corners are converted because under rotation any of them can be the outermost. Depth in
// the target space is dropped.
Rect RectTransform::BoundsIn(const Transform& space) const {
    const auto corners = GetWorldCorners();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const auto& c : corners) {
        const glm::vec3 p = space.InverseTransformPoint(c);
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return Rect::MinMax(lo, hi);
}

// Intersects the ray with the plane through the pivot, then converts the hit to local space. On
// false, `local` is left unset.
bool RectTransform::ScreenPointToLocalPoint(glm::vec2 screenPoint, const Camera* camera,
                                            glm::vec2& local) const {
    EnsureLaidOut();
    const Transform* t = GetTransform();
    // Without a camera, world space is screen space: the ray runs straight into the screen.
    Ray ray{glm::vec3(screenPoint, 0), glm::vec3(0, 0, 1)};
    if (camera != nullptr) ray = camera->ScreenPointToRay(screenPoint);
    const glm::vec3 normal = t->Forward();
    const float facing = glm::dot(ray.direction, normal);
    // A ray almost parallel to the plane has no usable hit, and dividing by `facing` would blow
    // up.
    if (std::abs(facing) < 1e-6f) return false;
    const float distance = glm::dot(t->Position() - ray.origin, normal) / facing;
    // With a camera a negative distance lies behind the ray's start. Without one the ray starts at
    // z = 0 and a canvas may lie on either side of it, so both signs count.
    if (camera != nullptr && distance < 0) return false;
    const glm::vec3 p = t->InverseTransformPoint(ray.GetPoint(distance));
    local = {p.x, p.y};
    return true;
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screenPoint, const Camera* camera) const {
    glm::vec2 local;
    return ScreenPointToLocalPoint(screenPoint, camera, local) && GetRect().Contains(local);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_)
        .Field("pivot", &RectTransform::pivot_);
}

SNAPFIT_REGISTER(RectTransform, void) { RectTransform::Describe(t); }

} // namespace engine
