#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/object/enum_traits.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// The simple shapes a MeshRenderer draws, each centred on its object's origin and filling the
/// box of extents `size` (a partial shape, such as a lathe profile that stops short of the
/// edge, fills less).
enum class PrimitiveMesh {
    Box,        ///< Extents `size`.
    Sphere,     ///< An ellipsoid of diameters `size`.
    Cylinder,   ///< Axis along local y, height size.y, diameters size.x and size.z.
    Cone,       ///< Axis along local y: base of diameters size.x and size.z at -size.y/2, apex at +size.y/2.
    RoundedBox, ///< A box of extents `size` whose edges and corners are rounded by `rounding`.
    Torus,      ///< A ring about local y: outer diameters size.x and size.z, thickness size.y; see `tube`.
    Capsule,    ///< Axis along local y, height size.y with its ends, diameters size.x and size.z.
    Lathe,      ///< `profile` turned about local y.
};

/// What a renderer needs to draw one simple shape on its object: which shape, its size in the
/// object's local units (the Transform's scale applies on top), its colour and how opaque it is.
/// Data only: drawing belongs to the renderer, which draws every enabled MeshRenderer on an
/// active object with its Transform's LocalToWorld.
///
/// A transparent renderer (slot markers) is drawn after the opaque ones, blended with `opacity`
/// times the colour's alpha, and writes no depth. An additive one (a light's glow) is drawn after
/// those, its colour added to what lies behind it: it is see-through in the same way, and fades
/// from its middle to nothing at its outline.
class MeshRenderer final : public Component {
    SNAPFIT_OBJECT(MeshRenderer)
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color;
    glm::vec3 size{1.0f};
    /// 0 (invisible) to 1; used when `transparent` or `additive` is set.
    float opacity = 1;
    bool transparent = false;
    /// Light added to what is behind, unlit and see-through whatever `transparent` says: each
    /// point adds the colour times DrawAlpha times c⁴, c being the cosine between its surface's
    /// normal and the way to the viewer. A sphere thus shows as a round glow falling off as
    /// (1 - r²)² from its middle to nothing at its outline. Only faces towards the viewer add.
    bool additive = false;
    /// Lit by the scene's light and ambient; off for glows that shine by themselves.
    bool lit = true;
    /// RoundedBox: the radius of its edges, in the same local units as `size`, so that the
    /// rounding stays round whatever the box's proportions; from 0 (sharp) to half the
    /// smallest extent.
    float rounding = 0.1f;
    /// Torus: the tube's radius across the ring, as a fraction of the outer radius, from just
    /// above 0 (a thin wire) to 0.5 (the hole closed). A round tube needs size.y = tube * size.x.
    float tube = 0.4f;
    /// Lathe: (radius, height) points at unit size, radius 0 to 0.5 and height -0.5 to 0.5
    /// (`size` scales them), at least two, in order along the outline with the solid on the
    /// left of the walk: a profile that climbs faces outward, one that comes back down inside
    /// (a bell's mouth) faces the axis. A first or last point off the axis is closed by a flat
    /// disc; a turn sharper than 60 degrees is a crease, a gentler one is smooth.
    std::vector<glm::vec2> profile;

    /// Drawn after the opaque shapes, writing no depth.
    bool SeeThrough() const { return transparent || additive; }
    /// The alpha the renderer blends with: opacity times the colour's alpha when see-through, else 1.
    float DrawAlpha() const { return SeeThrough() ? opacity * color.a : 1.0f; }
};

} // namespace engine

SNAPFIT_ENUM(engine::PrimitiveMesh, {"Box", engine::PrimitiveMesh::Box},
             {"Sphere", engine::PrimitiveMesh::Sphere}, {"Cylinder", engine::PrimitiveMesh::Cylinder},
             {"Cone", engine::PrimitiveMesh::Cone}, {"RoundedBox", engine::PrimitiveMesh::RoundedBox},
             {"Torus", engine::PrimitiveMesh::Torus}, {"Capsule", engine::PrimitiveMesh::Capsule},
             {"Lathe", engine::PrimitiveMesh::Lathe});
