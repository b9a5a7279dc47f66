/*
 * Works out the scale between canvas units and screen pixels, keeps the canvas's rectangle matched
 * to the screen, and gathers the graphics below it. UpdateLayout fits the rectangle first and then
 * lays out what is dirty, so children are placed against the current size. Awake makes sure there
 * is a RectTransform to fit. While enabled, the canvas is listed with its world's EventSystem,
 * which drives layout and collection.
 */
#include "platform/ui/canvas.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The blend is made on the log2 of the two scales. A 2160 by 1920 screen against 1080 by 1920
// gives 1 and 0, so a match of 0.5 yields 2^0.5, about 1.41. Sizes of zero or less return 1, which
// keeps the logarithms finite.
float Canvas::ScaleFactorFor(glm::vec2 screen, glm::vec2 reference, float matchWidthOrHeight) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float byWidth = std::log2(screen.x / reference.x);
    const float byHeight = std::log2(screen.y / reference.y);
    return std::exp2(byWidth + (byHeight - byWidth) * m);
}

float Canvas::ScaleFactor() const {
    const glm::vec2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    if (expand)
        return std::min(ScaleFactorFor(screen, referenceResolution, 0),
                        ScaleFactorFor(screen, referenceResolution, 1));
    return ScaleFactorFor(screen, referenceResolution, matchWidthOrHeight);
}

Rect Canvas::PixelRect() const {
    return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

glm::vec2 Canvas::Size() const { return PixelRect().Size() / ScaleFactor(); }

void Canvas::FitToScreen() {
    auto* rt = GetComponent<RectTransform>();
    if (rt == nullptr) return;
    const float s = ScaleFactor();
    const glm::vec2 screen = PixelRect().Size();
    Transform* t = GetTransform();
    if (t->LocalScale() != glm::vec3(s, s, 1)) t->SetLocalScale({s, s, 1});
    // The size is in canvas units but the centre in pixels: 2160 by 3840 at scale 2 gives 1080 by
    // 1920 and (1080, 1920).
    const glm::vec2 size = screen / s, centre = screen * 0.5f;
    const glm::vec3 local = t->LocalPosition();
    // The canvas owns its rectangle, and its Transform's place: set them whole when either
    // differs, and everything below is laid out again at the pass.
    if (rt->anchorMin_ == glm::vec2(0.0f) && rt->anchorMax_ == glm::vec2(0.0f) &&
        rt->pivot_ == glm::vec2(0.5f) && rt->sizeDelta_ == size && rt->anchoredPosition_ == centre &&
        rt->hasWritten_ && glm::vec2(local) == rt->written_)
        return;
    rt->hasWritten_ = false; // a move of the Transform is not taken over
    rt->MarkLayoutDirty();
    rt->anchorMin_ = rt->anchorMax_ = glm::vec2(0.0f);
    rt->pivot_ = glm::vec2(0.5f);
    rt->sizeDelta_ = size;
    rt->anchoredPosition_ = centre;
}

void Canvas::UpdateLayout() {
    FitToScreen();
    if (auto* rt = GetComponent<RectTransform>()) rt->LayoutDirty();
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
    // This check covers the ancestors, which the ActiveSelf test below relies on. Graphics are
    // appended to the list, so a caller can gather several canvases into one.
    if (!GetGameObject()->ActiveInHierarchy()) return;
    auto& stack = walk_;
    stack.clear();
    stack.push_back(GetTransform());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject* go = t->GetGameObject();
        // The walk goes down only through active objects: active itself is active in the
        // hierarchy, without climbing to the root for each object.
        if (!go->ActiveSelf()) continue;
        for (const auto& c : go->Components())
            if (auto* g = As<Graphic>(c.get()); g && !c->IsDestroyed() && g->IsEnabled()) out.push_back(g);
        const auto& kids = t->Children();
        // Pushed last to first, so the first child is popped first: parents come before their
        // children, earlier siblings before later ones.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
}

void Canvas::Awake() {
    if (GetComponent<RectTransform>() == nullptr) GetGameObject()->AddComponent<RectTransform>();
    UpdateLayout();
}

void Canvas::OnEnable() { EventSystem::Of(*GetGameObject()->GetWorld()).AddCanvas(this); }

// Find, unlike Of, does not make an event system merely to leave it.
void Canvas::OnDisable() {
    if (EventSystem* events = EventSystem::Find(*GetGameObject()->GetWorld())) events->RemoveCanvas(this);
}

SNAPFIT_REGISTER(Canvas, void) {
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("expand", &Canvas::expand)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace engine
