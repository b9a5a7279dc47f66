#pragma once

#include "platform/input/touch.h"
#include "platform/object/ref.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/world/world.h"

#include <vector>

namespace engine {

class Canvas;
class Graphic;

/// The UI's side of each frame: it routes presses to the UI and keeps every canvas laid out and
/// its meshes built.
///
/// Presses (in the input step, before the touch layer's finger notifications):
/// - a finger going down lands on the topmost graphic under it that receives presses
///   (canvases in sortingOrder, then drawing order: later siblings and children on top). The
///   press goes to the first PointerDownHandler at or above that graphic; the press's click
///   handler and drag handler are found the same way;
/// - once the finger has moved past the drag threshold the drag handler begins a drag, gets
///   the moves, and ends the drag when the finger comes up. A drag on another object than the
///   one that took the press takes the press over: that one hears its pointer-up then, and no
///   click follows;
/// - when the finger comes up, the press's object hears its pointer-up, then the click
///   handler its click if the finger came up over the same click handler;
/// - downs of all fingers first, then moves, then ups, each in finger order.
///
/// Layout: before routing presses and again at the frame's drawing point (headless too), every
/// canvas is fitted to the screen and what changed in it since the last pass is laid out (see
/// RectTransform: the rectangles keep their layout, and a pass walks only the dirty paths), so
/// presses land on this frame's rectangles and a change made by an Update is drawn in its
/// frame. Then, at the drawing point, every graphic marked for a rebuild is rebuilt.
///
/// One per world, made on first use (a canvas being enabled makes it) and added to that world
/// as a system; it sets itself as the touch layer's pointer router.
class EventSystem final : public WorldSystem, public PointerRouter {
public:
    /// Made by World::Service; the world owns it.
    /// Becomes the touch layer's router of presses.
    explicit EventSystem(World& world);
    ~EventSystem() override;

    static EventSystem& Of(World& world);
    static EventSystem* Find(World& world);
    static EventSystem& Get() { return Of(World::Current()); }

    /// Pixels a pressed finger moves before a drag begins (by default 8 dp at the screen's
    /// density, at least 4 pixels).
    float DragThreshold() const;
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }

    /// Every graphic that would take a press at this point, topmost first.
    std::vector<Graphic*> RaycastAll(glm::vec2 screenPoint);
    /// The topmost one, or nullptr.
    Graphic* Raycast(glm::vec2 screenPoint);
    /// Whether the pointer (the mouse, or the first finger) is over a graphic that receives
    /// presses.
    bool IsPointerOverUi();
    /// Whether this finger, while down, is over one.
    bool IsPointerOverUi(int fingerIndex);
    bool IsOverUi(glm::vec2 screenPoint) override;

    /// Root canvases in drawing order.
    std::vector<Canvas*> Canvases() const;
    /// The same, into a list the caller keeps (cleared first), so a frame need not allocate.
    void CollectCanvases(std::vector<Canvas*>& out) const;
    void CollectGraphicsInDrawingOrder(std::vector<Graphic*>& out) const;
    /// Every graphic of every canvas in drawing order: what the renderer draws.
    std::vector<Graphic*> GraphicsInDrawingOrder() const;
    /// Fits every canvas and lays out what changed in it, now.
    void UpdateLayout();

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    void RoutePointers(const std::vector<Finger>& fingers) override;
    void OnRender() override;

private:
    // Reused by the frame's layout and rebuild pass, which would otherwise allocate each frame.
    std::vector<Canvas*> canvasScratch_;
    std::vector<Graphic*> drawScratch_;

    struct Press {
        int finger = 0;
        Ref<GameObject> graphic;
        Ref<GameObject> pressed; ///< Took the pointer-down (or, with none, the click handler).
        Ref<GameObject> click;
        Ref<GameObject> drag;
        glm::vec2 pressPosition{0.0f};
        bool dragging = false;
        bool eligibleForClick = true;
    };
    void BeginPress(const Finger& f);
    void MovePress(Press& p, const Finger& f);
    void EndPress(Press& p, const Finger& f);
    PointerEventData DataFor(const Press& p, const Finger& f) const;

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Press> presses_;
    float dragThreshold_ = -1;
    World* world_;
};

} // namespace engine
