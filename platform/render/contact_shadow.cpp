/*
 * Measures the opaque shapes under an object and turns their box into the ellipse of its ground
 * shadow. ShapeBounds starts from an inverted box and has Grow widen it down the transform tree;
 * Footprint asks for that box in the object's local space and flattens it to a centre and two
 * radii. A ContactShadow joins the world's ContactShadows when enabled and leaves when disabled,
 * because that list holds plain pointers it does not own.
 */
#include "platform/render/contact_shadow.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/render/mesh_renderer.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

/// Grows the box by one renderer's shape (the unit box scaled by its size, which holds every
/// primitive) and walks on into the children. Recursive: models are a few levels deep.
void Grow(const Transform& t, const glm::mat4& toSpace, bool skipNested, bool isRoot, glm::vec3& low,
          glm::vec3& high, bool& any) {
    const GameObject& object = *t.GetGameObject();
    if (!object.ActiveSelf()) return;
    // The root is exempt: Footprint starts at an object that itself carries a ContactShadow, and
    // would otherwise measure nothing.
    if (skipNested && !isRoot)
        if (const auto* nested = object.GetComponent<ContactShadow>(); nested && nested->IsEnabled()) return;
    for (const auto& c : object.Components()) {
        const auto* m = As<MeshRenderer>(c.get());
        if (!m || !m->IsEnabled() || m->SeeThrough()) continue;
        const glm::mat4 shape = toSpace * glm::scale(t.LocalToWorld(), m->size);
        // Bits 0, 1 and 2 of `corner` choose the sides in x, y and z: 5 is (0.5, -0.5, 0.5).
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 p = shape * glm::vec4(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f,
                                                  corner & 4 ? 0.5f : -0.5f, 1.0f);
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        any = true;
    }
    for (const Transform* child : t.Children()) Grow(*child, toSpace, skipNested, false, low, high, any);
}

} // namespace

bool ShapeBounds(const Transform& root, const glm::mat4& toSpace, bool skipNestedShadows, glm::vec3& low,
                 glm::vec3& high) {
    // Inverted, so the first corner replaces both; if no renderer counts they stay so, and only
    // the result tells.
    low = glm::vec3(1e30f);
    high = glm::vec3(-1e30f);
    bool any = false;
    Grow(root, toSpace, skipNestedShadows, true, low, high, any);
    return any;
}

void ContactShadow::OnEnable() { GetGameObject()->GetWorld()->Service<ContactShadows>().Add(*this); }

void ContactShadow::OnDisable() {
    if (auto* all = GetGameObject()->GetWorld()->GetSystem<ContactShadows>()) all->Remove(*this);
}

bool ContactShadow::Footprint(glm::vec3& centre, glm::vec2& radii) const {
    glm::vec3 low, high;
    if (!ShapeBounds(*GetTransform(), GetTransform()->WorldToLocal(), true, low, high)) return false;
    const glm::vec3 mid = (low + high) * 0.5f;
    centre = {mid.x, low.y, mid.z};
    // A box 2 wide with spread 1.45 gives a radius of 1.45.
    radii = glm::vec2(high.x - low.x, high.z - low.z) * 0.5f * std::max(spread, 0.0f);
    return true;
}

void ContactShadows::Add(const ContactShadow& shadow) {
    if (std::find(all_.begin(), all_.end(), &shadow) == all_.end()) all_.push_back(&shadow);
}

void ContactShadows::Remove(const ContactShadow& shadow) {
    all_.erase(std::remove(all_.begin(), all_.end(), &shadow), all_.end());
}

SNAPFIT_REGISTER(ContactShadow, void) {
    t.Field("color", &ContactShadow::color)
        .Field("opacity", &ContactShadow::opacity, FieldRange::Between(0, 1))
        .Field("spread", &ContactShadow::spread, FieldRange::Between(0, 10));
}

} // namespace engine
