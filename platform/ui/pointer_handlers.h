#pragma once

#include "platform/object/ref.h"

#include <glm/vec2.hpp>

namespace engine {

class GameObject;

/// What a UI handler hears about one press: the finger, where it is and where it went down.
struct PointerEventData {
    static constexpr const char* TYPE_NAME = "PointerEventData";

    int fingerIndex = 0;
    /// Screen pixels, origin bottom-left.
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    /// Movement since the previous frame.
    glm::vec2 delta{0.0f};
    /// The object whose graphic the press landed on.
    Ref<GameObject> pressedGraphic;
};

// Components implement these to take part in presses. The event system finds the handler of a
// press by walking up from the graphic the press landed on: the first enabled component on an
// active object implementing the interface takes it.

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

/// Called on the object that took the press when the finger comes up, or when a drag of
/// another object takes the press over.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

/// A press and release on the same handler, not taken over by a drag.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

/// A drag begins once a pressed finger has moved past the drag threshold.
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};

/// The drag handler of a press (found at the press) is the object that drags.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};

} // namespace engine
