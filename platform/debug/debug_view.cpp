/*
 * Draws a debug overlay for a world: wireframe gizmos from registered passes, then a text panel
 * with a frame-time graph. Passes sit in one process-wide list, filled through AddGizmoPass, and
 * every view runs that same list against its own world. While the view is on, OnRender records the
 * time since its previous call, discards the old drawings, runs the passes and draws the panel
 * last. SetOn restarts the timing history.
 */
#include "platform/debug/debug_view.h"

#include "platform/audio/audio_device.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/gizmos.h"
#include "platform/render/render_stats.h"
#include "platform/ui/gui.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

struct GizmoPass {
    std::string name;
    std::function<void(World&)> pass;
};

// A function-local static is built on first call, so a registration made during static
// initialisation of another source file finds a live list whatever the initialisation order.
std::vector<GizmoPass>& Passes() {
    static std::vector<GizmoPass> passes;
    return passes;
}

constexpr size_t GRAPH_SAMPLES = 120; // two seconds at 60 frames a second
constexpr float GRAPH_FULL_SECONDS = 1.0f / 30;
constexpr Color COLLIDER_COLOR{0.35f, 1.0f, 0.35f, 1};

/// Object space of a collider, without the object's scale (the shape's own size carries it).
glm::mat4 ColliderSpace(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
}

void DrawColliders(World& world) {
    for (const BoxCollider* box : world.FindObjectsOfType<BoxCollider>()) {
        const Transform& t = *box->GetTransform();
        Gizmos::ResetState();
        Gizmos::SetColor(COLLIDER_COLOR);
        Gizmos::SetMatrix(ColliderSpace(t));
        const glm::vec3 scale = t.LossyScale();
        // The matrix carries no scale, so the centre offset must be scaled here as well as the
        // size.
        Gizmos::DrawWireCube(box->center * scale, box->size * scale);
    }
    for (const SphereCollider* sphere : world.FindObjectsOfType<SphereCollider>()) {
        const Transform& t = *sphere->GetTransform();
        Gizmos::ResetState();
        Gizmos::SetColor(COLLIDER_COLOR);
        Gizmos::SetMatrix(ColliderSpace(t));
        const glm::vec3 scale = glm::abs(t.LossyScale());
        // A sphere can't stretch per axis, so the largest absolute scale sets the radius: scale
        // (1, -3, 2) with radius 0.5 gives 1.5. The centre keeps the signed scale, so a mirrored
        // object's offset flips too.
        Gizmos::DrawWireSphere(sphere->center * t.LossyScale(),
                               sphere->radius * std::max({scale.x, scale.y, scale.z}));
    }
}

[[maybe_unused]] const int collidersPass = DebugView::AddGizmoPass("colliders", DrawColliders);

} // namespace

int DebugView::AddGizmoPass(std::string name, std::function<void(World&)> pass) {
    // Names aren't checked for duplicates: registering twice draws twice. A pass must not register
    // another while passes run, as growing the vector would invalidate the loop in RunGizmoPasses.
    Passes().push_back({std::move(name), std::move(pass)});
    return static_cast<int>(Passes().size());
}

void DebugView::ResetGizmoState() { Gizmos::ResetState(); }

void DebugView::SetOn(bool on) {
    on_ = on;
    // Without this, the first sample after switching back on would span the whole time spent off.
    hasLast_ = false;
    frameTimes_.clear();
    // OnRender returns early while off, so the last drawings have to be discarded here or they
    // would linger.
    if (!on_) {
        Gizmos::Clear();
        Gui::BeginFrame();
    }
}

void DebugView::RunGizmoPasses() {
    for (const GizmoPass& p : Passes()) p.pass(world_);
    Gizmos::ResetState();
}

void DebugView::OnRender() {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (hasLast_) {
        frameTimes_.push_back(std::chrono::duration<float>(now - last_).count());
        // Dropping the front keeps the samples oldest first and at most GRAPH_SAMPLES long.
        if (frameTimes_.size() > GRAPH_SAMPLES) frameTimes_.erase(frameTimes_.begin());
    }
    last_ = now;
    hasLast_ = true;
    Gizmos::Clear();
    Gui::BeginFrame();
    RunGizmoPasses();
    DrawPanel();
}

void DebugView::DrawPanel() {
    if (!white_) white_ = Texture2D::Create(1, 1);
    // Drawn in its own state, whatever the passes left behind.
    const glm::mat4 matrix = Gui::Matrix();
    const Color tint = Gui::GetColor(), content = Gui::ContentColor();
    Gui::SetMatrix(glm::mat4(1.0f));

    const float x = 12, y = 12, width = 2 * GRAPH_SAMPLES + 16, graphHeight = 60, line = 22;
    lines_.clear();
    lostLines_.clear();
    // Both vectors grow together, so an index into one is valid in the other.
    auto add = [this](std::string text, bool lost) {
        lines_.push_back(std::move(text));
        lostLines_.push_back(lost);
    };
    // Tenths of a millisecond, in whole numbers (the page's printf would bring float formatting).
    const long tenths = std::lround((frameTimes_.empty() ? 0.0f : frameTimes_.back()) * 10000);
    // A frame of 0.0167 s becomes 167 tenths, printed as "16.7".
    add("frame " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms", false);
    add("objects " + std::to_string(world_.Objects().size()), false);
    add("draw calls " + std::to_string(RenderStats::LastFrameDrawCalls()), false);
    // What was lost on the way out, in orange once any was: sound blocks dropped or refused,
    // GL errors.
    const AudioLosses sound = AudioDevice::ProcessLosses();
    add("sound lost " + std::to_string(sound.droppedBlocks) + ", errors " + std::to_string(sound.errors),
        sound.droppedBlocks + sound.errors > 0);
    add("GL errors " + std::to_string(RenderStats::GlErrors()), RenderStats::GlErrors() > 0);
    const auto rows = static_cast<float>(lines_.size());

    Gui::SetColor({0, 0, 0, 0.6f});
    Gui::DrawTexture({x, y, width, 16 + line * rows + graphHeight}, white_.get());
    Gui::SetColor({1, 1, 1, 1});
    for (size_t i = 0; i < lines_.size(); ++i) {
        Gui::SetContentColor(lostLines_[i] ? Color{1, 0.65f, 0.2f, 1} : Color{1, 1, 1, 1});
        Gui::Label({x + 8, y + 6 + line * static_cast<float>(i)}, lines_[i], 18);
    }

    const float baseY = y + 10 + line * rows + graphHeight;
    // The 60-frames-a-second mark, then one bar a frame: green within it, red beyond.
    Gui::SetColor({1, 1, 1, 0.35f});
    // Full height stands for 1/30 s, so half of it marks 1/60 s.
    Gui::DrawTexture({x + 8, baseY - graphHeight / 2, 2 * GRAPH_SAMPLES, 1}, white_.get());
    for (size_t i = 0; i < frameTimes_.size(); ++i) {
        const float t = frameTimes_[i];
        // A 1/60 s frame gives a bar 30 high; anything of 1/30 s or longer is capped at 60,
        // keeping it inside the panel.
        const float h = std::min(t / GRAPH_FULL_SECONDS, 1.0f) * graphHeight;
        // The limit of about 18.2 ms leaves slack above 16.7 ms, so slight jitter at 60 frames a
        // second stays green.
        Gui::SetColor(t <= 1.0f / 55 ? Color{0.3f, 0.9f, 0.4f, 1} : Color{1, 0.3f, 0.25f, 1});
        Gui::DrawTexture({x + 8 + 2 * static_cast<float>(i), baseY - h, 2, h}, white_.get());
    }
    Gui::SetMatrix(matrix);
    Gui::SetColor(tint);
    Gui::SetContentColor(content);
}

} // namespace engine
