/*
 * Builds a mesh of twice the size in ModifyMesh, with the recoloured vertices first and the
 * originals behind them. The setters and the enable hooks do no mesh work themselves: they mark
 * the graphics on the object dirty, and the new values take effect when ModifyMesh next runs.
 */
#include "platform/ui/shadow.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

namespace engine {

void Shadow::MarkGraphic() {
    if (GetGameObject() == nullptr) return;
    for (Graphic* g : GetGameObject()->GetComponents<Graphic>()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(const Color& color) {
    effectColor_ = color;
    MarkGraphic();
}

void Shadow::SetEffectDistance(glm::vec2 distance) {
    effectDistance_ = distance;
    MarkGraphic();
}

void Shadow::ModifyMesh(UiMesh& mesh) {
    // The copy goes first so that it is drawn first, under the graphic.
    const size_t count = mesh.vertices.size();
    UiMesh out;
    out.vertices.reserve(count * 2);
    out.indices.reserve(mesh.indices.size() * 2);
    for (const UiVertex& v : mesh.vertices) {
        UiVertex s = v;
        s.position += glm::vec3(effectDistance_, 0);
        s.color = effectColor_;
        // The vertex's alpha scales the effect's own: 0.5 on a vertex at 0.5 gives 0.25.
        if (useGraphicAlpha) s.color.a *= v.color.a;
        out.vertices.push_back(s);
    }
    out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    out.indices = mesh.indices;
    // The originals now start at position count, so their indices move up by it: with 4 vertices,
    // 0 1 2 becomes 4 5 6.
    for (uint32_t i : mesh.indices) out.indices.push_back(i + static_cast<uint32_t>(count));
    mesh = std::move(out);
}

void Shadow::OnEnable() { MarkGraphic(); }
void Shadow::OnDisable() { MarkGraphic(); }

void Shadow::Describe(TypeBuilder<Shadow>& t) {
    t.Field("effectColor", &Shadow::effectColor_)
        .Field("effectDistance", &Shadow::effectDistance_)
        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha)
        .Implements<MeshModifier>();
}

SNAPFIT_REGISTER(Shadow, void) { Shadow::Describe(t); }

} // namespace engine
