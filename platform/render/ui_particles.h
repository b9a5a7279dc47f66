#pragma once

#include "platform/ui/image.h"

namespace engine {

/// Draws the particles of the ParticleSystem on its object as UI: each a square of the
/// particle's size and colour with the image's sprite, in the canvas's drawing order. Under a
/// screen-space canvas world space is screen pixels, so the system's positions, speeds and
/// sizes are pixels too. It never receives presses.
class UiParticles final : public Image {
    SNAPFIT_OBJECT(UiParticles)
public:
    void Awake() override;
    /// Rebuilds the mesh each frame while the system has particles (or had some last frame).
    void Update() override;

protected:
    void FillMesh(UiMesh& mesh) override;

private:
    bool hadParticles_ = false;
};

} // namespace engine
