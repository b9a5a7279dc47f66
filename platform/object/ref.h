#pragma once

#include "platform/base/object.h"
#include "platform/log/log.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

/// A handle to an object that reads as nothing once the object is destroyed (or freed).
/// It never keeps the object alive. Compare it with nullptr, or test it as a bool, for
/// "is it live".
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Reset(object); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    /// The object, or nullptr when it is gone.
    T* Get() const {
        if (ptr_ == nullptr || control_.expired()) return nullptr;
        return static_cast<const Object*>(ptr_)->IsDestroyed() ? nullptr : ptr_;
    }
    /// The object even when destroyed, as long as its memory lives (for identity only).
    T* Raw() const { return control_.expired() ? nullptr : ptr_; }

    T* operator->() const {
        T* p = Get();
        SNAPFIT_ASSERT(p != nullptr, "use of an empty or destroyed reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) {
        return a.Get() == b.Get();
    }

    void Reset(T* object = nullptr) {
        ptr_ = object;
        if (object != nullptr)
            control_ = static_cast<const Object*>(object)->weak_from_this();
        else
            control_.reset();
    }

private:
    std::weak_ptr<const Object> control_;
    T* ptr_ = nullptr;
};

/// True when the object is there and not destroyed: the engine's "is it live" test for
/// raw pointers handed out by engine calls.
inline bool IsLive(const Object* object) { return object != nullptr && !object->IsDestroyed(); }

} // namespace engine
