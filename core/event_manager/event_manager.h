#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Orvel::Core::Runtime::EventManager {

/// Base of every event sent on the bus.
class GameEvent {
public:
    GameEvent() = default;
    virtual ~GameEvent() = default;
};

/// A process-wide publish/subscribe bus keyed by the concrete class of the event. Listeners
/// are called in subscription order, synchronously inside Raise, for exactly their class.
class EventManager {
public:
    /// A typed listener: a target object and a method of it (or a free function). Two
    /// listeners are the same when target (by identity) and method are.
    template <class T>
    class EventDelegate {
        static_assert(std::is_base_of_v<GameEvent, T>, "listeners take an event class");

    public:
        template <class C>
        EventDelegate(C* target, void (C::*method)(const T&)) : target_(target) {
            static_assert(sizeof(method) <= sizeof(Key::method), "method pointer too large");
            std::memcpy(key_.data(), &method, sizeof(method));
            call_ = [target, method](const T& e) { (target->*method)(e); };
            // A subscribed listener keeps its target's memory alive until it is removed.
            if constexpr (requires { target->weak_from_this(); })
                keepAlive_ = std::shared_ptr<const void>(target->weak_from_this().lock(), target);
        }
        explicit EventDelegate(void (*function)(const T&)) : target_(nullptr) {
            std::memcpy(key_.data(), &function, sizeof(function));
            call_ = [function](const T& e) { function(e); };
        }

    private:
        friend class EventManager;
        struct Key {
            std::array<unsigned char, 32> method;
        };
        const void* target_;
        std::array<unsigned char, 32> key_{};
        std::function<void(const T&)> call_;
        std::shared_ptr<const void> keepAlive_;
    };

    EventManager() = default;

    /// The shared bus, made on first read; it lives for the whole run.
    static EventManager* Instance() {
        if (!instance) instance = std::make_unique<EventManager>();
        return instance.get();
    }

    /// Subscribes `del` to events of class T; a listener already subscribed is left where it is.
    template <class T>
    void AddListener(EventDelegate<T> del) {
        const LookupKey key{&typeid(T), del.target_, del.key_};
        if (delegateLookup.count(key)) return;
        auto wrapper = std::make_shared<Wrapper<T>>(std::move(del));
        delegateLookup.emplace(key, wrapper);
        Entry* entry = FindEntry(typeid(T));
        // The list is replaced, never changed in place: a raise in progress keeps its own.
        auto list = std::make_shared<InvocationList>();
        if (entry) *list = *entry->list;
        list->push_back(std::move(wrapper));
        if (entry)
            entry->list = std::move(list);
        else
            delegates.push_back({&typeid(T), std::move(list)});
    }

    /// Unsubscribes the listener equal to `del` from T; nothing happens if it is absent.
    template <class T>
    void RemoveListener(EventDelegate<T> del) {
        const LookupKey key{&typeid(T), del.target_, del.key_};
        auto found = delegateLookup.find(key);
        if (found == delegateLookup.end()) return;
        if (Entry* entry = FindEntry(typeid(T))) {
            auto list = std::make_shared<InvocationList>();
            for (auto& w : *entry->list)
                if (w != found->second) list->push_back(w);
            if (list->empty())
                delegates.erase(delegates.begin() + (entry - delegates.data()));
            else
                entry->list = std::move(list);
        }
        delegateLookup.erase(found);
    }

    /// Calls every listener of e's concrete class, oldest first, on the list as it stood
    /// when the raise began. A failure in a listener ends the raise there and passes on.
    void Raise(const GameEvent& e) {
        const Entry* entry = FindEntry(typeid(e));
        if (entry == nullptr) return;
        const std::shared_ptr<const InvocationList> list = entry->list;
        for (const auto& w : *list) w->Invoke(e);
    }

private:
    struct WrapperBase {
        virtual ~WrapperBase() = default;
        virtual void Invoke(const GameEvent& e) const = 0;
    };
    template <class T>
    struct Wrapper final : WrapperBase {
        explicit Wrapper(EventDelegate<T> d) : del(std::move(d)) {}
        void Invoke(const GameEvent& e) const override { del.call_(static_cast<const T&>(e)); }
        EventDelegate<T> del;
    };
    using InvocationList = std::vector<std::shared_ptr<const WrapperBase>>;
    struct Entry {
        const std::type_info* type;
        std::shared_ptr<const InvocationList> list;
    };
    struct LookupKey {
        const std::type_info* type;
        const void* target;
        std::array<unsigned char, 32> method;
        bool operator<(const LookupKey& o) const {
            if (*type != *o.type) return type->before(*o.type);
            if (target != o.target) return std::less<const void*>()(target, o.target);
            return method < o.method;
        }
    };

    Entry* FindEntry(const std::type_info& type) {
        // A handful of event classes: a linear walk beats hashing the type's name.
        for (auto& entry : delegates)
            if (*entry.type == type) return &entry;
        return nullptr;
    }

    static inline std::unique_ptr<EventManager> instance;
    /// Per event class with listeners: the wrappers in subscription order.
    std::vector<Entry> delegates;
    /// Per subscribed listener: the wrapper made for it.
    std::map<LookupKey, std::shared_ptr<const WrapperBase>> delegateLookup;
};

} // namespace Orvel::Core::Runtime::EventManager
