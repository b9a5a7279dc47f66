#pragma once

#include "platform/base/rect.h"
#include "platform/object/component.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Camera;

/// The rectangle of a UI object, laid out inside its parent's rectangle. It sits beside the
/// object's Transform and drives the Transform's local x and y; rotation, scale and local z stay
/// the Transform's own.
///
/// The layout, in the parent's local space (a parent without a RectTransform counts as an empty
/// rectangle at its origin):
/// - the anchors (anchorMin, anchorMax) are fractions of the parent's rectangle; the size is
///   (anchorMax - anchorMin) * parent size + sizeDelta;
/// - the pivot is a fraction of the own rectangle; the own rectangle's local space has its
///   origin at the pivot;
/// - anchoredPosition is the pivot's offset from the reference point, the point between the two
///   anchor points at the pivot's fractions;
/// - offsetMin and offsetMax are the lower-left and upper-right corners' offsets from the anchor
///   points (another way to set anchoredPosition and sizeDelta).
///
/// The layout is kept, not computed on each read: every rectangle holds its last layout (its
/// rectangle and the local x and y it wrote) and a dirty flag. What changes a rectangle's
/// inputs marks it and everything below it dirty, and the path above it as holding something
/// dirty: a setter of the anchors, pivot or size, its Transform given another parent, the
/// canvas fitted to a new screen size, a RectTransform added to its parent or taken from it. A
/// setter lays out its own rectangle at once (its Transform moves now); what lies below it is
/// laid out by the UI's pass, once at the start of press handling and once at the drawing point
/// of every frame, each walking only the dirty paths down from the canvases with the parent's
/// rectangle handed down (so, as ever, only rectangles joined to a canvas by rectangles all the
/// way up; it walks inactive objects too, as layout does not depend on activity). Any read
/// between passes (GetRect, the corners, a screen point) first lays out the dirty chain above
/// it, so it never sees a stale rectangle. ForceUpdateRectTransforms runs the pass below this
/// rectangle now.
///
/// Moving the Transform directly (a world position, a re-parent keeping the world pose) is
/// taken over as the new anchored position, against the parent's rectangle the move was made
/// in: when the rectangle is next read or laid out, or before its parent's rectangle changes.
/// In a file the object's "position" gives only the local z; x and y come from the anchored
/// position. Fields written behind the setters' backs (the loader, the cloner) are for new
/// objects only, which start dirty.
///
/// A RectTransform added to an inactive object over rectangles already laid out reaches them
/// when that object wakes (its Awake marks them).
class RectTransform final : public Component {
    SNAPFIT_OBJECT(RectTransform)
public:
    enum class Axis { Horizontal, Vertical };

    RectTransform();
    ~RectTransform() override;

    glm::vec2 AnchorMin() const { return anchorMin_; }
    glm::vec2 AnchorMax() const { return anchorMax_; }
    glm::vec2 Pivot() const { return pivot_; }
    glm::vec2 SizeDelta() const { return sizeDelta_; }
    glm::vec2 AnchoredPosition() const;
    glm::vec3 AnchoredPosition3D() const;
    glm::vec2 OffsetMin() const;
    glm::vec2 OffsetMax() const;
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    /// Keeps the anchored position: the rectangle moves around the new pivot.
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetAnchoredPosition3D(glm::vec3 v);
    /// Keeps the other corner where it is.
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    /// Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The rectangle in its own local space (origin at the pivot).
    Rect GetRect() const;
    /// Corners in local space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetLocalCorners() const;
    /// The same corners in world space; under a screen-space canvas world space is screen pixels.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    /// The smallest rectangle holding this one's corners, in the local space of `space`.
    Rect BoundsIn(const Transform& space) const;

    /// The parent's RectTransform, or nullptr.
    RectTransform* ParentRect() const;
    /// Lays out now this rectangle and whatever waits for a layout below it.
    void ForceUpdateRectTransforms();
    /// How many times a rectangle has been laid out in this run: tests and benchmarks see what
    /// a frame's passes did.
    static uint64_t LayoutCount() { return layoutCount_; }

    /// Where a screen point falls on the plane of this rectangle, in its local space. `camera`
    /// is the camera of the canvas, or nullptr for a screen-space canvas (world space = screen
    /// pixels). False when the point's ray misses the plane.
    bool ScreenPointToLocalPoint(glm::vec2 screenPoint, const Camera* camera, glm::vec2& local) const;
    /// Whether a screen point falls inside this rectangle (edges included).
    bool ContainsScreenPoint(glm::vec2 screenPoint, const Camera* camera) const;

    void Awake() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

    static void Describe(TypeBuilder<RectTransform>& t);

private:
    friend class Canvas;
    /// Lays out this rectangle in `parent` (its parent's rectangle): takes over a move of the
    /// Transform, then writes the local x and y and keeps the rectangle.
    void LayoutWith(const Rect& parent);
    /// Lays out this rectangle now, and first its dirty chain above.
    void LayoutNow();
    void EnsureLaidOut() const {
        if (layoutDirty_) const_cast<RectTransform*>(this)->LayoutNow();
    }
    /// The pass from this rectangle: it and the dirty paths below it.
    void LayoutDirty();
    /// The pass below a parent laid out in `parent`.
    void LayoutDirtyBelow(const Rect& parent);
    void LayoutDirtyChildren();
    /// Marks this rectangle and everything below it dirty, and the path above it.
    void MarkLayoutDirty();
    /// Marks one subtree dirty (stopping where it already is), taking over each one's direct
    /// move first, against the parent's rectangle it was made in.
    static void MarkTreeDirty(RectTransform& top);
    static void MarkTreeDirty(RectTransform& rt, const Rect& parent);
    /// Marks each rectangle above this one as holding something dirty, for the pass.
    void MarkPathAbove();
    /// An anchor, the pivot or the size: this rectangle and what lies in it change.
    void SetShape(glm::vec2& field, glm::vec2 v);
    /// Adopts a direct change of the Transform's local x and y as the anchored position.
    void SyncFromTransform() const;
    void SyncFromTransform(const Rect& parent) const;
    glm::vec2 ReferencePoint(const Rect& parent) const;
    /// The parent's rectangle, laid out now if it was dirty; empty without a parent rectangle.
    Rect ParentRectNow() const;
    static RectTransform* RectOf(const Transform& t);

    glm::vec2 anchorMin_{0.5f, 0.5f};
    glm::vec2 anchorMax_{0.5f, 0.5f};
    mutable glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
    glm::vec2 pivot_{0.5f, 0.5f};

    // What the last layout wrote into the Transform, to tell our writes from other moves.
    mutable glm::vec2 written_{0.0f};
    mutable bool hasWritten_ = false;
    /// The rectangle of the last layout; right whenever layoutDirty_ is false.
    Rect rect_{};
    bool hasRect_ = false;
    /// This rectangle, and with it everything below, waits for a layout. A clean rectangle's
    /// ancestors are all clean.
    bool layoutDirty_ = true;
    /// Something below waits for a layout: the pass goes down through here.
    bool dirtyBelow_ = false;

    // The parent's RectTransform, looked up once for the parent Transform it was found under;
    // looked up again when the parent changes or any RectTransform is made or destroyed.
    mutable const Transform* parentTransform_ = nullptr;
    mutable RectTransform* parentRect_ = nullptr;
    mutable uint64_t parentGeneration_ = 0;
    static inline uint64_t generation_ = 1;
    static inline uint64_t layoutCount_ = 0;
};

} // namespace engine
