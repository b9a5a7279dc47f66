/*
 * Pairs platform touch ids with finger indices and keeps each pair until Release, so an index
 * stays stable through a drag.
 */
#include "platform/app/finger_slots.h"

#include <algorithm>

namespace engine {

int FingerSlots::ForTouch(int64_t id, bool down) {
    for (const Held& h : touches_)
        if (h.id == id) return h.index;
    if (!down) return -1;
    const auto taken = [this](int i) {
        if (i == 0 && mouseDown_) return true;
        return std::any_of(touches_.begin(), touches_.end(), [i](const Held& h) { return h.index == i; });
    };
    // With the mouse down and touches holding 1 and 3, the search passes 0 and 1 and gives 2.
    int index = 0;
    while (taken(index)) ++index;
    touches_.push_back({id, index});
    return index;
}

void FingerSlots::Release(int64_t id) {
    touches_.erase(
        std::remove_if(touches_.begin(), touches_.end(), [id](const Held& h) { return h.id == id; }),
        touches_.end());
}

} // namespace engine
