#pragma once

struct ImDrawData;

namespace editor {

/// Draws Dear ImGui's draw lists with the window's own OpenGL ES 3.0 context: one shader, one
/// vertex and index buffer refilled per list, the font atlas as a texture, each command
/// clipped by the scissor. Textures named in an ImGui::Image are GL texture names (the scene
/// and game views' framebuffers). Made and used with the context current; it builds the
/// current ImGui context's font atlas texture when made.
class ImguiPass {
public:
    ImguiPass();
    ~ImguiPass();
    ImguiPass(const ImguiPass&) = delete;
    ImguiPass& operator=(const ImguiPass&) = delete;

    /// Draws into the bound framebuffer of `width` x `height` pixels.
    void Draw(const ImDrawData& data, int width, int height);

private:
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, font_ = 0;
    int uProjection_ = -1, uTexture_ = -1;
};

} // namespace editor
