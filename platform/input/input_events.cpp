/*
 * Builds keyboard and mouse events and turns a queue of them into the input state a world shows
 * for one frame. Push files each event by its due frame; OnInput moves the due ones from the front
 * of queue_ into events_, then replays them in order over keys_, buttons_, mods_ and pointer_.
 * Taking a prefix works only while queue_ stays sorted by frame, which Push keeps true. Typed and
 * Push store text as given; IsTypedText is the separate test for it.
 */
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

// Decodes one code point per pass: the lead byte gives the length and the top bits, and each
// following byte adds six more. The bytes 0xc3 0xa9 give 3, then (3 << 6) | 0x29 = 0xe9.
bool IsTypedText(std::string_view text) {
    if (text.empty() || text.size() > MAX_TYPED_TEXT) return false;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if (lead >= 0xc2 && lead < 0xe0) {
            code = lead & 0x1fU;
            length = 2;
        } else if (lead >= 0xe0 && lead < 0xf0) {
            code = lead & 0x0fU;
            length = 3;
        } else if (lead >= 0xf0 && lead < 0xf5) {
            code = lead & 0x07U;
            length = 4;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop below could read
        // past it.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0U) != 0x80) return false;
            code = (code << 6) | (next & 0x3fU);
        }
        // Overlong forms, surrogates and code points past Unicode's last are not UTF-8.
        constexpr uint32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes 0xe0 0x80 0x80 decode to 0 with length 3, below the 0x800 a three-byte form
        // must reach.
        if (code < SHORTEST[length] || (code >= 0xd800 && code < 0xe000) || code > 0x10ffff) return false;
        // Refuses both control ranges and DEL (0x7f).
        if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return false;
        i += length;
    }
    return true;
}

InputEvents::~InputEvents() = default;

InputEvents& InputEvents::Of(World& world) { return world.Service<InputEvents>(); }

InputEvents* InputEvents::Find(World& world) { return world.GetSystem<InputEvents>(); }

void InputEvents::Push(const InputEvent& event) {
    InputEvent e = event;
    // Resolved before the search, since the queue is ordered by real frame numbers: pushed during
    // frame 10, the event is due at 11.
    if (e.frame < 0) e.frame = Time::FrameCount() + 1;
    // Stable by frame: after every queued event due at the same frame or earlier.
    auto at = std::upper_bound(queue_.begin(), queue_.end(), e.frame,
                               [](int64_t frame, const InputEvent& other) { return frame < other.frame; });
    queue_.insert(at, std::move(e));
}

void InputEvents::OnInput() {
    const int64_t frame = Time::FrameCount();
    // Finds the first event not yet due; events whose frame has passed sort ahead of it and are
    // taken too.
    auto split =
        std::find_if(queue_.begin(), queue_.end(), [frame](const InputEvent& e) { return e.frame > frame; });
    // Reused frame to frame: a steady frame with no typing allocates nothing.
    events_.clear();
    events_.insert(events_.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
    // The moved-from events must leave the queue, or they would be applied again next frame.
    queue_.erase(queue_.begin(), split);
    for (const InputEvent& e : events_) {
        switch (e.kind) {
        case InputKind::Key:
            // Key::None never counts as held, even when an event says it is down.
            keys_.set(static_cast<size_t>(e.key), e.down && e.key != Key::None);
            // Taken whole from the event, not worked out from keys_, so the last key event of the
            // frame decides.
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
