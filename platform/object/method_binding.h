#pragma once

// Calls named in data (a button's click, a touch notification, a panel's animation events)
// and the events that carry them alongside listeners added in code.

#include "platform/object/game_object.h"
#include "platform/object/ref.h"
#include "platform/object/type_info.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace engine {

/// One call named in data: a method registered by name on a target object. In a file:
///   { "target": {"ref": "panel"}, "component": "GameOverPanel", "method": "OnContinue" }
/// Without "component" the call goes to every component of the target that registers the
/// method, as a message does.
struct MethodBinding {
    Ref<GameObject> target;
    /// A registered component type name (its subtypes match too), or empty for every component.
    std::string component;
    std::string method;

    static void Describe(StructBuilder<MethodBinding>& b);

    /// Calls the method on each matching live component of the target: the one taking an
    /// argument of `argType` (given through `arg`), else the one taking nothing. An empty
    /// argType calls only methods taking nothing. Returns how many were called; a target that
    /// is gone calls nothing.
    int Call(const std::type_info* argType, const void* arg) const;
    /// True when some component of the target would take the call.
    bool Resolves(const std::type_info* argType) const;
};

namespace detail {
/// Checks one binding read from a file: a live target, a method name, and a component that
/// registers the method taking the event's argument or nothing.
bool CheckBinding(const MethodBinding& b, const std::type_info* argType, const std::string& argName,
                  LoadContext& ctx);

template <class... A>
const std::type_info* ArgTypeOf() {
    if constexpr (sizeof...(A) == 0)
        return nullptr;
    else
        return &typeid(std::tuple_element_t<0, std::tuple<A...>>);
}
template <class... A>
std::string ArgNameOf() {
    if constexpr (sizeof...(A) == 0) {
        return "nothing";
    } else {
        using Arg = std::tuple_element_t<0, std::tuple<A...>>;
        if constexpr (requires { Arg::TYPE_NAME; })
            return std::string("a ") + Arg::TYPE_NAME + " or nothing";
        else
            return "its argument or nothing";
    }
}
} // namespace detail

/// An event with zero or one argument: the calls bound in data (`bindings`, read, written and
/// cloned with the component) and listeners added in code (never cloned).
///
/// Invoke calls the bindings in order, then the listeners in the order they were added. It walks
/// a snapshot: a listener added during an Invoke is first called by the next one, a listener
/// removed during an Invoke is not called again by it. Listeners whose owner (or target) object
/// is destroyed are skipped and dropped.
template <class... A>
class BoundEvent {
    static_assert(sizeof...(A) <= 1, "a bound event carries at most one argument");

public:
    using Function = std::function<void(const A&...)>;

    std::vector<MethodBinding> bindings;

    /// Adds a listener; with an owner it goes when the owner is destroyed. Returns its id.
    int AddListener(Function fn, const Object* owner = nullptr) {
        auto l = std::make_shared<Listener>();
        l->id = nextId_++;
        l->fn = std::move(fn);
        SetOwner(*l, owner);
        listeners_.push_back(l);
        return l->id;
    }
    /// Adds a method of an object as a listener, once: the same object and method added again
    /// is ignored. RemoveListener with the same pair removes it.
    template <class C>
    void AddListener(C* target, void (C::*method)(const A&...)) {
        const auto key = KeyOf(method);
        for (auto& l : listeners_)
            if (!l->removed && l->target == target && l->key == key) return;
        auto l = std::make_shared<Listener>();
        l->id = nextId_++;
        l->target = target;
        l->key = key;
        l->fn = [target, method](const A&... args) { (target->*method)(args...); };
        if constexpr (std::is_base_of_v<Object, C>) SetOwner(*l, target);
        listeners_.push_back(l);
    }
    template <class C>
    void RemoveListener(C* target, void (C::*method)(const A&...)) {
        const auto key = KeyOf(method);
        Drop([&](const Listener& l) { return l.target == target && l.key == key; });
    }
    void RemoveListener(int id) {
        Drop([id](const Listener& l) { return l.id == id; });
    }
    /// Removes every listener owned by this object (a method listener's object owns it).
    void RemoveListeners(const Object* owner) {
        Drop([owner](const Listener& l) { return l.ownerRaw == owner; });
    }
    void RemoveAllListeners() {
        Drop([](const Listener&) { return true; });
    }
    int ListenerCount() const {
        int n = 0;
        for (auto& l : listeners_)
            if (!l->removed && Live(*l)) ++n;
        return n;
    }

    void Invoke(const A&... args) {
        for (const MethodBinding& b : bindings) CallBinding(b, args...);
        if (listeners_.empty()) return;
        // Walked by index over the listeners there at the start, without a copy (this runs
        // every frame): a listener added meanwhile is appended and waits for the next Invoke,
        // one removed is only marked, and the list is compacted once the outermost Invoke ends.
        ++walking_;
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            const std::shared_ptr<Listener> l = listeners_[i];
            if (!l->removed && Live(*l)) l->fn(args...);
        }
        if (--walking_ == 0)
            std::erase_if(listeners_,
                          [](const std::shared_ptr<Listener>& l) { return l->removed || !Live(*l); });
    }

private:
    using Key = std::array<unsigned char, 32>;
    struct Listener {
        int id = 0;
        Function fn;
        const void* target = nullptr;
        Key key{};
        const Object* ownerRaw = nullptr;
        std::weak_ptr<const Object> owner;
        bool hasOwner = false;
        bool removed = false;
    };

    template <class M>
    static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key), "method pointer too large");
        Key key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }
    static void SetOwner(Listener& l, const Object* owner) {
        if (owner == nullptr) return;
        l.ownerRaw = owner;
        l.owner = owner->weak_from_this();
        l.hasOwner = true;
    }
    int walking_ = 0;
    static bool Live(const Listener& l) {
        if (!l.hasOwner) return true;
        auto o = l.owner.lock();
        return o && !o->IsDestroyed();
    }
    template <class P>
    void Drop(P&& match) {
        for (auto& l : listeners_)
            if (match(*l)) l->removed = true;
        // Inside an Invoke the list is compacted when the walk ends.
        if (walking_ == 0)
            std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return l->removed; });
    }
    static void CallBinding(const MethodBinding& b, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            b.Call(nullptr, nullptr);
        } else {
            const void* arg = nullptr;
            ((arg = &args), ...);
            b.Call(detail::ArgTypeOf<A...>(), arg);
        }
    }

    std::vector<std::shared_ptr<Listener>> listeners_;
    int nextId_ = 1;
};

} // namespace engine
