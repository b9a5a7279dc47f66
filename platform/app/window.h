#pragma once

#include "platform/input/input_events.h"
#include "platform/input/touch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The program's window with an OpenGL ES 3.0 context, made current on the calling thread.
/// Two implementations: natively an SDL window (window_native.cpp); in the browser the page's
/// canvas `#canvas` with a WebGL 2 context (window_web.cpp). Either way the mouse and touches
/// become the touch layer's events in drawable pixels (origin bottom-left, y up): the left
/// mouse button is finger 0, the mouse without a button hovers, each finger takes the lowest
/// free index (FingerSlots), and mouse events made up from touches are not seen.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens it; false with a one-line error (no display, no GL ES 3.0 / WebGL 2). In the
    /// browser the canvas keeps the size the page gives it, and `width` x `height` is ignored.
    bool Open(const std::string& title, int width, int height, std::string& error);
    /// Handles every pending event: touches and the left mouse button go to `touches`; natively
    /// the keyboard, typed text, the wheel, the mouse's buttons and moves go to `input` as well
    /// (InputTranslator; the browser gives none). False once the window is asked to close
    /// (natively its close button, or Escape). F11 switches fullscreen.
    bool PollEvents(std::vector<TouchEvent>& touches, std::vector<InputEvent>& input);
    /// Fills the screen with the window (the desktop's own resolution), or gives the window
    /// back its size. In the browser the page asks for the canvas to fill the screen, which
    /// the browser grants only during a touch or a key press.
    void SetFullscreen(bool on);
    bool Fullscreen() const;
    /// The picture the desktop shows for the window: a PNG file; false with a reason when it
    /// cannot be read. The page keeps its own icon (its manifest and favicon).
    bool SetIcon(const std::string& pngPath, std::string& error);
    /// Shows what was drawn (natively waits for the display's refresh when it can; in the
    /// browser the page shows it when the frame's callback returns).
    void Present();
    int DrawableWidth() const;
    int DrawableHeight() const;
    /// Dots per inch of the drawable, as well as the platform can tell.
    float Dpi() const;
    /// True for one PollEvents after the drawable's size changed.
    bool Resized() const;
    /// True for one PollEvents after the GL context was lost and given back (a phone's
    /// browser may take it from a page in the background): nothing made in it before is left,
    /// so whatever draws must be made again.
    bool ContextRestored() const;
    /// True for one PollEvents after F1 was pressed: the debug view's switch.
    bool DebugKeyPressed() const;
    /// False when frames are shown nowhere (SDL's offscreen and dummy drivers): there is no
    /// display whose refresh to keep pace with.
    bool ShowsFrames() const;
    /// Called when the app goes to the background (true) or comes back (false): a phone's
    /// app switch, a desktop window minimised or restored, a browser tab hidden or shown.
    /// Natively from inside PollEvents; in the browser from the page's own event, between
    /// frames (a hidden tab runs no frames). An empty function removes it.
    void SetPauseListener(std::function<void(bool paused)> listener);
    /// Called for a key pressed (not repeated) while the window has the keyboard, with its
    /// character in lower case ('m'); only letters are reported. An empty function removes it.
    void SetKeyListener(std::function<void(char key)> listener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
