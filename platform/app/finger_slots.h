#pragma once

#include <cstdint>
#include <vector>

namespace engine {

/// Finger indices for a platform's pointers, shared by every window backend: the left mouse
/// button is finger 0, and each touch-screen finger takes the lowest index no other pointer
/// holds, so the first finger down is finger 0 and a finger lifted frees its index.
class FingerSlots {
public:
    /// The index of touch `id`: the one it took when it went down, or on a down (`down`) the
    /// lowest free one; -1 for a touch that is not down.
    int ForTouch(int64_t id, bool down);
    /// Frees the index of touch `id` (after its up).
    void Release(int64_t id);
    /// The mouse holds finger 0 while its button is down.
    void SetMouseDown(bool down) { mouseDown_ = down; }
    bool MouseDown() const { return mouseDown_; }
    /// True while any touch holds an index.
    bool AnyTouch() const { return !touches_.empty(); }

private:
    struct Held {
        int64_t id;
        int index;
    };
    bool mouseDown_ = false;
    std::vector<Held> touches_;
};

} // namespace engine
