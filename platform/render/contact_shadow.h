#pragma once

#include "platform/base/color.h"
#include "platform/object/component.h"
#include "platform/world/world.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// The box holding the opaque MeshRenderers under `root` (its own and its descendants', on
/// active objects), in the space `toSpace` maps world points into. Transparent renderers
/// (glows, effects) do not count; with `skipNestedShadows`, neither does a subtree whose root
/// carries its own enabled ContactShadow. False when no renderer counts.
bool ShapeBounds(const Transform& root, const glm::mat4& toSpace, bool skipNestedShadows, glm::vec3& low,
                 glm::vec3& high);

/// On the root of a model: a soft dark ellipse on the ground under its shapes, the ground being
/// the object's own x-z plane at the lowest point of its shapes. It is measured every frame, so
/// it follows the shapes as they move (a recoil, a roll), and takes in what is placed under the
/// object later. Shapes under a child with a ContactShadow of its own are left to that one.
class ContactShadow final : public Component {
    SNAPFIT_OBJECT(ContactShadow)
public:
    Color color{0.1f, 0.12f, 0.22f, 1};
    /// Darkness at the centre, 0 to 1.
    float opacity = 0.4f;
    /// The ellipse's radii as multiples of the footprint's half sizes: it stays dark to about
    /// half its radius and fades out from there, so past 1 it reaches beyond the shapes and
    /// is still dark where they meet the ground.
    float spread = 1.45f;

    void OnEnable() override;
    void OnDisable() override;

    /// The ellipse now, in the object's local space: its centre on the ground and its radii
    /// along local x and z. False when nothing under the object is drawn.
    bool Footprint(glm::vec3& centre, glm::vec2& radii) const;
};

/// The world's enabled ContactShadows, for the renderer to draw without a search each frame.
class ContactShadows final : public WorldSystem {
public:
    void Add(const ContactShadow& shadow);
    void Remove(const ContactShadow& shadow);
    const std::vector<const ContactShadow*>& All() const { return all_; }

private:
    std::vector<const ContactShadow*> all_;
};

} // namespace engine
