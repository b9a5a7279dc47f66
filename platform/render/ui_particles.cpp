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
    if (has || hadParticles_) SetVerticesDirty();
    hadParticles_ = has;
}

void UiParticles::FillMesh(UiMesh& mesh) {
    const auto* system = GetComponent<ParticleSystem>();
    if (!system) return;
    const glm::mat4 toLocal = glm::inverse(GetTransform()->LocalToWorld());
    const float scale = glm::length(glm::vec3(toLocal[0]));
    for (const Particle& p : system->Particles()) {
        const glm::vec3 c = toLocal * glm::vec4(p.position, 1.0f);
        const float half = p.size * scale * 0.5f;
        Color color = p.color;
        color.r *= color_.r;
        color.g *= color_.g;
        color.b *= color_.b;
        color.a *= color_.a;
        mesh.AddQuad({c.x - half, c.y - half, half * 2, half * 2}, color);
    }
}

SNAPFIT_REGISTER(UiParticles, Image) {}

} // namespace engine
