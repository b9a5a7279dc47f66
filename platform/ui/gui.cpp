/*
 * Records a frame's immediate-mode drawings as quads and labels, with matrix and colours already
 * applied, for a renderer to read afterwards. Draw calls use the state current at that moment, so
 * later changes to it don't affect what is already recorded. BeginFrame empties the lists and
 * resets the state; EndFrame undoes leftover pushes but keeps the drawings.
 */
#include "platform/ui/gui.h"

#include "platform/log/log.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// The w of 1 lets the matrix's translation act on the point.
glm::vec2 Apply(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

std::string Pushes(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? " push" : " pushes");
}

} // namespace

void GuiContext::PopMatrix() {
    if (matrices_.empty()) {
        Log::Error("gui: a matrix pop with no push; ignored");
        return;
    }
    matrix_ = matrices_.back();
    matrices_.pop_back();
}

void GuiContext::PopColor() {
    if (colors_.empty()) {
        Log::Error("gui: a colour pop with no push; ignored");
        return;
    }
    // A push saves both colours as a pair, so a pop must put both back.
    color_ = colors_.back().tint;
    contentColor_ = colors_.back().content;
    colors_.pop_back();
}

// Read right to left: move the pivot to the origin, scale, move back. With scale 2 and pivot (100,
// 50), the point (110, 50) goes to (10, 0), (20, 0), then (120, 50). Multiplying on the left makes
// this act after the current matrix, so the pivot is in screen pixels.
void GuiContext::ScaleAroundPivot(glm::vec2 scale, glm::vec2 pivot) {
    const glm::mat4 around = glm::translate(glm::mat4(1.0f), glm::vec3(pivot, 0.0f)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(scale, 1.0f)) *
                             glm::translate(glm::mat4(1.0f), glm::vec3(-pivot, 0.0f));
    matrix_ = around * matrix_;
}

void GuiContext::RotateAroundPivot(float degrees, glm::vec2 pivot) {
    // A turn from +x towards +y: with y down that is clockwise on the screen.
    const glm::mat4 around = glm::translate(glm::mat4(1.0f), glm::vec3(pivot, 0.0f)) *
                             glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 0, 1)) *
                             glm::translate(glm::mat4(1.0f), glm::vec3(-pivot, 0.0f));
    matrix_ = around * matrix_;
}

void GuiContext::DrawTexture(const Rect& rect, Texture2D* texture) {
    if (texture == nullptr) return;
    const float l = rect.x, t = rect.y, r = rect.x + rect.width, b = rect.y + rect.height;
    quads_.push_back(
        {{Apply(matrix_, {l, t}), Apply(matrix_, {r, t}), Apply(matrix_, {r, b}), Apply(matrix_, {l, b})},
         color_,
         Ref<Texture2D>(texture)});
}

// Only the position goes through the matrix; the size is stored as given.
void GuiContext::Label(glm::vec2 position, const std::string& text, float size) {
    labels_.push_back({Apply(matrix_, position), size, text, Multiply(contentColor_, color_)});
}

void GuiContext::BeginFrame() {
    matrix_ = glm::mat4(1.0f);
    color_ = Color{};
    contentColor_ = Color{};
    matrices_.clear();
    colors_.clear();
    quads_.clear();
    labels_.clear();
}

void GuiContext::EndFrame() {
    if (matrices_.empty() && colors_.empty()) return;
    std::string left;
    if (!matrices_.empty()) {
        left = Pushes(matrices_.size(), "matrix");
        // The front entry is the state before the first unmatched push; the back would undo only
        // the latest one.
        matrix_ = matrices_.front();
        matrices_.clear();
    }
    if (!colors_.empty()) {
        // With two matrix pushes and one colour push left, the text reads "2 matrix pushes and 1
        // colour push".
        left += (left.empty() ? "" : " and ") + Pushes(colors_.size(), "colour");
        color_ = colors_.front().tint;
        contentColor_ = colors_.front().content;
        colors_.clear();
    }
    Log::Error("gui: " + left + " not popped by the end of the frame; undone");
}

} // namespace engine
