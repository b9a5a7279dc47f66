#pragma once

#include "platform/base/rect.h"
#include "platform/object/component.h"

#include <glm/vec2.hpp>
#include <vector>

namespace engine {

class Graphic;

/// A screen-space canvas: the root of a UI tree, laid out at a reference resolution and scaled
/// to the screen. Its world space is screen pixels (origin bottom-left, y up), so the world
/// corners of any rectangle below it are screen points.
///
/// Scaling: the canvas matches the screen's width by default (matchWidthOrHeight 0): a portrait
/// phone of any height shows the reference width, 1080 units, edge to edge, and the canvas
/// grows or shrinks in height. 1 matches the height instead; values between blend the two
/// scales logarithmically (0.5 is the geometric mean). The scale is applied as the canvas
/// object's Transform scale; its RectTransform covers the screen in canvas units.
///
/// Put it on a root object; the object gets a RectTransform if it has none. Canvases draw, and
/// take presses, in increasing sortingOrder (then in the order they were enabled).
class Canvas final : public Component {
    SNAPFIT_OBJECT(Canvas)
public:
    static constexpr float REFERENCE_WIDTH = 1080;
    static constexpr float REFERENCE_HEIGHT = 1920;

    glm::vec2 referenceResolution{REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float matchWidthOrHeight = 0;
    /// Scales so the whole reference rectangle fits on the screen (the smaller of the width's
    /// and the height's scale), in place of matchWidthOrHeight: a wide window or a tablet then
    /// shows every panel whole, and a screen taller than the reference matches its width.
    bool expand = false;
    int sortingOrder = 0;

    /// Canvas units to screen pixels, for a screen of this size.
    static float ScaleFactorFor(glm::vec2 screen, glm::vec2 reference, float matchWidthOrHeight);
    /// For the current screen.
    float ScaleFactor() const;
    /// The canvas's area on the screen, in pixels.
    Rect PixelRect() const;
    /// Its size in canvas units.
    glm::vec2 Size() const;

    /// Fits the canvas to the current screen and lays out every rectangle below it that waits
    /// for a layout; the UI does it at the start of press handling and at the drawing point of
    /// every frame.
    void UpdateLayout();
    /// The graphics below it in drawing order (enabled, on active objects).
    void CollectGraphics(std::vector<Graphic*>& out) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void FitToScreen();
    /// The walk's stack, kept so collecting allocates nothing once warm.
    mutable std::vector<const Transform*> walk_;
};

} // namespace engine
