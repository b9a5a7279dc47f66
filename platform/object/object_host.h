#pragma once

#include <memory>
#include <string>

namespace engine {

class Component;
class GameObject;
class Object;
class Routine;
class RoutineHandle;
class Transform;

/// What the object model asks of the world its scene objects live in: the lifecycle hooks
/// an activation, an enable or a new component sets off, and the routines a component runs.
/// The world implements it, so objects need not know the world's type.
class ObjectHost {
public:
    /// The host of the running scene; asserts that one exists.
    static ObjectHost& Current();

    virtual GameObject* CreateGameObject(std::string name, Transform* parent = nullptr) = 0;

protected:
    ObjectHost() = default;
    ~ObjectHost() = default;
    /// The world sets itself while it exists.
    static void SetCurrent(ObjectHost* host);
    ObjectHost(const ObjectHost&) = delete;
    ObjectHost& operator=(const ObjectHost&) = delete;

private:
    friend class Component;
    friend class GameObject;

    virtual void RunCreation(Component& c) = 0;
    virtual void DisableComponent(Component& c, bool stopRoutines) = 0;
    virtual void OnActivated(GameObject& root) = 0;
    virtual void OnDeactivated(GameObject& root) = 0;
    virtual RoutineHandle StartRoutine(Routine routine, std::shared_ptr<Object> owner) = 0;
    virtual void StopRoutines(const Object* owner) = 0;
};

} // namespace engine
