#pragma once

#include "platform/assets/texture_2d.h"
#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/object/ref.h"

#include <glm/vec2.hpp>

/// Straight lines of any width and colour on the immediate-mode GUI (pixels, y down), drawn by
/// stretching and turning a one-pixel texture. The rectangle forms draw the rectangle's
/// diagonal, from its top-left to its bottom-right corner; without a colour a line takes the
/// GUI's content colour, without a width 1 pixel. The GUI's matrix and tint are as they were
/// after every call (saved by a push and restored by its pop). A world must exist: the lines go
/// to its GUI.
class Drawing {
public:
    static void DrawLine(const engine::Rect& rect);
    static void DrawLine(const engine::Rect& rect, const engine::Color& color);
    static void DrawLine(const engine::Rect& rect, float width);
    static void DrawLine(const engine::Rect& rect, const engine::Color& color, float width);
    static void DrawLine(glm::vec2 pointA, glm::vec2 pointB);
    static void DrawLine(glm::vec2 pointA, glm::vec2 pointB, const engine::Color& color);
    static void DrawLine(glm::vec2 pointA, glm::vec2 pointB, float width);
    static void DrawLine(glm::vec2 pointA, glm::vec2 pointB, const engine::Color& color, float width);

    /// The one-pixel texture, made by the first line drawn (again if it was destroyed) and kept:
    /// the current world owns it, so it goes with the world and the next world's first line
    /// makes another. Its pixel is opaque white, so a line shows its colour exactly.
    static engine::Ref<engine::Texture2D> lineTex;
};
