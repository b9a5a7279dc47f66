#pragma once

#include "platform/object/game_object.h"
#include "platform/object/object_host.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tween.h"

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

/// A facility that takes part in the frame at fixed points (input, animation, physics,
/// drawing). Systems are owned by whoever adds them and must be removed before they go.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnInput() {}
    virtual void OnAnimate(float /*dt*/) {}
    virtual void OnPhysics() {}
    /// Prepares what is drawn (layout, mesh rebuilds); runs headless too.
    virtual void OnRender() {}
    /// Draws, once every system has prepared; only a renderer does.
    virtual void OnDraw() {}

private:
    friend class World;
    /// The class it was added as (World::AddSystem), by which GetSystem finds it.
    const void* systemType_ = nullptr;
};

/// The running game: every scene object, the frame loop and the routine, tween and destroy
/// queues. One world exists at a time; engine helpers reach it through Current().
///
/// A frame (Step) runs:
///  1. input systems;
///  2. pending Start hooks, then Update in execution order;
///  3. routines waiting for the next frame, for seconds or for another routine; tweens;
///  4. animation and particle systems;
///  5. LateUpdate in execution order; the physics step (trigger contacts);
///  6. drawing: every system prepares (OnRender), then draws (OnDraw; no system draws in
///     a headless run);
///  7. routines waiting for the end of the frame;
///  8. destroys that fall due (deferred and delayed), then a requested scene load.
class World final : public ObjectHost {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    /// Counts worlds made in this process: run-wide caches key themselves on it.
    static int Generation();

    // Objects.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr) override;
    /// Clones an object tree (a template or a scene object) into the world, with every
    /// reference inside the tree pointing at the clone, then runs the clone's creation hooks.
    /// Without a parent the clone takes the original's world pose; under a parent it keeps
    /// the original's local pose, relative to that parent.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// The same at a world position and rotation, then placed under the parent (if any)
    /// keeping that world pose.
    GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    /// Deferred to the end of the frame, or after a delay in seconds of game time. Only a
    /// game object or component of this world's scene: anything else (a template's object,
    /// an asset) is refused with an error, as it would be broken for every later use.
    void Destroy(Object* object, float delay = 0);
    void DestroyImmediate(Object* object);
    /// Keeps the object's root, and so the object, across scene loads.
    void DontDestroyOnLoad(GameObject* object);

    const std::vector<std::shared_ptr<GameObject>>& Objects() const { return objects_; }
    /// Enabled components of T on objects active in the hierarchy, in object creation order.
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    /// The same into `out` (emptied first), so a caller that keeps its vector allocates nothing.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const;
    template <class T>
    T* FindObjectOfType() const;

    // Scenes.
    /// Loads a scene file (a path under the asset folder) in place of the current scene.
    /// Inside a frame the load happens at the frame's end (and a failure is logged); outside
    /// one it happens at once and a failure is returned, with LastLoadError, and not logged.
    /// Bad data leaves the current scene as it was.
    bool LoadScene(const std::string& assetPath);
    /// The error of the last failed scene load.
    const std::string& LastLoadError() const { return lastLoadError_; }
    /// Scenes loaded into this world so far; what is kept per scene (JobSingleton) keys itself
    /// on it. It moves on once the old scene's objects are gone, before the new one's wake.
    int SceneLoads() const { return sceneLoads_; }

    /// Builds objects without running hooks; Activate runs their creation hooks afterwards.
    GameObject* CreateInert(std::string name);
    /// Runs Awake and OnEnable on the active components of these objects: sorted by
    /// execution order for a scene load, in the given order otherwise.
    void Activate(const std::vector<GameObject*>& objects, bool byExecutionOrder);

    // The frame.
    void Step(float dt);
    void Pause(bool pause);
    /// Tells every component that the application quits, then destroys every object.
    void Quit();
    bool IsQuitting() const { return quitting_; }

    RoutineScheduler& GetRoutines() { return routines_; }
    TweenRunner& GetTweens() { return tweens_; }

    /// Adds a system, found afterwards by its class (a final one: GetSystem<S> compares the
    /// class it was added as, with no RTTI).
    template <class S>
    void AddSystem(S* system) {
        static_assert(std::is_final_v<S> && std::is_base_of_v<WorldSystem, S>,
                      "a system is a final WorldSystem");
        system->systemType_ = SystemType<S>();
        AddSystemEntry(system);
    }
    void RemoveSystem(WorldSystem* system);
    template <class S>
    S* GetSystem() const {
        for (auto* s : systems_)
            if (s->systemType_ == SystemType<S>()) return static_cast<S*>(s);
        return nullptr;
    }
    /// The world's own system of type S, made (default-constructed) and added on first use;
    /// it lives as long as the world. Components reach shared facilities (physics, input)
    /// through this, so no scene has to author them.
    template <class S>
    S& Service() {
        if (S* s = GetSystem<S>()) return *s;
        std::unique_ptr<S> owned;
        if constexpr (std::is_constructible_v<S, World&>)
            owned = std::make_unique<S>(*this);
        else
            owned = std::make_unique<S>();
        S& ref = *owned;
        AddSystem(owned.get());
        ownedSystems_.push_back(std::move(owned));
        return ref;
    }

private:
    template <class S>
    static const void* SystemType() {
        static const char id = 0;
        return &id;
    }
    void AddSystemEntry(WorldSystem* system);
    /// A clone of `original`'s tree with its references inside it, named "<name>(Clone)"; its
    /// objects are not yet active (Activate runs their hooks). The root comes first.
    std::vector<GameObject*> CloneInert(const GameObject& original);
    friend class GameObject;
    friend class Component;

    void Adopt(std::shared_ptr<GameObject> object);
    void RunCreation(Component& c) override;
    void EnableComponent(Component& c);
    void DisableComponent(Component& c, bool stopRoutines) override;
    void OnActivated(GameObject& root) override;
    void OnDeactivated(GameObject& root) override;
    RoutineHandle StartRoutine(Routine routine, std::shared_ptr<Object> owner) override;
    void StopRoutines(const Object* owner) override;
    void DestroyNow(Object& object);
    void DestroyGameObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void RunStarts();
    void RunList(std::vector<Component*>& list, bool late);
    void MergePending();
    void ProcessDestroys();
    void UnloadSceneObjects();
    bool LoadSceneNow(const std::string& assetPath, bool logErrors);
    void Forget(Component& c);
    /// True for a game object or component of this world's scene; logs an error otherwise.
    bool Owns(const Object& object, const char* action) const;

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<Component*> updates_;
    std::vector<Component*> lateUpdates_;
    std::vector<Component*> pendingUpdates_;
    std::vector<Component*> pendingStarts_;
    std::vector<std::shared_ptr<Object>> pendingDestroys_;
    struct Delayed {
        double at;
        std::weak_ptr<Object> object;
    };
    std::vector<Delayed> delayedDestroys_;
    std::vector<WorldSystem*> systems_;
    std::vector<std::unique_ptr<WorldSystem>> ownedSystems_;
    RoutineScheduler routines_;
    TweenRunner tweens_;
    std::string pendingScene_;
    std::string lastLoadError_;
    int sceneLoads_ = 0;
    bool inFrame_ = false;
    bool quitting_ = false;
    bool listsDirty_ = false;
};

template <class T>
std::vector<T*> World::FindObjectsOfType() const {
    std::vector<T*> out;
    FindObjectsOfType(out);
    return out;
}

template <class T>
void World::FindObjectsOfType(std::vector<T*>& out) const {
    out.clear();
    for (const auto& go : objects_) {
        if (go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
        for (const auto& c : go->Components())
            if (auto* t = As<T>(c.get()); t && !c->IsDestroyed() && c->IsEnabled()) out.push_back(t);
    }
}

template <class T>
T* World::FindObjectOfType() const {
    for (const auto& go : objects_) {
        if (go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
        for (const auto& c : go->Components())
            if (auto* t = As<T>(c.get()); t && !c->IsDestroyed() && c->IsEnabled()) return t;
    }
    return nullptr;
}

// Engine helpers on the current world.
inline void Destroy(Object* object, float delay = 0) { World::Current().Destroy(object, delay); }
inline void DestroyImmediate(Object* object) { World::Current().DestroyImmediate(object); }
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
    return World::Current().Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent = nullptr) {
    return World::Current().Instantiate(original, position, rotation, parent);
}
template <class T>
std::vector<T*> FindObjectsOfType() {
    return World::Current().FindObjectsOfType<T>();
}
template <class T>
T* FindObjectOfType() {
    return World::Current().FindObjectOfType<T>();
}

/// Tweens in the current world.
namespace Tweens {
inline TweenHandle Move(Transform* target, const glm::vec3& to, float duration) {
    return World::Current().GetTweens().Move(target, to, duration);
}
inline TweenHandle MoveY(Transform* target, float y, float duration) {
    return World::Current().GetTweens().MoveY(target, y, duration);
}
} // namespace Tweens

} // namespace engine
