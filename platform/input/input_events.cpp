#include "platform/input/input_events.h"

#include "platform/time/time.h"

#include <algorithm>
#include <utility>

namespace engine {

InputEvent InputEvent::KeyDown(Key key, KeyMods mods, int64_t frame) {
    InputEvent e;
    e.kind = InputKind::Key;
    e.key = key;
    e.mods = mods;
    e.down = true;
    e.frame = frame;
    return e;
}

InputEvent InputEvent::KeyUp(Key key, KeyMods mods, int64_t frame) {
    InputEvent e = KeyDown(key, mods, frame);
    e.down = false;
    return e;
}

InputEvent InputEvent::Typed(std::string text, int64_t frame) {
    InputEvent e;
    e.kind = InputKind::Text;
    e.text = std::move(text);
    e.frame = frame;
    return e;
}

InputEvent InputEvent::Wheel(glm::vec2 wheel, glm::vec2 position, int64_t frame) {
    InputEvent e;
    e.kind = InputKind::Wheel;
    e.wheel = wheel;
    e.position = position;
    e.frame = frame;
    return e;
}

InputEvent InputEvent::ButtonDown(MouseButton button, glm::vec2 position, int64_t frame) {
    InputEvent e;
    e.kind = InputKind::Button;
    e.button = button;
    e.down = true;
    e.position = position;
    e.frame = frame;
    return e;
}

InputEvent InputEvent::ButtonUp(MouseButton button, glm::vec2 position, int64_t frame) {
    InputEvent e = ButtonDown(button, position, frame);
    e.down = false;
    return e;
}

InputEvent InputEvent::MouseMove(glm::vec2 position, int64_t frame) {
    InputEvent e;
    e.kind = InputKind::Mouse;
    e.position = position;
    e.frame = frame;
    return e;
}

InputEvents::~InputEvents() = default;

InputEvents& InputEvents::Of(World& world) { return world.Service<InputEvents>(); }

InputEvents* InputEvents::Find(World& world) { return world.GetSystem<InputEvents>(); }

void InputEvents::Push(const InputEvent& event) {
    InputEvent e = event;
    if (e.frame < 0) e.frame = Time::FrameCount() + 1;
    // Stable by frame: after every queued event due at the same frame or earlier.
    auto at = std::upper_bound(queue_.begin(), queue_.end(), e.frame,
                               [](int64_t frame, const InputEvent& other) { return frame < other.frame; });
    queue_.insert(at, std::move(e));
}

void InputEvents::OnInput() {
    const int64_t frame = Time::FrameCount();
    auto split =
        std::find_if(queue_.begin(), queue_.end(), [frame](const InputEvent& e) { return e.frame > frame; });
    // Reused frame to frame: a steady frame with no typing allocates nothing.
    events_.clear();
    events_.insert(events_.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
    queue_.erase(queue_.begin(), split);
    for (const InputEvent& e : events_) {
        switch (e.kind) {
        case InputKind::Key:
            keys_.set(static_cast<size_t>(e.key), e.down && e.key != Key::None);
            mods_ = e.mods;
            break;
        case InputKind::Button:
            buttons_.set(static_cast<size_t>(e.button), e.down);
            pointer_ = e.position;
            break;
        case InputKind::Wheel:
        case InputKind::Mouse:
            pointer_ = e.position;
            break;
        case InputKind::Text:
            break;
        }
    }
}

} // namespace engine
