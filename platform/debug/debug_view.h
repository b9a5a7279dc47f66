#pragma once

#include "platform/assets/texture_2d.h"
#include "platform/world/world.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The debug view of a world: F1 in the window (or --debug) turns it on. While it is on, each
/// frame at the drawing point (headless too, where nothing is drawn) it
///  1. forgets the last frame's gizmos and GUI drawings;
///  2. runs the gizmo pass: every registered gizmo drawer, for each enabled component of its
///     type on an active object, with the gizmo colour and matrix reset before each one;
///  3. draws its panel with the immediate-mode GUI: the frame time with a graph of the last
///     two seconds, the number of scene objects, the draw calls of the last frame drawn, and
///     what the process lost on the way out: sound blocks dropped and refused by the device
///     (AudioDevice::ProcessLosses) and GL errors (RenderStats::GlErrors), in orange once any is.
/// While it is off it does nothing, and nothing it would draw is drawn.
///
/// Drawers register once per process (usually from a static in the file that draws), so the
/// engine layer can draw shapes of types it does not know.
class DebugView final : public WorldSystem {
public:
    explicit DebugView(World& world) : world_(world) {}

    /// This world's view, made (off) on first use.
    static DebugView& Of(World& world) { return world.Service<DebugView>(); }

    bool IsOn() const { return on_; }
    void SetOn(bool on);
    void Toggle() { SetOn(!on_); }

    /// Adds a pass that draws gizmos for a world; returns a number for static registration.
    static int AddGizmoPass(std::string name, std::function<void(World&)> pass);
    /// A pass that calls `draw` for every enabled T on an active object.
    template <class T>
    static int AddGizmoDrawer(std::string name, void (*draw)(T&)) {
        return AddGizmoPass(std::move(name), [draw](World& world) {
            for (T* item : world.FindObjectsOfType<T>()) {
                ResetGizmoState();
                draw(*item);
            }
        });
    }
    /// Runs every gizmo pass now (the frame does it while the view is on).
    void RunGizmoPasses();

    /// Frame times of the last two seconds, oldest first, in seconds of real time.
    const std::vector<float>& FrameTimes() const { return frameTimes_; }
    /// The panel's lines as last drawn ("frame 16.7 ms", "objects 120", "draw calls 42",
    /// "sound lost 0, errors 0", "GL errors 0").
    const std::vector<std::string>& PanelLines() const { return lines_; }

    void OnRender() override;

private:
    static void ResetGizmoState();
    void DrawPanel();

    World& world_;
    bool on_ = false;
    std::shared_ptr<Texture2D> white_;
    std::vector<float> frameTimes_;
    std::chrono::steady_clock::time_point last_{};
    bool hasLast_ = false;
    std::vector<std::string> lines_;
    std::vector<bool> lostLines_; // per line: it counts something lost, and shows so
};

} // namespace engine
