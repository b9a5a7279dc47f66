#pragma once

// A headless world with helpers to build small UI trees in code.

#include "platform/input/touch.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <string>

namespace uitest {

class UiFixture : public testkit::Headless {
protected:
    engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto* go = engine::GameObject::Create(name);
        auto* canvas = go->AddComponent<engine::Canvas>();
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    /// A rectangle anchored at its parent's centre (or as given), pivot in its middle.
    engine::RectTransform* MakeRect(engine::Component* parent, const std::string& name, glm::vec2 position,
                                    glm::vec2 size, glm::vec2 anchorMin = {0.5f, 0.5f},
                                    glm::vec2 anchorMax = {0.5f, 0.5f}) {
        auto* go = engine::GameObject::Create(name, parent ? parent->GetTransform() : nullptr);
        auto* rt = go->GetComponent<engine::RectTransform>();
        if (rt == nullptr) rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }

    template <class G = engine::Image>
    G* MakeGraphic(engine::Component* parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
        return MakeRect(parent, name, position, size)->GetGameObject()->template AddComponent<G>();
    }

    /// A finger down at `p` in one frame and up at `q` in the next.
    void Tap(glm::vec2 p, glm::vec2 q, int finger = 0) {
        engine::Touch& touch = engine::Touch::Get();
        touch.Down(finger, p);
        Frames(1);
        touch.Up(finger, q);
        Frames(1);
    }
    void Tap(glm::vec2 p) { Tap(p, p); }
};

} // namespace uitest
