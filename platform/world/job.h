#pragma once

#include "platform/object/ref.h"
#include "platform/routine/routine.h"
#include "platform/world/world.h"

#include <memory>
#include <string>

namespace engine {

/// A routine wrapped to run on its own, apart from any component: made, started, killed.
/// A job does not stop when the component that made it is destroyed, and keeps that
/// component's memory alive until it ends.
class Job {
public:
    /// Wraps a routine; `keepAlive` is the object whose memory the routine uses. Until the
    /// job ends (or is killed) it holds that object, so a component that keeps its own job
    /// and never starts it keeps itself alive.
    static std::shared_ptr<Job> Make(Routine routine, std::shared_ptr<Object> keepAlive = nullptr);
    template <class C>
    static std::shared_ptr<Job> Make(C* owner, Routine routine) {
        return Make(std::move(routine), owner ? owner->shared_from_this() : nullptr);
    }

    /// The first step comes at the next frame's routine step; later ones as it yields.
    /// Starting twice does nothing.
    void Start();
    /// No further step is taken, even from inside the routine's own step.
    void Kill();
    bool IsRunning() const { return handle_.IsRunning(); }
    bool IsStarted() const { return static_cast<bool>(handle_); }

private:
    Routine routine_;
    std::shared_ptr<Object> keepAlive_;
    RoutineHandle handle_;
};

using JobHandle = std::shared_ptr<Job>;

/// The job facility's single-instance accessor for scene components: the component stored
/// when it was created; otherwise one found in the scene; otherwise a new scene object with
/// the component, named after the type. Once the stored one is destroyed, or the application
/// quits, it yields nothing for the rest of the run: until a new world, or a new scene loaded
/// in place of the old one, starts another.
template <class T>
class JobSingleton {
public:
    static T* Instance() {
        State& s = GetState();
        if (s.gone) return nullptr;
        World* world = World::CurrentOrNull();
        if (world == nullptr || world->IsQuitting()) {
            s.gone = world != nullptr;
            return nullptr;
        }
        if (s.stored) {
            if (T* t = s.instance.Get()) return t;
            s.gone = true;
            return nullptr;
        }
        T* found = world->FindObjectOfType<T>();
        if (found == nullptr) found = GameObject::Create(T::TYPE_NAME)->template AddComponent<T>();
        Store(found);
        return found;
    }
    /// Called by the component as it is created.
    static void Register(T* instance) {
        State& s = GetState();
        if (!s.stored && !s.gone) Store(instance);
    }

private:
    struct State {
        int generation = -1;
        int scene = -1;
        Ref<T> instance;
        bool stored = false;
        bool gone = false;
    };
    static State& GetState() {
        static State state;
        // A new world (a test, a restart) or a new scene in it starts a new run.
        const World* world = World::CurrentOrNull();
        const int scene = world ? world->SceneLoads() : state.scene;
        if (state.generation != World::Generation() || state.scene != scene) {
            state = State();
            state.generation = World::Generation();
            state.scene = scene;
        }
        return state;
    }
    static void Store(T* instance) {
        State& s = GetState();
        s.instance = instance;
        s.stored = instance != nullptr;
    }
};

} // namespace engine
