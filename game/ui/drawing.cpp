/*
 * Draws a line as one textured quad under a changed GUI matrix. The shorter overloads fill in the
 * missing colour or width and pass on to the one taking two points, a colour and a width, which
 * does all the drawing and makes the shared texture when there is none.
 */
#include "game/ui/drawing.h"

#include "platform/ui/gui.h"
#include "platform/world/world.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

using engine::Color;
using engine::Gui;
using engine::Rect;

engine::Ref<engine::Texture2D> Drawing::lineTex;

namespace {

/// Holds a world's line texture: Drawing::lineTex only points at it.
struct LineTexture final : engine::WorldSystem {
    std::shared_ptr<engine::Texture2D> texture;
};

} // namespace

void Drawing::DrawLine(const Rect& rect) {
    DrawLine(glm::vec2(rect.x, rect.y), glm::vec2(rect.x + rect.width, rect.y + rect.height),
             Gui::ContentColor(), 1.0f);
}

void Drawing::DrawLine(const Rect& rect, const Color& color) {
    DrawLine(glm::vec2(rect.x, rect.y), glm::vec2(rect.x + rect.width, rect.y + rect.height), color, 1.0f);
}

void Drawing::DrawLine(const Rect& rect, float width) {
    DrawLine(glm::vec2(rect.x, rect.y), glm::vec2(rect.x + rect.width, rect.y + rect.height),
             Gui::ContentColor(), width);
}

void Drawing::DrawLine(const Rect& rect, const Color& color, float width) {
    DrawLine(glm::vec2(rect.x, rect.y), glm::vec2(rect.x + rect.width, rect.y + rect.height), color, width);
}

void Drawing::DrawLine(glm::vec2 pointA, glm::vec2 pointB) {
    DrawLine(pointA, pointB, Gui::ContentColor(), 1.0f);
}

void Drawing::DrawLine(glm::vec2 pointA, glm::vec2 pointB, const Color& color) {
    DrawLine(pointA, pointB, color, 1.0f);
}

void Drawing::DrawLine(glm::vec2 pointA, glm::vec2 pointB, float width) {
    DrawLine(pointA, pointB, Gui::ContentColor(), width);
}

void Drawing::DrawLine(glm::vec2 pointA, glm::vec2 pointB, const Color& color, float width) {
    Gui::PushMatrix();
    if (!lineTex) {
        std::shared_ptr<engine::Texture2D>& owned = engine::World::Current().Service<LineTexture>().texture;
        owned = engine::Texture2D::Create(1, 1);
        lineTex = owned.get();
    }
    Gui::PushColor();
    Gui::SetColor(color);
    const glm::vec2 d = pointB - pointA;
    // A length of 0 would divide by zero below, so it takes angle 0 instead. The clamp is there
    // because rounding can push the quotient just past 1 or -1, where acos gives NaN.
    const float length = glm::length(d);
    // The unsigned angle to the x axis, 0 to 180 degrees; the sign comes from which way B lies.
    float angle = length > 0 ? glm::degrees(std::acos(std::clamp(d.x / length, -1.0f, 1.0f))) : 0.0f;
    // The quad is 1 by 1, so the scale factors are the line's length and width in pixels. The
    // pivot lies half a pixel down, in the quad's middle, so the width grows equally to both
    // sides: at width 10 it reaches 5 either way.
    Gui::ScaleAroundPivot({length, width}, {pointA.x, pointA.y + 0.5f});
    // acos cannot tell up from down. From (0, 0), both (10, 10) and (10, -10) give 45 degrees; the
    // second lies higher on the screen, so it becomes -45.
    if (pointA.y > pointB.y) angle = -angle;
    Gui::RotateAroundPivot(angle, pointA);
    Gui::DrawTexture({pointA.x, pointA.y, 1, 1}, lineTex.Get());
    Gui::PopMatrix();
    Gui::PopColor();
}
