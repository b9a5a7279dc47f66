#pragma once

namespace engine {

/// The player's wish for less motion on the screen: `--reduce-motion`, or in the browser the
/// system's "reduce motion" setting. One switch for the whole process, off by default, set
/// before a run starts (and put back after it). Each effect reads it where it is made:
/// - the camera's framing snaps to its new place instead of gliding (CameraFraming);
/// - a panel's moves and scalings hold their resting values and a fade stands in for them
///   (PanelAnimator);
/// - particle systems emit PARTICLE_SHARE of their particles, each along its usual path at
///   PARTICLE_PACE of its speed, and a system marked `flash` emits none (ParticleSystem);
/// - the game's own scale punches and the win's drop of the model snap (the landing piece, a
///   card's picture coming back, the finished model), and the hint's hand moves at its
///   authored slower pace.
class ReducedMotion {
public:
    static bool On() { return on_; }
    static void Set(bool on) { on_ = on; }

    /// The share of particles emitted.
    static constexpr float PARTICLE_SHARE = 0.5f;
    /// How fast particles move along their paths, and so how much longer each lives.
    static constexpr float PARTICLE_PACE = 0.6f;

private:
    static inline bool on_ = false;
};

} // namespace engine
