#pragma once

#include "platform/base/object.h"
#include "platform/object/ref.h"
#include "platform/object/type_info.h"

#include <memory>
#include <vector>

namespace engine {

class Routine;
class RoutineHandle;

class GameObject;
class Transform;
class Collider;

/// Base of every component: a piece of behaviour or data on a game object.
///
/// Lifecycle, in the order the engine calls the hooks (each only if overridden, and only on
/// objects that live in the world; templates get none):
///  1. Awake: once, when the component is created on an active object, or when its object
///     first becomes active. During a scene load or an instantiation every component of the
///     new objects exists (and can be found) before the first Awake runs. Scene loads call
///     Awake in execution order; an instantiation calls it in tree order.
///  2. OnEnable: right after Awake, and each time the component or its object is enabled.
///  3. Start: once, before the component's first Update, at the start of the next frame's
///     update step.
///  4. Update, then LateUpdate: every frame while enabled, in execution order (smaller first).
///  5. OnDisable: when the component or its object is disabled, and before OnDestroy.
///     Deactivating an object also stops the routines running on its components.
///  6. OnDestroy: once, when the destroy is carried out (at the end of the frame for a
///     deferred destroy), children before parents, after which references read as nothing.
/// OnApplicationPause and OnApplicationQuit go to every enabled component of an active object;
/// OnTriggerEnter comes from the physics step of the frame. OnTransformParentChanged goes to the
/// components of an object whose transform was given another parent, once they have had Awake.
///
/// Destroying an object during Update or while the event bus dispatches is safe: a deferred
/// destroy only marks it, and the update lists skip entries removed mid-walk. Inside
/// OnDestroy, destroying more is safe too: a deferred destroy is carried out in the same
/// frame end, an immediate one at once, and a tree already going is not destroyed twice
/// (no hook runs twice). An object whose destroy is under way takes no new components.
class Component : public Object {
public:
    GameObject* GetGameObject() const { return gameObject_; }
    Transform* GetTransform() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled, on an object active in the hierarchy, and live.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    /// Runs the routine's first step now, then resumes it as it asks. It stops when this
    /// component's object is destroyed or deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    /// Calls a method registered by name that takes nothing; false if there is none.
    bool Invoke(std::string_view method);
    /// Calls a method registered by name that takes an A, or else one that takes nothing;
    /// false if there is neither.
    template <class A>
    bool Invoke(std::string_view method, const A& arg) {
        return InvokeWith(method, typeid(A), &arg);
    }
    /// Invoke with a type-erased argument: `arg` points at a value of `argType`.
    bool InvokeWith(std::string_view method, const std::type_info& argType, const void* arg);

    // Lifecycle hooks (see above). Public so the engine can tell which ones a type overrides.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTransformParentChanged() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    friend struct ObjectAccess;
    friend class Transform;
    GameObject* gameObject_ = nullptr;
    /// Set when the component or its object is destroyed: a routine or job that keeps the
    /// component alive keeps its object's memory too, so engine calls stay safe no-ops.
    std::shared_ptr<Object> ownerKeepAlive_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; ///< OnEnable ran and OnDisable has not since.
    bool destroyPending_ = false;
    bool destroyHookRan_ = false; ///< OnDestroy has been called: it never runs twice.
};

} // namespace engine

#include "platform/object/type_of.h"
