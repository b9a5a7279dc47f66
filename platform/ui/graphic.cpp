/*
 * Builds the mesh a UI graphic is drawn from and decides whether a press lands on it. Setters only
 * raise dirty marks; Rebuild later empties the mesh, has FillMesh write it, passes it through the
 * enabled modifiers and drops the marks. Raycast never looks at the mesh: it works from the
 * rectangle, the canvas groups and the filters up the hierarchy.
 */
#include "platform/ui/graphic.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace engine {

int UiMesh::AddVertex(glm::vec3 position, Color color, glm::vec2 uv) {
    vertices.push_back({position, color, uv});
    return static_cast<int>(vertices.size()) - 1;
}

void UiMesh::AddTriangle(int a, int b, int c) {
    indices.push_back(static_cast<uint32_t>(a));
    indices.push_back(static_cast<uint32_t>(b));
    indices.push_back(static_cast<uint32_t>(c));
}

// Four shared corners, six indices. On an empty mesh the corners get indices 0 to 3 and the
// triangles are 0,1,2 and 2,3,0, so both wind the same way.
void UiMesh::AddQuad(const Rect& r, Color color, const Rect& uv) {
    const int bl = AddVertex({r.x, r.y, 0}, color, {uv.x, uv.y});
    const int tl = AddVertex({r.x, r.y + r.height, 0}, color, {uv.x, uv.y + uv.height});
    const int tr = AddVertex({r.x + r.width, r.y + r.height, 0}, color, {uv.x + uv.width, uv.y + uv.height});
    const int br = AddVertex({r.x + r.width, r.y, 0}, color, {uv.x + uv.width, uv.y});
    AddTriangle(bl, tl, tr);
    AddTriangle(tr, br, bl);
}

void Graphic::SetColor(const Color& color) {
    // Setting an equal colour raises no mark, so code may set it every frame without causing
    // rebuilds.
    if (color_ == color) return;
    color_ = color;
    SetVerticesDirty();
}

float Graphic::InheritedAlpha() const {
    return GetGameObject() ? color_.a * CanvasGroup::AlphaAt(*GetGameObject()) : color_.a;
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const {
    return GetGameObject() ? GetGameObject()->GetComponentInParent<Canvas>() : nullptr;
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }
void Graphic::SetMaterialDirty() { materialDirty_ = true; }
void Graphic::SetLayoutDirty() { layoutDirty_ = true; }

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::Rebuild() {
    mesh_.Clear();
    // Without a rectangle the mesh stays empty, yet the marks below are still cleared, so nothing
    // is retried until something marks the graphic again.
    if (GetRectTransform() != nullptr) {
        FillMesh(mesh_);
        // Copy: a modifier's hook may not add components, but the list is the object's own.
        auto components = GetGameObject()->Components();
        for (auto& c : components)
            if (auto* m = As<MeshModifier>(c.get()); m && c->IsEnabled() && !c->IsDestroyed())
                m->ModifyMesh(mesh_);
    }
    // Cleared last, so a mark raised by FillMesh or a modifier during this build goes with the
    // rest.
    verticesDirty_ = materialDirty_ = layoutDirty_ = false;
}

// Needs a RectTransform; Rebuild checks for one before calling this hook.
void Graphic::FillMesh(UiMesh& mesh) { mesh.AddQuad(GetRectTransform()->GetRect(), color_); }

bool Graphic::Raycast(glm::vec2 screenPoint, const Camera* eventCamera) const {
    if (!raycastTarget || !IsActiveAndEnabled()) return false;
    const RectTransform* rt = GetRectTransform();
    if (rt == nullptr || !rt->ContainsScreenPoint(screenPoint, eventCamera)) return false;
    if (!CanvasGroup::RaycastsAllowedAt(*GetGameObject())) return false;
    // Starts at the graphic's own object and climbs to the root; the first enabled filter that
    // refuses the point ends the search.
    for (const Transform* t = GetTransform(); t != nullptr; t = t->Parent())
        for (auto& c : t->GetGameObject()->Components()) {
            const auto* filter = As<RaycastFilter>(c.get());
            if (filter && c->IsEnabled() && !c->IsDestroyed() &&
                !filter->IsRaycastLocationValid(screenPoint, eventCamera))
                return false;
        }
    return true;
}

void Graphic::Awake() {
    // A graphic lives in a rectangle: one made in code gets its RectTransform here.
    if (GetRectTransform() == nullptr) GetGameObject()->AddComponent<RectTransform>();
}

// Marks everything, so the next rebuild starts afresh whatever changed while the graphic was
// disabled.
void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget);
}

SNAPFIT_REGISTER(Graphic, void) { Graphic::Describe(t); }

} // namespace engine
