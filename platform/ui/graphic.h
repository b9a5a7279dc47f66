#pragma once

#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/object/component.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

class Camera;
class Canvas;
class RectTransform;

/// One vertex of a UI mesh: a position in the graphic's rectangle space (origin at the pivot,
/// canvas units), a colour and a texture coordinate (0..1 across the sprite).
struct UiVertex {
    glm::vec3 position{0.0f};
    Color color{};
    glm::vec2 uv{0.0f};
};

/// The mesh a graphic hands the renderer: vertices and triangles (three indices each).
class UiMesh {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    /// Returns the new vertex's index.
    int AddVertex(glm::vec3 position, Color color, glm::vec2 uv);
    void AddTriangle(int a, int b, int c);
    /// Two triangles over `r`, with the texture rectangle `uv` across it.
    void AddQuad(const Rect& r, Color color, const Rect& uv = {0, 0, 1, 1});
};

/// A component that changes the mesh of the graphic on its object after the graphic filled it
/// (a shadow, an outline). Modifiers run in component order; disabled ones are skipped.
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void ModifyMesh(UiMesh& mesh) = 0;
};

/// A component that decides, point by point, whether presses may land on the graphics of its
/// object and of the objects below it (a mask that lets touches through a hole, say). Every
/// enabled filter on the graphic's object and its ancestors must agree.
class RaycastFilter {
public:
    virtual ~RaycastFilter() = default;
    /// True when a press at this screen point may land here. `eventCamera` is the canvas's
    /// camera, nullptr for a screen-space canvas.
    virtual bool IsRaycastLocationValid(glm::vec2 screenPoint, const Camera* eventCamera) const = 0;
};

/// Base of everything the UI draws: a coloured mesh in a RectTransform, drawn in hierarchy
/// order under its canvas (parents before children, later siblings on top).
///
/// The mesh is rebuilt only when something marked it: the UI rebuilds every marked graphic
/// once a frame, at the drawing point (headless runs too), through FillMesh and then the mesh
/// modifiers. Changing the colour, the rectangle, a modifier or (in a subclass) anything the
/// mesh shows marks it. The mesh holds the graphic's own colour; CanvasGroup alphas above it are
/// applied when drawing (InheritedAlpha).
class Graphic : public Component {
    SNAPFIT_OBJECT(Graphic)
public:
    /// Whether presses can land on it (the event system's "receives presses" flag).
    bool raycastTarget = true;

    const Color& GetColor() const { return color_; }
    void SetColor(const Color& color);
    /// The colour's alpha times the alpha of every CanvasGroup above it.
    float InheritedAlpha() const;

    RectTransform* GetRectTransform() const;
    /// The nearest Canvas at or above it, or nullptr.
    Canvas* GetCanvas() const;

    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    /// Layout, geometry and material: the full rebuild.
    void SetAllDirty();
    bool NeedsRebuild() const { return verticesDirty_ || materialDirty_ || layoutDirty_; }
    /// Builds the mesh now and clears the marks.
    void Rebuild();
    /// The mesh as last built.
    const UiMesh& Mesh() const { return mesh_; }

    /// Whether a press at this screen point lands on this graphic: it receives presses, is
    /// enabled on an active object, the point is inside its rectangle, no CanvasGroup above it
    /// blocks presses, and every raycast filter agrees.
    virtual bool Raycast(glm::vec2 screenPoint, const Camera* eventCamera) const;

    /// A subclass overriding these calls them first.
    void Awake() override;
    void OnEnable() override;

    static void Describe(TypeBuilder<Graphic>& t);

protected:
    /// The mesh-filling hook: fills `mesh` (handed over empty) in the rectangle's local space.
    /// The default is the rectangle in the graphic's colour.
    virtual void FillMesh(UiMesh& mesh);

    Color color_{};

private:
    UiMesh mesh_;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    bool layoutDirty_ = true;
};

} // namespace engine
