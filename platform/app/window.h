#pragma once

#include "platform/input/touch.h"

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

namespace engine {

/// Turns SDL's mouse and touch events into the touch layer's events: screen pixels of the
/// drawable (origin bottom-left, y up). The left mouse button is finger 0 and the mouse
/// without a button hovers; each touch-screen finger takes the lowest free finger index,
/// so the first finger down is finger 0. Mouse events SDL makes up from touches are
/// dropped, so a tap is not seen twice.
class InputTranslator {
public:
    /// The window's size in SDL's coordinates and its drawable's in pixels (they differ on
    /// high-density screens).
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    /// Appends what `e` means to the touch layer (nothing for most events).
    void Translate(const SDL_Event& e, std::vector<TouchEvent>& out);

private:
    glm::vec2 FromWindow(float x, float y) const;
    glm::vec2 FromNormalised(float x, float y) const;
    int FingerFor(SDL_FingerID id, bool down);

    int windowWidth_ = 1, windowHeight_ = 1, drawableWidth_ = 1, drawableHeight_ = 1;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
};

/// The program's window with an OpenGL ES 3.0 context (WebGL 2 in the browser), made
/// current on the calling thread.
class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens it; false with a one-line error (no display, no GL ES 3.0).
    bool Open(const std::string& title, int width, int height, std::string& error);
    /// Handles every pending event: touches and mouse go to `out`. False once the window
    /// is asked to close.
    bool PollEvents(std::vector<TouchEvent>& out);
    /// Shows what was drawn (waits for the display's refresh when it can).
    void Present();
    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    /// Dots per inch of the drawable, as well as SDL can tell.
    float Dpi() const;
    /// True for one PollEvents after the drawable's size changed.
    bool Resized() const { return resized_; }

private:
    void ReadSizes();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    InputTranslator input_;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool resized_ = false;
};

} // namespace engine
