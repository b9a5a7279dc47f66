#pragma once

#include "platform/assets/texture_2d.h"
#include "platform/base/color.h"
#include "platform/base/rect.h"
#include "platform/object/ref.h"
#include "platform/world/world.h"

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

/// The immediate-mode GUI's state in one world: the matrix, the tint and content colour, what
/// they were before each push, and the frame's drawings. The world makes it on first use and
/// owns it; code that draws reaches it through Gui's calls, the renderer through its world.
///
/// A frame of the GUI runs from BeginFrame, which forgets the last frame's drawings and resets
/// the state, to the world's drawing point, where every push must have been popped (or reset
/// by a BeginFrame): one that was not is logged as an error naming what was left, and the
/// state goes back to where the frame's first push found it, so the next frame starts clean.
/// A pop with nothing pushed is logged and does nothing.
class GuiContext final : public WorldSystem {
public:
    /// The world's GUI, made on first use.
    static GuiContext& Of(World& world) { return world.Service<GuiContext>(); }

    const glm::mat4& Matrix() const { return matrix_; }
    void SetMatrix(const glm::mat4& m) { matrix_ = m; }
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    const Color& ContentColor() const { return contentColor_; }
    void SetContentColor(const Color& c) { contentColor_ = c; }

    void PushMatrix() { matrices_.push_back(matrix_); }
    void PopMatrix();
    void PushColor() { colors_.push_back({color_, contentColor_}); }
    void PopColor();
    /// Pushes not yet popped.
    size_t MatrixDepth() const { return matrices_.size(); }
    size_t ColorDepth() const { return colors_.size(); }

    void ScaleAroundPivot(glm::vec2 scale, glm::vec2 pivot);
    void RotateAroundPivot(float degrees, glm::vec2 pivot);
    void DrawTexture(const Rect& rect, Texture2D* texture);
    void Label(glm::vec2 position, const std::string& text, float size);

    void BeginFrame();
    /// Checks that every push was popped, reports any that was not and unwinds it; the world
    /// does this at its drawing point (OnDraw), once the frame's GUI is drawn.
    void EndFrame();
    void OnDraw() override { EndFrame(); }

    const std::vector<GuiQuad>& Quads() const { return quads_; }
    const std::vector<GuiLabel>& Labels() const { return labels_; }

private:
    struct Colors {
        Color tint, content;
    };
    glm::mat4 matrix_{1.0f};
    Color color_{};
    Color contentColor_{};
    std::vector<glm::mat4> matrices_;
    std::vector<Colors> colors_;
    std::vector<GuiQuad> quads_;
    std::vector<GuiLabel> labels_;
};

/// The immediate-mode GUI of the current world: whatever is drawn through it during a frame's
/// passes is drawn over everything (after the UI) in that frame, then forgotten. Coordinates
/// are pixels with the origin at the top-left of the screen and y growing downward; every
/// drawing goes through the current matrix first. The state (matrix, tint, content colour) is
/// the world's (GuiContext) and reset at the start of every frame's GUI (BeginFrame); a world
/// must exist. Headless, the drawings are kept all the same, so what a pass would draw can be
/// read back.
class Gui {
public:
    static const glm::mat4& Matrix() { return Current().Matrix(); }
    static void SetMatrix(const glm::mat4& m) { Current().SetMatrix(m); }
    /// Multiplies everything drawn (the texture's pixels).
    static const Color& GetColor() { return Current().GetColor(); }
    static void SetColor(const Color& c) { Current().SetColor(c); }
    /// The colour of content (lines and text drawn without a colour of their own).
    static const Color& ContentColor() { return Current().ContentColor(); }
    static void SetContentColor(const Color& c) { Current().SetContentColor(c); }

    /// Saves the matrix, for the PopMatrix that must follow within the frame.
    static void PushMatrix() { Current().PushMatrix(); }
    static void PopMatrix() { Current().PopMatrix(); }
    /// Saves the tint and the content colour, for the PopColor that must follow within the frame.
    static void PushColor() { Current().PushColor(); }
    static void PopColor() { Current().PopColor(); }

    /// Scales what is drawn from now on by `scale` about `pivot` (GUI pixels): the scaling
    /// comes after the current matrix, M = T(pivot) S T(-pivot) M.
    static void ScaleAroundPivot(glm::vec2 scale, glm::vec2 pivot) {
        Current().ScaleAroundPivot(scale, pivot);
    }
    /// Turns what is drawn from now on by `degrees` about `pivot`: positive turns clockwise
    /// on the screen (y grows downward). Composed after the current matrix like the scaling.
    static void RotateAroundPivot(float degrees, glm::vec2 pivot) {
        Current().RotateAroundPivot(degrees, pivot);
    }

    /// Draws `texture` stretched over `rect` (x, y its top-left corner), tinted by GetColor().
    /// A missing texture draws nothing.
    static void DrawTexture(const Rect& rect, Texture2D* texture) { Current().DrawTexture(rect, texture); }
    /// Draws one line of text at `position` (its top-left) in the content colour times the tint.
    static void Label(glm::vec2 position, const std::string& text, float size = 16) {
        Current().Label(position, text, size);
    }

    /// Forgets the last frame's drawings and resets the state: identity matrix, white tint and
    /// content colour, nothing pushed.
    static void BeginFrame() { Current().BeginFrame(); }
    static const std::vector<GuiQuad>& Quads() { return Current().Quads(); }
    static const std::vector<GuiLabel>& Labels() { return Current().Labels(); }

private:
    static GuiContext& Current() { return GuiContext::Of(World::Current()); }
};

} // namespace engine
