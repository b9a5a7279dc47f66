#pragma once

#include "platform/assets/asset_store.h"
#include "platform/log/log.h"
#include "platform/world/world.h"

#include <string>

namespace Orvel::Core::Runtime::Singleton {

/// Tells the single-instance bases which template resource to load when the scene holds no
/// instance, and whether the instance survives scene loads. A class carries it as a static
/// member named SINGLETON_ATTRIBUTE; derived classes inherit it.
struct SingletonAttribute {
    SingletonAttribute(std::string _name, bool _isDontDestroy)
        : Name(std::move(_name)), IsDontDestroy(_isDontDestroy) {}
    const std::string Name;
    const bool IsDontDestroy;
};

namespace detail {

/// The shared behaviour of Singleton<T> and SerializedSingleton<T>.
template <class T>
class SingletonImpl : public engine::Component {
public:
    /// The resolved instance, or nothing. Reading it never searches, loads or creates.
    static T* Instance() { return _instance.Get(); }

    /// The derived component's set-up, called once on the component that became the instance.
    virtual void Init() = 0;

    /// The creation step: resolves the instance (or removes this duplicate).
    void Awake() final {
        auto& world = engine::World::Current();
        if (world.FindObjectsOfType<T>().size() >= 2) {
            world.Destroy(this->GetGameObject());
            GetInstance();
            return;
        }
        GetInstance();
        Init();
    }

protected:
    SingletonImpl() = default;

    /// Runs the lookup now, for a kit facility whose users need it before anything created
    /// it (the tick manager): the stored instance, else the scene's, else one made from the
    /// attribute's template resource; nothing (and the lookup's error) when all fail.
    static T* ResolveInstance() {
        GetInstance();
        return Instance();
    }

private:
    static void GetInstance() {
        if (_instance) return;
        auto& world = engine::World::Current();
        const std::string fullName = engine::TypeOf<T>().fullName;
        const SingletonAttribute* attribute = nullptr;
        if constexpr (requires { T::SINGLETON_ATTRIBUTE; }) attribute = &T::SINGLETON_ATTRIBUTE;
        auto found = world.FindObjectsOfType<T>();
        if (found.empty()) {
            if (attribute == nullptr) {
                engine::Log::Error(
                    fullName + "class does not have SingletonAttribute ! Please add SingletonAttribute for " +
                    fullName);
            } else if (attribute->Name.empty()) {
                engine::Log::Error("Cannot find prefab of " + fullName);
            } else if (engine::GameObject* prefab = engine::Resources::Load(attribute->Name)) {
                engine::GameObject* go = world.Instantiate(*prefab);
                _instance = go->GetComponent<T>();
                go->SetName(fullName);
                return;
            } else {
                engine::Log::Error("Cannot find prefab of " + fullName + "! Put prefab of" + fullName +
                                   " into Resources folder");
            }
            _instance = nullptr;
            return;
        }
        _instance = found.front();
        if (found.size() > 1) {
            engine::Log::Warning("There is more than one instance of Singleton of type \"" + fullName +
                                 "\". Keeping the first. Destroying the others.");
            for (size_t i = 1; i < found.size(); ++i) world.DestroyImmediate(found[i]->GetGameObject());
        }
        if (attribute != nullptr && attribute->IsDontDestroy)
            world.DontDestroyOnLoad(_instance->GetGameObject());
    }

    static inline engine::Ref<T> _instance;
};

} // namespace detail

/// A scene component of which the game wants exactly one, reached through Instance().
/// The instance is resolved when a component of the type is created, never when read.
template <class T>
class Singleton : public detail::SingletonImpl<T> {
protected:
    Singleton() = default;
};

/// The same for a component whose fields use the richer kinds (maps and the like); every
/// component reads those, so it behaves exactly as Singleton<T>.
template <class T>
class SerializedSingleton : public detail::SingletonImpl<T> {
protected:
    SerializedSingleton() = default;
};

} // namespace Orvel::Core::Runtime::Singleton
