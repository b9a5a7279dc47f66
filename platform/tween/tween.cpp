#include "platform/tween/tween.h"

#include "platform/object/transform.h"

#include <algorithm>

namespace engine {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float BACK = 1.70158f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::OutCubic: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InBack:
        return t * t * ((BACK + 1) * t - BACK);
    case Ease::OutBack: {
        float u = t - 1;
        return u * u * ((BACK + 1) * u + BACK) + 1;
    }
    }
    return t;
}

TweenHandle TweenRunner::Add(Transform* target, Tween::Channel channel, const glm::vec3& to, float duration) {
    auto tween = std::make_shared<Tween>();
    tween->target_ = target;
    tween->channel_ = channel;
    tween->from_ = target ? target->Position() : glm::vec3(0.0f);
    tween->to_ = to;
    tween->duration_ = std::max(0.0f, duration);
    tweens_.push_back(tween);
    return tween;
}

TweenHandle TweenRunner::Move(Transform* target, const glm::vec3& to, float duration) {
    return Add(target, Tween::Channel::Position, to, duration);
}

TweenHandle TweenRunner::MoveY(Transform* target, float y, float duration) {
    return Add(target, Tween::Channel::PositionY, glm::vec3(0, y, 0), duration);
}

void TweenRunner::Step(float dt) {
    // Callbacks may start new tweens: those are appended and first advance next frame. A
    // callback that clears the runner (a quit) ends the walk.
    const size_t count = tweens_.size();
    const unsigned clears = clears_;
    for (size_t i = 0; i < count && clears == clears_; ++i) {
        TweenHandle tw = tweens_[i];
        if (!tw->IsActive()) continue;
        Transform* target = tw->target_.Get();
        if (target == nullptr) {
            tw->killed_ = true;
            continue;
        }
        tw->elapsed_ += dt;
        // Frame times summed in floats fall a hair short of round durations (sixty frames of
        // 1/60 s make 0.99999994 s); the tolerance ends such a tween on time, as waits do.
        const bool ending = tw->duration_ <= 0 || tw->elapsed_ + 1e-6f >= tw->duration_;
        const float t = ending ? 1.0f : tw->elapsed_ / tw->duration_;
        // The end is set, not computed: from + (to - from) * 1 is not `to` in floats.
        const float k = ending ? 1.0f : Evaluate(tw->ease_, t);
        if (tw->channel_ == Tween::Channel::Position) {
            target->SetPosition(ending ? tw->to_ : tw->from_ + (tw->to_ - tw->from_) * k);
        } else {
            glm::vec3 p = target->Position();
            p.y = ending ? tw->to_.y : tw->from_.y + (tw->to_.y - tw->from_.y) * k;
            target->SetPosition(p);
        }
        if (ending) {
            tw->completed_ = true;
            if (tw->onComplete_) {
                auto callback = std::move(tw->onComplete_);
                callback();
            }
        }
    }
    std::erase_if(tweens_, [](const TweenHandle& tw) { return !tw->IsActive(); });
}

} // namespace engine
