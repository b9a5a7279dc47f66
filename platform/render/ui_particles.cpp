/*
 * Turns live particles into quads of a UI mesh: Update marks the vertices dirty, and FillMesh
 * writes four vertices per particle, tinted by the image's own colour.
 */
#include "platform/render/ui_particles.h"

#include "platform/fx/particle_system.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"

#include <glm/matrix.hpp>

namespace engine {

void UiParticles::Awake() {
    Image::Awake();
    raycastTarget = false;
}

void UiParticles::Update() {
    const auto* system = GetComponent<ParticleSystem>();
    const bool has = system && !system->Particles().empty();
    // The one extra rebuild after the last particle has gone empties the mesh; without it the
    // final quads would stay on screen.
    if (has || hadParticles_) SetVerticesDirty();
    hadParticles_ = has;
}

void UiParticles::FillMesh(UiMesh& mesh) {
    const auto* system = GetComponent<ParticleSystem>();
    if (!system) return;
    // Outline corners are in world space while the mesh is local to this object, hence the
    // inverse.
    const glm::mat4 toLocal = glm::inverse(GetTransform()->LocalToWorld());
    // The canvas's world is the screen: its axes are the view's.
    const glm::vec3 right(1, 0, 0), up(0, 1, 0);
    for (const Particle& p : system->Particles()) {
        Color color = p.color;
        color.r *= color_.r;
        color.g *= color_.g;
        color.b *= color_.b;
        color.a *= color_.a;
        const ParticleOutline outline = system->Outline(p, right, up);
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (size_t c = 0; c < outline.corners.size(); ++c)
            mesh.AddVertex(glm::vec3(toLocal * glm::vec4(outline.corners[c], 1.0f)), color,
                           {static_cast<float>(c % 2), ParticleOutline::ROW_V[c / 2]});
        for (uint32_t i : ParticleOutline::INDICES) mesh.indices.push_back(base + i);
    }
}

SNAPFIT_REGISTER(UiParticles, Image) {}

} // namespace engine
