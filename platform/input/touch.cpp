#include "platform/input/touch.h"

#include "platform/log/log.h"
#include "platform/time/time.h"

#include <algorithm>
#include <memory>

namespace engine {
Touch::~Touch() = default;

Touch* Touch::Find(World& world) { return world.GetSystem<Touch>(); }

Touch& Touch::Of(World& world) { return world.Service<Touch>(); }

const Finger* Touch::GetFinger(int index) const {
    for (const Finger& f : fingers_)
        if (f.index == index) return &f;
    return nullptr;
}

Finger* Touch::FindMutable(int index) {
    for (Finger& f : fingers_)
        if (f.index == index) return &f;
    return nullptr;
}

bool Touch::IsOverUi(glm::vec2 screenPoint) const {
    return router_ != nullptr && router_->IsOverUi(screenPoint);
}

void Touch::Push(const TouchEvent& event) {
    TouchEvent e = event;
    if (e.frame < 0) e.frame = Time::FrameCount() + 1;
    // Stable by frame: after every queued event due at the same frame or earlier.
    auto at = std::upper_bound(queue_.begin(), queue_.end(), e.frame,
                               [](int64_t frame, const TouchEvent& other) { return frame < other.frame; });
    queue_.insert(at, e);
}

void Touch::Apply(const TouchEvent& e, std::vector<int>& upThisFrame, std::vector<TouchEvent>& deferred) {
    if (std::find(upThisFrame.begin(), upThisFrame.end(), e.finger) != upThisFrame.end()) {
        deferred.push_back(e);
        return;
    }
    if (e.finger == 0) pointer_ = e.position;
    Finger* f = FindMutable(e.finger);
    switch (e.phase) {
    case TouchPhase::Hover:
        break;
    case TouchPhase::Down:
        if (f != nullptr) {
            f->screenPosition = e.position;
            break;
        }
        {
            Finger n;
            n.index = e.finger;
            n.screenPosition = n.lastScreenPosition = n.startScreenPosition = e.position;
            n.down = true;
            n.startedOverGui = IsOverUi(e.position);
            fingers_.push_back(n);
        }
        break;
    case TouchPhase::Move:
        if (f != nullptr) f->screenPosition = e.position;
        break;
    case TouchPhase::Up:
        if (f == nullptr) break;
        f->screenPosition = e.position;
        f->up = true;
        upThisFrame.push_back(e.finger);
        break;
    }
}

void Touch::OnInput() {
    const int64_t frame = Time::FrameCount();
    for (Finger& f : fingers_) {
        f.down = false;
        f.lastScreenPosition = f.screenPosition;
        f.age += Time::DeltaTime();
    }

    // The lists below are members reused frame to frame, so a steady frame allocates nothing.
    auto split =
        std::find_if(queue_.begin(), queue_.end(), [frame](const TouchEvent& e) { return e.frame > frame; });
    due_.assign(queue_.begin(), split);
    queue_.erase(queue_.begin(), split);
    upThisFrame_.clear();
    deferred_.clear();
    for (const TouchEvent& e : due_) Apply(e, upThisFrame_, deferred_);
    // Deferred events keep their place ahead of everything queued after them.
    queue_.insert(queue_.begin(), deferred_.begin(), deferred_.end());
    // Insertion sort: stable, few fingers, and no buffer to allocate.
    for (size_t i = 1; i < fingers_.size(); ++i)
        for (size_t j = i; j > 0 && fingers_[j - 1].index > fingers_[j].index; --j)
            std::swap(fingers_[j - 1], fingers_[j]);

    if (router_ != nullptr) router_->RoutePointers(fingers_);

    // A snapshot: listeners may push events, which only reach the queue, but they read the
    // fingers as they were when the notifications began.
    snapshot_.assign(fingers_.begin(), fingers_.end());
    for (const Finger& f : snapshot_)
        if (f.down) onFingerDown.Invoke(f);
    for (const Finger& f : snapshot_) onFingerUpdate.Invoke(f);
    for (const Finger& f : snapshot_)
        if (f.up) onFingerUp.Invoke(f);
    std::erase_if(fingers_, [](const Finger& f) { return f.up; });
}

} // namespace engine
