#pragma once

#include "platform/object/enum_traits.h"
#include "platform/object/ref.h"

#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace engine {

class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InBack, OutBack };

/// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);

/// One running tween of a transform's world position (all of it, or its height alone).
/// It ends by itself when its target is destroyed, without its completion callback.
class Tween {
public:
    enum class Channel { Position, PositionY };

    Tween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    /// Runs once, in the frame step where the tween reaches its end.
    Tween& OnComplete(std::function<void()> callback) {
        onComplete_ = std::move(callback);
        return *this;
    }
    /// Stops the tween where it stands; the completion callback is not run.
    void Kill() { killed_ = true; }
    bool IsActive() const { return !killed_ && !completed_; }
    float Duration() const { return duration_; }

private:
    friend class TweenRunner;
    Ref<Transform> target_;
    Channel channel_ = Channel::Position;
    glm::vec3 from_{0.0f};
    glm::vec3 to_{0.0f};
    float duration_ = 0;
    float elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    std::function<void()> onComplete_;
    bool killed_ = false;
    bool completed_ = false;
};

using TweenHandle = std::shared_ptr<Tween>;

/// Advances every tween once per frame, after the routine step.
class TweenRunner {
public:
    TweenHandle Move(Transform* target, const glm::vec3& to, float duration);
    TweenHandle MoveY(Transform* target, float y, float duration);
    void Step(float dt);
    void Clear() {
        ++clears_;
        tweens_.clear();
    }
    size_t Count() const { return tweens_.size(); }

private:
    TweenHandle Add(Transform* target, Tween::Channel channel, const glm::vec3& to, float duration);
    std::vector<TweenHandle> tweens_;
    unsigned clears_ = 0; ///< Lets a step notice a callback that cleared the list under it.
};

} // namespace engine

SNAPFIT_ENUM(engine::Ease, {"Linear", engine::Ease::Linear}, {"InQuad", engine::Ease::InQuad},
             {"OutQuad", engine::Ease::OutQuad}, {"InOutQuad", engine::Ease::InOutQuad},
             {"OutCubic", engine::Ease::OutCubic}, {"InBack", engine::Ease::InBack},
             {"OutBack", engine::Ease::OutBack});
