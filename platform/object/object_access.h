#pragma once

// Engine-internal access to object internals for the loader and the cloner.

#include "platform/object/game_object.h"

namespace engine {

struct ObjectAccess {
    static void Attach(GameObject& go, std::shared_ptr<Component> c) { go.AttachComponent(std::move(c)); }
    static void SetActiveFlag(GameObject& go, bool active) { go.activeSelf_ = active; }
    static void SetEnabledFlag(Component& c, bool enabled) { c.enabled_ = enabled; }
    /// Links a child under a parent without touching poses (both inert).
    static void Link(Transform& child, Transform& parent) {
        child.parent_ = &parent;
        parent.children_.push_back(&child);
        child.MarkDirty();
    }
    static void SetLocal(Transform& t, const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
        t.localPosition_ = p;
        t.localRotation_ = r;
        t.localScale_ = s;
        t.dirty_ = false;
        t.MarkDirty();
    }
};

} // namespace engine
