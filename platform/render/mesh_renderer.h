#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/enum_traits.h"

#include <glm/vec3.hpp>

namespace engine {

/// The simple shapes a MeshRenderer draws, each centred on its object's origin.
enum class PrimitiveMesh {
    Box,      ///< Extents `size`.
    Sphere,   ///< An ellipsoid of diameters `size`.
    Cylinder, ///< Axis along local y, height size.y, diameters size.x and size.z.
    Cone,     ///< Axis along local y: base of diameters size.x and size.z at -size.y/2, apex at +size.y/2.
};

/// What a renderer needs to draw one simple shape on its object: which shape, its size in the
/// object's local units (the Transform's scale applies on top), its colour and how opaque it is.
/// Data only: drawing belongs to the renderer, which draws every enabled MeshRenderer on an
/// active object with its Transform's LocalToWorld.
///
/// A transparent renderer (slot markers, light glows) is drawn after the opaque ones, blended
/// with `opacity` times the colour's alpha, and writes no depth.
class MeshRenderer final : public Component {
    SNAPFIT_OBJECT(MeshRenderer)
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color;
    glm::vec3 size{1.0f};
    /// 0 (invisible) to 1; used when `transparent` is set.
    float opacity = 1;
    bool transparent = false;
    /// Lit by the scene's light and ambient; off for glows that shine by themselves.
    bool lit = true;

    /// The alpha the renderer blends with: opacity times the colour's alpha when transparent, else 1.
    float DrawAlpha() const { return transparent ? opacity * color.a : 1.0f; }
};

} // namespace engine

SNAPFIT_ENUM(engine::PrimitiveMesh, {"Box", engine::PrimitiveMesh::Box},
             {"Sphere", engine::PrimitiveMesh::Sphere}, {"Cylinder", engine::PrimitiveMesh::Cylinder},
             {"Cone", engine::PrimitiveMesh::Cone});
