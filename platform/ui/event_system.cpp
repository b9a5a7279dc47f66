/*
 * Turns finger states into pointer events on UI objects, and keeps canvases laid out and their
 * graphics rebuilt. RoutePointers lays out first, then takes each finger through BeginPress,
 * MovePress and EndPress, with a Press entry carrying the chosen handlers from one frame to the
 * next. Those handlers are held as Refs and looked up again before use, because a callback may
 * destroy them. Raycasts walk the drawing order backwards, so what is drawn last is hit first.
 * OnRender repeats the layout and then rebuilds the graphics that ask for it.
 */
#include "platform/ui/event_system.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>

namespace engine {
namespace {

constexpr float DRAG_THRESHOLD_DP = 8;
constexpr float MIN_DRAG_THRESHOLD_PX = 4;

/// The first object at or above `from` with an enabled component implementing H.
template <class H>
GameObject* FindHandler(GameObject* from) {
    // An inactive object is passed over and the climb goes on. The result is the object, not the
    // component, so Execute can call several handlers on it.
    for (Transform* t = from ? from->GetTransform() : nullptr; t != nullptr; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        if (!go->ActiveInHierarchy()) continue;
        for (auto& c : go->Components())
            if (As<H>(c.get()) && c->IsEnabled() && !c->IsDestroyed()) return go;
    }
    return nullptr;
}

/// Calls every enabled component of `go` implementing H.
template <class H, class F>
void Execute(GameObject* go, F&& call) {
    // Callers pass on what they have unchecked: BeginPress gives null when nothing takes the
    // pointer-down.
    if (!IsLive(go)) return;
    // By index, holding the component being called: a handler may add or remove components,
    // or destroy the object, and drags call this every frame, so no copy of the list is made.
    const auto& components = go->Components();
    for (size_t i = 0; i < components.size(); ++i) {
        const std::shared_ptr<Component> c = components[i];
        if (auto* h = As<H>(c.get()); h && c->IsEnabled() && !c->IsDestroyed()) call(*h);
    }
}

// A canvas nested in another is already covered by the outer one's walk; listing it too would
// collect its graphics twice.
bool IsRootCanvas(const Canvas& c) {
    const Transform* parent = c.GetTransform()->Parent();
    return parent == nullptr || parent->GetGameObject()->GetComponentInParent<Canvas>() == nullptr;
}

} // namespace

EventSystem::EventSystem(World& world) : world_(&world) { Touch::Of(world).SetPointerRouter(this); }

EventSystem::~EventSystem() {
    // The world takes its systems down in reverse order of making: the touch layer, made
    // first, may still hold this one as its router.
    if (Touch* touch = world_->GetSystem<Touch>(); touch && touch->GetPointerRouter() == this)
        touch->SetPointerRouter(nullptr);
}

EventSystem* EventSystem::Find(World& world) { return world.GetSystem<EventSystem>(); }

EventSystem& EventSystem::Of(World& world) { return world.Service<EventSystem>(); }

// A negative stored value means none was set. At 420 dpi the default is 8 * 420 / 160 = 21 pixels;
// at 60 dpi it would be 3, so the minimum of 4 applies.
float EventSystem::DragThreshold() const {
    if (dragThreshold_ >= 0) return dragThreshold_;
    return std::max(MIN_DRAG_THRESHOLD_PX, DRAG_THRESHOLD_DP * Screen::Dpi() / 160.0f);
}

// The list keeps the order of enabling, which settles ties in sortingOrder. A canvas already
// listed keeps its place.
void EventSystem::AddCanvas(Canvas* canvas) {
    for (auto& c : canvases_)
        if (c.Get() == canvas) return;
    canvases_.emplace_back(canvas);
}

// Entries whose canvas no longer exists are dropped along the way.
void EventSystem::RemoveCanvas(Canvas* canvas) {
    std::erase_if(canvases_,
                  [canvas](const Ref<Canvas>& c) { return c.Raw() == canvas || c.Get() == nullptr; });
}

// The strict comparison leaves equal orders as they were: canvases A, B, C with orders 1, 0, 0
// come out as B, C, A.
void EventSystem::CollectCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (auto& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && IsRootCanvas(*c)) out.push_back(c);
    // Insertion sort: stable, and allocation-free unlike std::stable_sort.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j)
            std::swap(out[j - 1], out[j]);
}

std::vector<Canvas*> EventSystem::Canvases() const {
    std::vector<Canvas*> out;
    CollectCanvases(out);
    return out;
}

void EventSystem::CollectGraphicsInDrawingOrder(std::vector<Graphic*>& out) const {
    // Cleared here because Canvas::CollectGraphics appends.
    out.clear();
    thread_local std::vector<Canvas*> canvases; // drawn every frame: kept, not reallocated
    CollectCanvases(canvases);
    for (Canvas* c : canvases) c->CollectGraphics(out);
}

std::vector<Graphic*> EventSystem::GraphicsInDrawingOrder() const {
    std::vector<Graphic*> out;
    CollectGraphicsInDrawingOrder(out);
    return out;
}

// Leaves the sorted root canvases in canvasScratch_, which OnRender goes on to use.
void EventSystem::UpdateLayout() {
    CollectCanvases(canvasScratch_);
    for (Canvas* c : canvasScratch_) c->UpdateLayout();
}

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 screenPoint) {
    std::vector<Graphic*> hits;
    const auto graphics = GraphicsInDrawingOrder();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if ((*it)->Raycast(screenPoint, nullptr)) hits.push_back(*it);
    return hits;
}

Graphic* EventSystem::Raycast(glm::vec2 screenPoint) {
    const auto graphics = GraphicsInDrawingOrder();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if ((*it)->Raycast(screenPoint, nullptr)) return *it;
    return nullptr;
}

bool EventSystem::IsOverUi(glm::vec2 screenPoint) { return Raycast(screenPoint) != nullptr; }

bool EventSystem::IsPointerOverUi() { return IsOverUi(Touch::Of(*world_).PointerPosition()); }

bool EventSystem::IsPointerOverUi(int fingerIndex) {
    const Finger* f = Touch::Of(*world_).GetFinger(fingerIndex);
    return f != nullptr && IsOverUi(f->screenPosition);
}

PointerEventData EventSystem::DataFor(const Press& p, const Finger& f) const {
    PointerEventData d;
    d.fingerIndex = f.index;
    d.position = f.screenPosition;
    d.pressPosition = p.pressPosition;
    d.delta = f.ScreenDelta();
    d.pressedGraphic = p.graphic;
    return d;
}

void EventSystem::BeginPress(const Finger& f) {
    Graphic* hit = Raycast(f.screenPosition);
    // With no graphic under the finger no Press is made, so its later moves and release are
    // ignored here.
    if (hit == nullptr) return;
    Press p;
    p.finger = f.index;
    p.graphic = hit->GetGameObject();
    p.pressPosition = f.screenPosition;
    GameObject* down = FindHandler<PointerDownHandler>(hit->GetGameObject());
    p.click = FindHandler<PointerClickHandler>(hit->GetGameObject());
    p.drag = FindHandler<DragHandler>(hit->GetGameObject());
    // Falling back to the click handler gives a drag on another object something to take the press
    // from, which is what cancels the click.
    p.pressed = down ? down : p.click.Get();
    // Stored before the handlers run; the calls below use local copies, not the entry in the list.
    presses_.push_back(p);
    const PointerEventData data = DataFor(p, f);
    Execute<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::MovePress(Press& p, const Finger& f) {
    GameObject* drag = p.drag.Get();
    if (drag == nullptr) return;
    const PointerEventData data = DataFor(p, f);
    if (!p.dragging) {
        if (glm::distance(f.screenPosition, p.pressPosition) < DragThreshold()) return;
        p.dragging = true;
        Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(data); });
        // With a button inside a draggable list, the button gets its pointer-up now and loses its
        // click. An object that took the press and also handles the drag keeps both, so a click
        // may still follow.
        if (GameObject* pressed = p.pressed.Get(); pressed != nullptr && pressed != drag) {
            // The drag takes the press over: the pressed object lets go, and no click follows.
            Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(data); });
            p.pressed.Reset();
            p.eligibleForClick = false;
        }
    }
    // The drag handler is fetched again since OnBeginDrag may have destroyed it. The move that
    // starts a drag is also delivered as its first OnDrag; a still finger sends none.
    if (data.delta != glm::vec2(0.0f))
        Execute<DragHandler>(p.drag.Get(), [&](DragHandler& h) { h.OnDrag(data); });
}

void EventSystem::EndPress(Press& p, const Finger& f) {
    const PointerEventData data = DataFor(p, f);
    Execute<PointerUpHandler>(p.pressed.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(data); });
    if (p.eligibleForClick && p.click) {
        // The raycast comes after the pointer-up, so it sees what that handler changed. Handler
        // objects are compared rather than graphics: pressing a button's label and releasing on
        // its icon still clicks.
        Graphic* hit = Raycast(f.screenPosition);
        GameObject* under = hit ? FindHandler<PointerClickHandler>(hit->GetGameObject()) : nullptr;
        if (under == p.click.Get())
            Execute<PointerClickHandler>(under, [&](PointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (p.dragging) Execute<EndDragHandler>(p.drag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(data); });
}

void EventSystem::RoutePointers(const std::vector<Finger>& fingers) {
    // Presses left without any fingers must still get through, to be dropped at the end.
    if (fingers.empty() && presses_.empty()) return;
    UpdateLayout();
    // Handlers run inside these loops and may press nothing new (presses only come from the
    // fingers), so presses_ changes only here: look entries up by finger each time.
    auto find = [this](int finger) -> Press* {
        for (Press& p : presses_)
            if (p.finger == finger) return &p;
        return nullptr;
    };
    // Separate loops finish the downs of all fingers before any move, and the moves before any up.
    // A finger that goes down and up within one frame passes through all three.
    for (const Finger& f : fingers)
        if (f.down && find(f.index) == nullptr) BeginPress(f);
    for (const Finger& f : fingers)
        if (Press* p = find(f.index)) MovePress(*p, f);
    for (const Finger& f : fingers)
        if (f.up)
            if (Press* p = find(f.index)) {
                // The entry is copied and erased before EndPress, so the list no longer holds this
                // press while its last handlers run.
                Press ended = *p;
                std::erase_if(presses_, [&](const Press& q) { return q.finger == f.index; });
                EndPress(ended, f);
            }
    // A finger the touch layer no longer has cannot come up any more.
    std::erase_if(presses_, [&](const Press& p) {
        return std::none_of(fingers.begin(), fingers.end(),
                            [&](const Finger& f) { return f.index == p.finger; });
    });
}

void EventSystem::OnRender() {
    UpdateLayout();
    drawScratch_.clear();
    // Uses the canvases UpdateLayout has just gathered, and rebuilds follow layout so they work
    // from settled rectangles.
    for (Canvas* c : canvasScratch_) c->CollectGraphics(drawScratch_);
    for (Graphic* g : drawScratch_)
        if (g->NeedsRebuild()) g->Rebuild();
}

} // namespace engine
