// The browser's window: the page's canvas with a WebGL 2 context, and the page's mouse and
// touch events. Events arrive from the browser between frames; they wait in a list until
// the next PollEvents.
#include "platform/app/finger_slots.h"
#include "platform/app/window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {
namespace {

constexpr const char* CANVAS = "#canvas";
/// Mouse events this soon after a touch are the browser's made-up copies of it (sent by some
/// browsers even when the touch's default is prevented), not a mouse.
constexpr double TOUCH_MOUSE_MS = 800;
/// Drawable pixels per CSS pixel at most: denser phones draw at this and the page scales up,
/// which keeps the fill rate of a 3x phone within what a 2x one draws.
constexpr double MAX_PIXEL_RATIO = 2;

// The canvas's place in the page, in CSS pixels: left, top, width, height.
// The body is JavaScript, which the formatter would break.
// clang-format off
EM_JS(void, snapfit_canvas_rect, (double* out), {
    const canvas = document.querySelector('#canvas');
    const r = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// CSS pixels per inch of the screen, as well as a page can tell: browsers give no physical
// size, but they set the CSS pixel by kind of device. A mouse's screen keeps CSS's own inch of
// 96. A touch screen's CSS pixel is its system's density-independent unit: 1/160 inch on a
// phone (Android's dp; an iPhone's point is 1/163), larger on a tablet, whose shorter side is
// 600 of them or more (an iPad's point is 1/132 inch; an Android tablet's near 1/150).
EM_JS(double, snapfit_css_pixels_per_inch, (), {
    const coarse = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
    if (!coarse) return 96;
    return Math.min(screen.width, screen.height) >= 600 ? 132 : 160;
});
// clang-format on

} // namespace

struct Window::Impl {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    FingerSlots slots;
    std::vector<TouchEvent> pending;
    std::function<void(bool)> pauseListener;
    std::function<void(char)> keyListener;
    double left = 0, top = 0; // the canvas in the page, CSS pixels
    double scale = 1;         // drawable pixels per CSS pixel
    double cssPerInch = 96;   // CSS pixels per inch of the screen
    int drawableWidth = 0, drawableHeight = 0;
    bool resized = false;
    bool debugKey = false;        // for this PollEvents
    bool debugKeyPending = false; // pressed since the last PollEvents
    bool restored = false;        // for this PollEvents
    bool restoredPending = false; // given back since the last PollEvents
    double lastTouch = -1e9;

    /// Matches the canvas's drawable to its size on the page at the device's pixel ratio.
    void ReadSizes() {
        double rect[4] = {0, 0, 0, 0};
        snapfit_canvas_rect(rect);
        left = rect[0];
        top = rect[1];
        scale = std::clamp(emscripten_get_device_pixel_ratio(), 0.25, MAX_PIXEL_RATIO);
        const int w = std::max(1, static_cast<int>(std::lround(rect[2] * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(rect[3] * scale)));
        if (w == drawableWidth && h == drawableHeight) return;
        // A turned phone, or a desktop window that moved to a touch screen: asked again with
        // the size, the only time the game reads it.
        cssPerInch = snapfit_css_pixels_per_inch();
        emscripten_set_canvas_element_size(CANVAS, w, h);
        drawableWidth = w;
        drawableHeight = h;
        resized = true;
    }
    /// Page (client) CSS pixels to drawable pixels, origin bottom-left.
    glm::vec2 FromClient(long x, long y) const {
        return {static_cast<float>((static_cast<double>(x) - left) * scale),
                static_cast<float>(drawableHeight - (static_cast<double>(y) - top) * scale)};
    }
    bool MadeUpFromTouch() const {
        return slots.AnyTouch() || emscripten_get_now() - lastTouch < TOUCH_MOUSE_MS;
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        if (w.MadeUpFromTouch()) return EM_TRUE;
        const glm::vec2 at = w.FromClient(e->clientX, e->clientY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            w.pending.push_back({w.slots.MouseDown() ? TouchPhase::Move : TouchPhase::Hover, 0, at});
            return EM_FALSE;
        }
        if (e->button != 0) return EM_FALSE;
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (down == w.slots.MouseDown()) return EM_FALSE;
        w.slots.SetMouseDown(down);
        w.pending.push_back({down ? TouchPhase::Down : TouchPhase::Up, 0, at});
        return EM_TRUE;
    }

    // The default is prevented, so the page neither scrolls nor zooms and the browser makes
    // up no mouse events from the touch.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        w.lastTouch = emscripten_get_now();
        const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            const int finger = w.slots.ForTouch(t.identifier, down);
            if (finger < 0) continue;
            // A cancelled touch (the browser took it over) ends like a lift, so no finger stays down.
            if (up) w.slots.Release(t.identifier);
            w.pending.push_back({down ? TouchPhase::Down
                                 : up ? TouchPhase::Up
                                      : TouchPhase::Move,
                                 finger, w.FromClient(t.clientX, t.clientY)});
        }
        return EM_TRUE;
    }

    static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        if (e->repeat) return EM_FALSE;
        if (std::string(e->key) == "F1") {
            w.debugKeyPending = true;
            return EM_TRUE; // the browser's own F1 (help) would take the page away
        }
        const char c = e->key[0];
        if (e->key[1] != '\0' || !w.keyListener) return EM_FALSE;
        if (c >= 'a' && c <= 'z') w.keyListener(c);
        if (c >= 'A' && c <= 'Z') w.keyListener(static_cast<char>(c - 'A' + 'a'));
        return EM_FALSE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        if (w.pauseListener) w.pauseListener(e->hidden != 0);
        return EM_FALSE;
    }

    // Taking the loss's default lets the browser give the context back later.
    static EM_BOOL OnContextLost(int, const void*, void*) { return EM_TRUE; }
    static EM_BOOL OnContextRestored(int, const void*, void* self) {
        static_cast<Impl*>(self)->restoredPending = true;
        return EM_TRUE;
    }

    void Listen(bool on) {
        void* self = on ? this : nullptr;
        const auto mouse = on ? &Impl::OnMouse : nullptr;
        const auto touch = on ? &Impl::OnTouch : nullptr;
        emscripten_set_mousedown_callback(CANVAS, self, EM_TRUE, mouse);
        // Moves and lifts are taken from the whole page, so a drag that leaves the canvas
        // still ends.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, mouse);
        emscripten_set_touchstart_callback(CANVAS, self, EM_TRUE, touch);
        emscripten_set_touchmove_callback(CANVAS, self, EM_TRUE, touch);
        emscripten_set_touchend_callback(CANVAS, self, EM_TRUE, touch);
        emscripten_set_touchcancel_callback(CANVAS, self, EM_TRUE, touch);
        emscripten_set_visibilitychange_callback(self, EM_TRUE, on ? &Impl::OnVisibility : nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                        on ? &Impl::OnKey : nullptr);
        emscripten_set_webglcontextlost_callback(CANVAS, self, EM_TRUE, on ? &Impl::OnContextLost : nullptr);
        emscripten_set_webglcontextrestored_callback(CANVAS, self, EM_TRUE,
                                                     on ? &Impl::OnContextRestored : nullptr);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    Impl& w = *impl_;
    if (!w.context) return;
    w.Listen(false);
    // The context stays with the canvas, so the page keeps showing the last frame drawn.
    emscripten_webgl_make_context_current(0);
}

bool Window::Open(const std::string&, int, int, std::string& error) {
    Impl& w = *impl_;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE; // the page behind never shows through
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_TRUE; // smooth edges, as the native window where its GL can
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    w.context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (w.context <= 0) {
        w.context = 0;
        error = "cannot get a WebGL 2 context for the page's canvas";
        return false;
    }
    emscripten_webgl_make_context_current(w.context);
    w.ReadSizes();
    w.Listen(true);
    return true;
}

// The editor that reads the keyboard and mouse is native only: the page gives touches alone.
bool Window::PollEvents(std::vector<TouchEvent>& touches, std::vector<InputEvent>&) {
    Impl& w = *impl_;
    w.resized = false;
    w.restored = w.restoredPending;
    w.restoredPending = false;
    w.debugKey = w.debugKeyPending;
    w.debugKeyPending = false;
    if (w.restored) emscripten_webgl_make_context_current(w.context);
    // The page's layout can change at any time (rotation, the address bar, zoom): asked
    // every frame rather than trusted to a resize event.
    w.ReadSizes();
    touches.insert(touches.end(), w.pending.begin(), w.pending.end());
    w.pending.clear();
    return true;
}

void Window::Present() {}

int Window::DrawableWidth() const { return impl_->drawableWidth; }
int Window::DrawableHeight() const { return impl_->drawableHeight; }
bool Window::Resized() const { return impl_->resized; }
bool Window::DebugKeyPressed() const { return impl_->debugKey; }
bool Window::ContextRestored() const { return impl_->restored; }

void Window::SetFullscreen(bool on) {
    if (on == Fullscreen()) return;
    if (on) {
        EmscriptenFullscreenStrategy strategy{};
        strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
        strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
        strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        // Deferred to the next touch or key when asked outside one, as browsers require.
        emscripten_request_fullscreen_strategy(CANVAS, EM_TRUE, &strategy);
    } else {
        emscripten_exit_fullscreen();
    }
}

bool Window::Fullscreen() const {
    EmscriptenFullscreenChangeEvent status{};
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

// The page's icons are its manifest's and favicon's; a canvas has none of its own.
bool Window::SetIcon(const std::string&, std::string&) { return true; }
bool Window::ShowsFrames() const { return true; }
float Window::Dpi() const { return static_cast<float>(impl_->cssPerInch * impl_->scale); }
void Window::SetPauseListener(std::function<void(bool)> listener) {
    impl_->pauseListener = std::move(listener);
}
void Window::SetKeyListener(std::function<void(char)> listener) { impl_->keyListener = std::move(listener); }

} // namespace engine
