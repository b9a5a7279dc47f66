#pragma once

#include "platform/base/rect.h"
#include "platform/object/component.h"

#include <array>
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
/// Every setter lays out this rectangle and everything below it at once. Moving the Transform
/// directly (a world position, a re-parent keeping the world pose) is taken over as the new
/// anchored position at the next layout; the UI lays every canvas out once a frame, and
/// ForceUpdateRectTransforms does it now. In a file the object's "position" gives only the local
/// z; x and y come from the anchored position.
class RectTransform final : public Component {
    SNAPFIT_OBJECT(RectTransform)
public:
    enum class Axis { Horizontal, Vertical };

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
    /// Lays out this rectangle and everything below it now.
    void ForceUpdateRectTransforms();

    /// Where a screen point falls on the plane of this rectangle, in its local space. `camera`
    /// is the camera of the canvas, or nullptr for a screen-space canvas (world space = screen
    /// pixels). False when the point's ray misses the plane.
    bool ScreenPointToLocalPoint(glm::vec2 screenPoint, const Camera* camera, glm::vec2& local) const;
    /// Whether a screen point falls inside this rectangle (edges included).
    bool ContainsScreenPoint(glm::vec2 screenPoint, const Camera* camera) const;

    void Awake() override;

    static void Describe(TypeBuilder<RectTransform>& t);

private:
    friend class Canvas;
    /// Takes over a move of the Transform, then writes the local x and y of the layout.
    void LayoutSelf();
    void LayoutTree();
    /// Adopts a direct change of the Transform's local x and y as the anchored position.
    void SyncFromTransform() const;
    glm::vec2 ReferencePoint(const Rect& parent) const;
    Rect ParentRectOrEmpty() const;
    void EnsureLaidOut() const;

    glm::vec2 anchorMin_{0.5f, 0.5f};
    glm::vec2 anchorMax_{0.5f, 0.5f};
    mutable glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
    glm::vec2 pivot_{0.5f, 0.5f};

    // What the last layout wrote into the Transform, to tell our writes from other moves.
    mutable glm::vec2 written_{0.0f};
    mutable bool hasWritten_ = false;
    Rect lastRect_{};
    bool hasLastRect_ = false;
};

} // namespace engine
