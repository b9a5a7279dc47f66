#pragma once

#include "platform/input/finger.h"
#include "platform/object/method_binding.h"
#include "platform/world/world.h"

#include <cstdint>
#include <vector>

namespace engine {

/// What the platform (or a test, or a replay) tells the touch layer.
enum class TouchPhase { Down, Move, Up, Hover };

/// One input event: finger `finger` went down, moved or came up at `position` (screen pixels,
/// origin bottom-left, y up). Hover is the mouse moving with no button held: it moves the
/// pointer and no finger. `frame` is the frame (Time::FrameCount()) whose input step applies
/// it; a negative frame means the next input step. An event whose frame has passed is applied
/// at the next input step.
struct TouchEvent {
    TouchPhase phase = TouchPhase::Down;
    int finger = 0;
    glm::vec2 position{0.0f};
    int64_t frame = -1;
};

/// The UI layer's side of the touch layer: it sees every frame's fingers before the finger
/// notifications go out, and answers whether a point is over the UI.
class PointerRouter {
public:
    virtual ~PointerRouter() = default;
    virtual bool IsOverUi(glm::vec2 screenPoint) = 0;
    /// Called in the input step once the fingers have taken this frame's events.
    virtual void RoutePointers(const std::vector<Finger>& fingers) = 0;
};

/// The touch layer of a world: fingers with ids and screen positions, the pointer position,
/// and the finger notifications.
///
/// In each frame's input step (step 1 of the frame) it:
///  1. takes the events due this frame, in the order they were given. A finger takes at most
///     one "up" per frame: events for a finger after its up wait for the next frame. A down for
///     a finger that is already down is a move; a move or up for a finger that is not down is
///     dropped;
///  2. lets the UI route the presses (PointerRouter), so a press on a card is handled before the
///     finger notifications of the same frame;
///  3. sends onFingerDown for each finger that went down this frame, then onFingerUpdate for
///     every finger that is down (those that went down or come up this frame included), then
///     onFingerUp for each finger that comes up; fingers in index order within each;
///  4. forgets the fingers that came up.
///
/// The pointer position is the mouse's: finger 0's last position, moved by Hover events too.
/// On a touch screen the first finger is finger 0, so the pointer follows it and stays where
/// it was lifted.
///
/// One per world, made on first use (`Of`) and added to that world as a system; it is replaced
/// when a new world starts.
class Touch final : public WorldSystem {
public:
    /// Made by World::Service; the world owns it.
    explicit Touch(World&) {}
    ~Touch() override;

    /// The touch layer of this world, made and added to it on first use.
    static Touch& Of(World& world);
    /// The touch layer of this world if one was made, else nullptr.
    static Touch* Find(World& world);
    /// The touch layer of the current world.
    static Touch& Get() { return Of(World::Current()); }

    /// Code subscriptions; scene data binds through a FingerEvents component.
    BoundEvent<Finger> onFingerDown;
    BoundEvent<Finger> onFingerUpdate;
    BoundEvent<Finger> onFingerUp;

    /// The fingers that are down, in index order (during the notifications: with this frame's
    /// down and up flags set).
    const std::vector<Finger>& Fingers() const { return fingers_; }
    /// The finger with this index while it is down, else nullptr.
    const Finger* GetFinger(int index) const;
    /// Screen pixels, origin bottom-left.
    glm::vec2 PointerPosition() const { return pointer_; }
    /// Whether this point is over a UI graphic that receives presses (false with no UI).
    bool IsOverUi(glm::vec2 screenPoint) const;

    /// Queues an event (see TouchEvent for when it applies).
    void Push(const TouchEvent& event);
    void Down(int finger, glm::vec2 position, int64_t frame = -1) {
        Push({TouchPhase::Down, finger, position, frame});
    }
    void Move(int finger, glm::vec2 position, int64_t frame = -1) {
        Push({TouchPhase::Move, finger, position, frame});
    }
    void Up(int finger, glm::vec2 position, int64_t frame = -1) {
        Push({TouchPhase::Up, finger, position, frame});
    }
    void Hover(glm::vec2 position, int64_t frame = -1) { Push({TouchPhase::Hover, 0, position, frame}); }
    /// Events not yet applied.
    size_t Pending() const { return queue_.size(); }

    /// The UI's router, or nullptr. The router must clear itself before it goes.
    void SetPointerRouter(PointerRouter* router) { router_ = router; }
    PointerRouter* GetPointerRouter() const { return router_; }

    void OnInput() override;

private:
    void Apply(const TouchEvent& e, std::vector<int>& upThisFrame, std::vector<TouchEvent>& deferred);
    Finger* FindMutable(int index);
    std::vector<TouchEvent> due_;
    std::vector<int> upThisFrame_;
    std::vector<TouchEvent> deferred_;
    std::vector<Finger> snapshot_;

    std::vector<Finger> fingers_;
    std::vector<TouchEvent> queue_;
    glm::vec2 pointer_{0.0f};
    PointerRouter* router_ = nullptr;
};

} // namespace engine
