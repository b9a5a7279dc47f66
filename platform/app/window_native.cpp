// The native window: SDL with an OpenGL ES 3.0 context.
#include "platform/app/window.h"

#include "platform/app/input_translator.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPFIT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SNAPFIT_LEAK_CHECKED 1
#endif
#ifdef SNAPFIT_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace engine {
namespace {

#ifdef SNAPFIT_LEAK_CHECKED
/// The leak check runs as the process ends, after SDL has unloaded the GL driver it loaded for
/// the window: what the driver's globals held then looks leaked, from frames that name no
/// library, so no suppression can match it. The libraries loaded once a context exists (the
/// driver among them) are kept to the end instead, so what they hold stays reachable and
/// their own leaks carry their names.
void KeepLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

} // namespace

// What the native window keeps between calls. The SDL handles stay null until Open creates them
// and are null again after a failed Open; the other methods and the destructor use that to tell
// whether there is a window.
struct Window::Impl {
    void ReadSizes();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    InputTranslator input;
    int drawableWidth = 0, drawableHeight = 0;
    bool resized = false;
    bool debugKey = false; // for this PollEvents
    /// Minimised or sent to the background: the game is paused (and saved) until it is back.
    bool background = false;
    std::function<void(bool)> pauseListener;
    std::function<void(char)> keyListener;

    // App switches and minimising both lead here, so the listener is called only when the state
    // really changes, not once for each event. The new state is stored before the call.
    void SetBackground(bool value) {
        if (background == value) return;
        background = value;
        if (pauseListener) pauseListener(value);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Deletes the context before its window. A failed Open has already released what it made and left
// both handles null, so the video subsystem is quit here only after a successful one.
Window::~Window() {
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->window || impl_->context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
    // A tap is handled as a touch; SDL's made-up mouse events for it are dropped instead.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // With no display SDL falls back to drawing offscreen: an invisible window running flat out.
    // That is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strstr(asked, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to open a window on: run with --headless, or set SDL_VIDEODRIVER=offscreen to "
                "draw without one";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Impl& w = *impl_;
    const auto create = [&] {
        return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    };
    // Smooth edges where the GL has multisampling; without it, plain edges.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    w.window = create();
    if (w.window) {
        w.context = SDL_GL_CreateContext(w.window);
        if (!w.context) {
            SDL_DestroyWindow(w.window);
            w.window = nullptr;
        }
    }
    if (!w.window) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        w.window = create();
    }
    if (!w.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!w.context) w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) {
        error = std::string("cannot get an OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetSwapInterval(1);
#ifdef SNAPFIT_LEAK_CHECKED
    KeepLoadedLibraries();
#endif
    w.ReadSizes();
    return true;
}

void Window::Impl::ReadSizes() {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // Stays true once set during a poll, even if a later size event finds nothing new; PollEvents
    // clears it at the start of the next one.
    resized = resized || dw != drawableWidth || dh != drawableHeight;
    drawableWidth = dw;
    drawableHeight = dh;
    input.SetSizes(w, h, dw, dh);
}

bool Window::PollEvents(std::vector<TouchEvent>& touches, std::vector<InputEvent>& input) {
    Impl& w = *impl_;
    w.resized = false;
    w.debugKey = false;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) w.ReadSizes();
        // A phone's app switch, or a desktop window minimised and restored.
        if (e.type == SDL_APP_DIDENTERBACKGROUND || e.type == SDL_APP_WILLENTERFOREGROUND)
            w.SetBackground(e.type == SDL_APP_DIDENTERBACKGROUND);
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED))
            w.SetBackground(e.window.event == SDL_WINDOWEVENT_MINIMIZED);
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (e.key.keysym.sym == SDLK_ESCAPE) open = false;
            if (e.key.keysym.sym == SDLK_F11) SetFullscreen(!Fullscreen());
            if (e.key.keysym.sym == SDLK_F1) w.debugKey = true;
            if (e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z && w.keyListener)
                w.keyListener(static_cast<char>(e.key.keysym.sym));
        }
        w.input.Translate(e, touches, input);
    }
    return open;
}

void Window::SetFullscreen(bool on) {
    // Does nothing before Open or when the window is already in the wanted mode.
    if (!impl_->window || on == Fullscreen()) return;
    // The desktop's resolution: no mode switch, so the drawable only changes size.
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Read at once rather than on the size event, so the drawable's size is current when this
    // returns.
    impl_->ReadSizes();
}

bool Window::Fullscreen() const {
    // The desktop fullscreen flag contains this bit, so one test covers both kinds of fullscreen.
    return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::SetIcon(const std::string& pngPath, std::string& error) {
    int width = 0, height = 0, channels = 0;
    // Asks for four channels whatever the file holds, which the 32-bit format and the row length
    // below rely on: a 64 pixel wide icon has rows of 256 bytes.
    stbi_uc* pixels = stbi_load(pngPath.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        error = "cannot read the window icon '" + pngPath + "': " + stbi_failure_reason();
        return false;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    // The surface only borrows `pixels`, so the image is freed after the surface is done with, and
    // on the failure path as well.
    if (surface) {
        SDL_SetWindowIcon(impl_->window, surface);
        SDL_FreeSurface(surface);
    }
    stbi_image_free(pixels);
    if (!surface) error = std::string("cannot make the window icon: ") + SDL_GetError();
    return surface != nullptr;
}

void Window::Present() { SDL_GL_SwapWindow(impl_->window); }

int Window::DrawableWidth() const { return impl_->drawableWidth; }
int Window::DrawableHeight() const { return impl_->drawableHeight; }
bool Window::Resized() const { return impl_->resized; }
bool Window::DebugKeyPressed() const { return impl_->debugKey; }
// A desktop GL keeps its context; SDL reports no loss.
bool Window::ContextRestored() const { return false; }
void Window::SetPauseListener(std::function<void(bool)> listener) {
    impl_->pauseListener = std::move(listener);
}
void Window::SetKeyListener(std::function<void(char)> listener) { impl_->keyListener = std::move(listener); }

// Goes by the driver in use, so it is false even when offscreen drawing was asked for by name;
// with no driver started it is true.
bool Window::ShowsFrames() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy"));
}

float Window::Dpi() const {
    const Impl& w = *impl_;
    float dpi = 0;
    const int display = w.window ? SDL_GetWindowDisplayIndex(w.window) : 0;
    // Falls back to display 0 when the window's display is unknown, and to 96 when no usable
    // density is reported.
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &dpi, nullptr, nullptr) != 0 || dpi <= 0) dpi = 96;
    int width = 0;
    if (w.window) SDL_GetWindowSize(w.window, &width, nullptr);
    // SDL reports the density of window points; the drawable may have more pixels per point.
    return width > 0 ? dpi * static_cast<float>(w.drawableWidth) / static_cast<float>(width) : dpi;
}

} // namespace engine
