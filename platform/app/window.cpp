/*
 * Opens an SDL window with an OpenGL ES context and turns its events into touch events. Open
 * creates the window and context and reads the sizes; after that PollEvents drains the SDL queue,
 * refreshes the sizes when the window changes and passes each event to the translator, which
 * appends to the caller's list. The translator keeps the mouse button and finger indices between
 * calls, and its coordinates depend on the sizes last read.
 */
#include "platform/app/window.h"

namespace engine {

void InputTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    // Clamped to 1 so that a zero size cannot cause a division by zero in FromWindow.
    windowWidth_ = std::max(1, windowWidth);
    windowHeight_ = std::max(1, windowHeight);
    drawableWidth_ = std::max(1, drawableWidth);
    drawableHeight_ = std::max(1, drawableHeight);
}

glm::vec2 InputTranslator::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    // Flips y after scaling: with a drawable 1200 high and twice the window's density, window y
    // 150 becomes 1200 - 300 = 900.
    return {x * sx, static_cast<float>(drawableHeight_) - y * sy};
}

glm::vec2 InputTranslator::FromNormalised(float x, float y) const {
    // Touch positions are fractions of the window, so the window's own size is not needed here: y
    // 0.25 on a 1200 high drawable gives 900.
    return {x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_)};
}

// A known finger keeps its index for moves and the lift; a new index is given only on a down, and
// other events of an unknown finger get -1.
int InputTranslator::FingerFor(SDL_FingerID id, bool down) {
    auto found = fingers_.find(id);
    if (found != fingers_.end()) return found->second;
    if (!down) return -1;
    // The lowest index no other finger holds; the mouse holds 0 while pressed.
    const auto taken = [this](int i) {
        if (i == 0 && mouseDown_) return true;
        for (const auto& [other, held] : fingers_)
            if (held == i) return true;
        return false;
    };
    int index = 0;
    while (taken(index)) ++index;
    fingers_[id] = index;
    return index;
}

void InputTranslator::Translate(const SDL_Event& e, std::vector<TouchEvent>& out) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Drops a press while already pressed and a release without a press, so each Up follows a
        // Down.
        if (down == mouseDown_) return;
        mouseDown_ = down;
        out.push_back({down ? TouchPhase::Down : TouchPhase::Up, 0,
                       FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        out.push_back({mouseDown_ ? TouchPhase::Move : TouchPhase::Hover, 0,
                       FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const int finger = FingerFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (finger < 0) return;
        const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Down
                                 : e.type == SDL_FINGERUP ? TouchPhase::Up
                                                          : TouchPhase::Move;
        // Erased only after FingerFor has returned the index, which the Up event below still
        // needs.
        if (phase == TouchPhase::Up) fingers_.erase(e.tfinger.fingerId);
        out.push_back({phase, finger, FromNormalised(e.tfinger.x, e.tfinger.y)});
        return;
    }
    default:
        return;
    }
}

// The context goes before the window it was made for. When Open fails it leaves both handles null
// and has already shut the video subsystem down, so nothing is undone twice.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
    // A tap is handled as a touch; SDL's made-up mouse events for it are dropped instead.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // SDL uses these attributes when it creates the window and context, so they are set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot get an OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    ReadSizes();
    return true;
}

void Window::ReadSizes() {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Combined with the old value so that a second size event in the same poll cannot clear a
    // change already seen.
    resized_ = resized_ || dw != drawableWidth_ || dh != drawableHeight_;
    drawableWidth_ = dw;
    drawableHeight_ = dh;
    input_.SetSizes(w, h, dw, dh);
}

bool Window::PollEvents(std::vector<TouchEvent>& out) {
    resized_ = false;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A quit does not end the loop; the events queued behind it are still translated.
        if (e.type == SDL_QUIT) open = false;
        // Sizes are read before later events are translated, so their positions use the new scale.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ReadSizes();
        input_.Translate(e, out);
    }
    return open;
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

float Window::Dpi() const {
    float dpi = 0;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // 96 stands in when SDL cannot tell the density or reports none.
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &dpi, nullptr, nullptr) != 0 || dpi <= 0) dpi = 96;
    int w = 0;
    if (window_) SDL_GetWindowSize(window_, &w, nullptr);
    // SDL reports the density of window points; the drawable may have more pixels per point.
    return w > 0 ? dpi * static_cast<float>(drawableWidth_) / static_cast<float>(w) : dpi;
}

} // namespace engine
