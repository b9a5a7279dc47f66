#include "platform/ui/rect_transform.h"

#include "platform/base/file_bytes.h"
#include "platform/camera/camera.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

RectTransform::RectTransform() { ++generation_; }

RectTransform::~RectTransform() { ++generation_; }

RectTransform* RectTransform::RectOf(const Transform& t) {
    return t.GetGameObject()->GetComponent<RectTransform>();
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* t = GetTransform();
    const Transform* parent = t ? t->Parent() : nullptr;
    if (parent != parentTransform_ || parentGeneration_ != generation_ ||
        (parentRect_ != nullptr && parentRect_->IsDestroyed())) {
        parentTransform_ = parent;
        parentRect_ = parent ? RectOf(*parent) : nullptr;
        parentGeneration_ = generation_;
    }
    return parentRect_;
}

Rect RectTransform::ParentRectNow() const {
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
    EnsureLaidOut();
    return rect_;
}

void RectTransform::SyncFromTransform(const Rect& parent) const {
    if (!hasWritten_) return;
    const glm::vec3 local = GetTransform()->LocalPosition();
    const glm::vec2 now(local.x, local.y);
    if (now == written_) return;
    anchoredPosition_ = now - ReferencePoint(parent);
    written_ = now;
}

void RectTransform::SyncFromTransform() const {
    // The parent's rectangle is only needed for a move to take over.
    if (!hasWritten_ || glm::vec2(GetTransform()->LocalPosition()) == written_) return;
    SyncFromTransform(ParentRectNow());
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

void RectTransform::SetShape(glm::vec2& field, glm::vec2 v) {
    if (field == v) return;
    SyncFromTransform();
    MarkLayoutDirty();
    field = v;
    LayoutNow();
}

void RectTransform::SetAnchorMin(glm::vec2 v) { SetShape(anchorMin_, v); }
void RectTransform::SetAnchorMax(glm::vec2 v) { SetShape(anchorMax_, v); }
void RectTransform::SetPivot(glm::vec2 v) { SetShape(pivot_, v); }
void RectTransform::SetSizeDelta(glm::vec2 v) { SetShape(sizeDelta_, v); }

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    SyncFromTransform();
    anchoredPosition_ = v;
    // Moving a rectangle changes no rectangle below it: only its own place needs writing.
    LayoutNow();
}

void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
    SyncFromTransform();
    Transform* t = GetTransform();
    const glm::vec3 local = t->LocalPosition();
    if (local.z != v.z) t->SetLocalPosition({local.x, local.y, v.z});
    anchoredPosition_ = {v.x, v.y};
    LayoutNow();
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    const glm::vec2 max = OffsetMax();
    const glm::vec2 size = max - v;
    if (size != sizeDelta_) MarkLayoutDirty();
    sizeDelta_ = size;
    anchoredPosition_ = v + size * pivot_;
    LayoutNow();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 min = OffsetMin();
    const glm::vec2 size = v - min;
    if (size != sizeDelta_) MarkLayoutDirty();
    sizeDelta_ = size;
    anchoredPosition_ = min + size * pivot_;
    LayoutNow();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const Rect parent = ParentRectNow();
    glm::vec2 delta = sizeDelta_;
    delta[i] = size - (anchorMax_[i] - anchorMin_[i]) * parent.Size()[i];
    SetShape(sizeDelta_, delta);
}

void RectTransform::LayoutWith(const Rect& parent) {
    ++layoutCount_;
    SyncFromTransform(parent);
    const glm::vec2 size = (anchorMax_ - anchorMin_) * parent.Size() + sizeDelta_;
    const Rect r{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    layoutDirty_ = false;
    Transform* t = GetTransform();
    if (t == nullptr || IsDestroyed()) {
        rect_ = r;
        return;
    }
    const glm::vec2 target = ReferencePoint(parent) + anchoredPosition_;
    const glm::vec3 local = t->LocalPosition();
    if (local.x != target.x || local.y != target.y) t->SetLocalPosition({target.x, target.y, local.z});
    written_ = target;
    hasWritten_ = true;
    if (!hasRect_ || !(r == rect_)) {
        rect_ = r;
        hasRect_ = true;
        // A graphic's mesh is built in its rectangle.
        for (Graphic* g : GetGameObject()->GetComponents<Graphic>()) g->SetVerticesDirty();
    }
}

void RectTransform::LayoutNow() {
    const bool wasDirty = layoutDirty_;
    LayoutWith(ParentRectNow());
    // What lies below was marked with this rectangle and still waits: the pass comes down here.
    if (wasDirty) dirtyBelow_ = true;
}

void RectTransform::LayoutDirty() {
    if (layoutDirty_) LayoutNow();
    LayoutDirtyChildren();
}

void RectTransform::LayoutDirtyBelow(const Rect& parent) {
    if (layoutDirty_) {
        LayoutWith(parent);
        dirtyBelow_ = true; // every rectangle below was marked with this one
    }
    LayoutDirtyChildren();
}

void RectTransform::LayoutDirtyChildren() {
    if (!dirtyBelow_) return;
    dirtyBelow_ = false;
    // Nothing called from the walk re-parents or marks: the child list holds still.
    for (Transform* child : GetTransform()->Children())
        if (RectTransform* rt = RectOf(*child); rt && (rt->layoutDirty_ || rt->dirtyBelow_))
            rt->LayoutDirtyBelow(rect_);
}

void RectTransform::MarkTreeDirty(RectTransform& top) {
    // A clean rectangle's parent is clean: its rectangle is the one in force.
    if (!top.layoutDirty_) MarkTreeDirty(top, top.ParentRectNow());
}

void RectTransform::MarkTreeDirty(RectTransform& rt, const Rect& parent) {
    if (rt.layoutDirty_) return; // a dirty rectangle's subtree is dirty already
    // A move of the Transform is taken over now, against the rectangle it was made in.
    rt.SyncFromTransform(parent);
    rt.layoutDirty_ = true;
    for (Transform* child : rt.GetTransform()->Children())
        if (RectTransform* c = RectOf(*child)) MarkTreeDirty(*c, rt.rect_);
}

void RectTransform::MarkPathAbove() {
    for (RectTransform* p = ParentRect(); p != nullptr && !p->dirtyBelow_; p = p->ParentRect())
        p->dirtyBelow_ = true;
}

void RectTransform::MarkLayoutDirty() {
    MarkTreeDirty(*this);
    MarkPathAbove();
}

void RectTransform::ForceUpdateRectTransforms() {
    SyncFromTransform();
    LayoutDirty();
}

void RectTransform::Awake() {
    // Rectangles below may have been laid out before this one was there (one added at run
    // time): they lie in it from now on.
    for (Transform* child : GetTransform()->Children())
        if (RectTransform* rt = RectOf(*child)) MarkTreeDirty(*rt);
    dirtyBelow_ = true;
    MarkPathAbove();
    LayoutNow();
}

void RectTransform::OnDestroy() {
    ++generation_;
    // What lay in this rectangle lies in an empty one now.
    for (Transform* child : GetTransform()->Children())
        if (RectTransform* rt = RectOf(*child)) MarkTreeDirty(*rt);
}

void RectTransform::OnTransformParentChanged() { MarkLayoutDirty(); }

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = GetRect();
    return {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.y + r.height, 0),
            glm::vec3(r.x + r.width, r.y + r.height, 0), glm::vec3(r.x + r.width, r.y, 0)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    EnsureLaidOut(); // the Transform too, not only the rectangle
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

namespace {

// A layout a screen can show: the canvas is 1080 x 1920 units and the shipped rectangles
// move and size within 800 of them, their anchors and pivots fractions from 0 to 1. Past
// 100,000 units, or anchors a hundred parents away, a rectangle is an authoring fault.
constexpr float MAX_RECT_UNITS = 100000.0f;
constexpr float MAX_RECT_FRACTION = 100.0f;

bool CheckRectPose(const RectTransform& r, LoadContext& ctx) {
    const struct {
        const char* field;
        glm::vec2 value;
        float limit;
    } rows[] = {{"anchorMin", r.AnchorMin(), MAX_RECT_FRACTION},
                {"anchorMax", r.AnchorMax(), MAX_RECT_FRACTION},
                {"anchoredPosition", r.AnchoredPosition(), MAX_RECT_UNITS},
                {"sizeDelta", r.SizeDelta(), MAX_RECT_UNITS},
                {"pivot", r.Pivot(), MAX_RECT_FRACTION}};
    for (const auto& row : rows)
        for (int i = 0; i < 2; ++i)
            if (!(std::fabs(row.value[i]) <= row.limit)) {
                LoadContext::Scope field(ctx, row.field);
                LoadContext::Scope at(ctx, static_cast<size_t>(i));
                const std::string limit = ShortNumber(row.limit);
                return ctx.Fail("expected a number from -" + limit + " to " + limit + ", got " +
                                ShortNumber(row.value[i]));
            }
    return true;
}

} // namespace

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_)
        .Field("pivot", &RectTransform::pivot_)
        .Check(CheckRectPose);
}

SNAPFIT_REGISTER(RectTransform, void) { RectTransform::Describe(t); }

} // namespace engine
