#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/ui/graphic.h"

#include <glm/vec2.hpp>

namespace engine {

/// A drop shadow for the graphic on its object: a copy of the graphic's mesh, offset and in
/// the shadow's colour, drawn under it. Enabling or disabling it, or changing it, rebuilds the
/// graphic.
class Shadow : public Component, public MeshModifier {
    SNAPFIT_OBJECT(Shadow)
public:
    const Color& EffectColor() const { return effectColor_; }
    void SetEffectColor(const Color& color);
    /// Canvas units; (4, -4) puts the shadow below and to the right.
    glm::vec2 EffectDistance() const { return effectDistance_; }
    void SetEffectDistance(glm::vec2 distance);
    /// Multiplies the shadow's alpha by each vertex's own.
    bool useGraphicAlpha = true;

    void ModifyMesh(UiMesh& mesh) override;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Shadow>& t);

private:
    void MarkGraphic();

    Color effectColor_{0, 0, 0, 0.5f};
    glm::vec2 effectDistance_{4, -4};
};

} // namespace engine
