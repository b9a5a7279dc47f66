#pragma once

#include "platform/assets/texture_2d.h"
#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/object/ref.h"

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace engine {

/// One textured quad of the immediate-mode GUI: its corners on the screen (GUI pixels: origin
/// at the top-left, y down) in the order top-left, top-right, bottom-right, bottom-left of the
/// rectangle it was drawn into, and the tint it was drawn with.
struct GuiQuad {
    std::array<glm::vec2, 4> corners{};
    Color tint{};
    Ref<Texture2D> texture;
};

/// One line of text of the immediate-mode GUI: the top-left corner where its matrix put it
/// (the matrix's scale and rotation do not apply to text), its size in pixels and colour.
struct GuiLabel {
    glm::vec2 position{0.0f};
    float size = 16;
    std::string text;
    Color color{};
};

/// The immediate-mode GUI: whatever is drawn through it during a frame's passes is drawn over
/// everything (after the UI) in that frame, then forgotten. Coordinates are pixels with the
/// origin at the top-left of the screen and y growing downward; every drawing goes through the
/// current matrix first. State (matrix, tint, content colour) is process-wide and reset at
/// the start of every frame's GUI (BeginFrame). Headless, the drawings are kept all the same,
/// so what a pass would draw can be read back.
class Gui {
public:
    static const glm::mat4& Matrix() { return matrix_; }
    static void SetMatrix(const glm::mat4& m) { matrix_ = m; }
    /// Multiplies everything drawn (the texture's pixels).
    static const Color& GetColor() { return color_; }
    static void SetColor(const Color& c) { color_ = c; }
    /// The colour of content (lines and text drawn without a colour of their own).
    static const Color& ContentColor() { return contentColor_; }
    static void SetContentColor(const Color& c) { contentColor_ = c; }

    /// Scales what is drawn from now on by `scale` about `pivot` (GUI pixels): the scaling
    /// comes after the current matrix, M = T(pivot) S T(-pivot) M.
    static void ScaleAroundPivot(glm::vec2 scale, glm::vec2 pivot);
    /// Turns what is drawn from now on by `degrees` about `pivot`: positive turns clockwise
    /// on the screen (y grows downward). Composed after the current matrix like the scaling.
    static void RotateAroundPivot(float degrees, glm::vec2 pivot);

    /// Draws `texture` stretched over `rect` (x, y its top-left corner), tinted by GetColor().
    /// A missing texture draws nothing.
    static void DrawTexture(const Rect& rect, Texture2D* texture);
    /// Draws one line of text at `position` (its top-left) in the content colour times the tint.
    static void Label(glm::vec2 position, const std::string& text, float size = 16);

    /// Forgets the last frame's drawings and resets the state: identity matrix, white tint and
    /// content colour.
    static void BeginFrame();
    static const std::vector<GuiQuad>& Quads() { return quads_; }
    static const std::vector<GuiLabel>& Labels() { return labels_; }

private:
    static inline glm::mat4 matrix_{1.0f};
    static inline Color color_{};
    static inline Color contentColor_{};
    static inline std::vector<GuiQuad> quads_;
    static inline std::vector<GuiLabel> labels_;
};

} // namespace engine
