#pragma once

#include <array>
#include <cstddef>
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
    /// How the bus calls a listener: its target, the bytes of its method, the event.
    using Call = void (*)(const void* target, const unsigned char* method, const GameEvent& e);

public:
    /// A typed listener: a target object and a method of it (or a free function). Two
    /// listeners are the same when target (by identity) and method are.
    template <class T>
    class EventDelegate {
        static_assert(std::is_base_of_v<GameEvent, T>, "listeners take an event class");
        /// The class a method of a listener belongs to.
        template <class M>
        struct MethodClass {};
        template <class C>
        struct MethodClass<void (C::*)(const T&)> {
            using type = C;
        };

    public:
        template <class C>
        EventDelegate(C* target, void (C::*method)(const T&)) : target_(target), call_(&CallMethod<C>) {
            static_assert(sizeof(method) <= sizeof(Key::method), "method pointer too large");
            std::memcpy(key_.data(), &method, sizeof(method));
            // A subscribed listener keeps its target's memory alive until it is removed.
            if constexpr (requires { target->weak_from_this(); })
                keepAlive_ = std::shared_ptr<const void>(target->weak_from_this().lock(), target);
        }
        explicit EventDelegate(void (*function)(const T&)) : target_(nullptr), call_(&CallFunction) {
            std::memcpy(key_.data(), &function, sizeof(function));
        }

        /// The same listener with its method fixed when the code is compiled
        /// (`Bind<&C::OnPing>(this)`): a raise then reaches the method through one direct
        /// call instead of a thunk and a method pointer. It equals a listener built from
        /// the same target and method either way.
        template <auto Method>
        static EventDelegate Bind(typename MethodClass<decltype(Method)>::type* target) {
            EventDelegate del(target, Method);
            del.call_ = &CallBound<typename MethodClass<decltype(Method)>::type, Method>;
            return del;
        }
        template <void (*Function)(const T&)>
        static EventDelegate Bind() {
            EventDelegate del(Function);
            del.call_ = &CallBoundFunction<Function>;
            return del;
        }

    private:
        friend class EventManager;
        struct Key {
            std::array<unsigned char, 32> method;
        };
        // The method travels as the bytes of its key: one plain call through the thunk, no
        // std::function in between.
        template <class C>
        static void CallMethod(const void* target, const unsigned char* method, const GameEvent& e) {
            void (C::*m)(const T&);
            std::memcpy(&m, method, sizeof(m));
            (static_cast<C*>(const_cast<void*>(target))->*m)(static_cast<const T&>(e));
        }
        static void CallFunction(const void*, const unsigned char* method, const GameEvent& e) {
            void (*f)(const T&);
            std::memcpy(&f, method, sizeof(f));
            f(static_cast<const T&>(e));
        }
        template <class C, void (C::*Method)(const T&)>
        static void CallBound(const void* target, const unsigned char*, const GameEvent& e) {
            (static_cast<C*>(const_cast<void*>(target))->*Method)(static_cast<const T&>(e));
        }
        template <void (*Function)(const T&)>
        static void CallBoundFunction(const void*, const unsigned char*, const GameEvent& e) {
            Function(static_cast<const T&>(e));
        }
        const void* target_;
        std::array<unsigned char, 32> key_{};
        Call call_;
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
        const Slot slot{wrapper, wrapper->del.call_, wrapper->del.target_, wrapper->del.key_.data()};
        delegateLookup.emplace(key, std::move(wrapper));
        Entry* entry = FindEntry(typeid(T));
        // The list is replaced, never changed in place: a raise in progress keeps its own.
        auto list = std::make_shared<InvocationList>();
        if (entry) *list = *entry->list;
        list->push_back(slot);
        if (entry) {
            Retire(std::move(entry->list));
            entry->list = std::move(list);
        } else {
            delegates.push_back({&typeid(T), std::move(list)});
        }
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
                if (w.wrapper != found->second) list->push_back(w);
            Retire(std::move(entry->list));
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
        // The list is read through a plain reference, not a copied handle (a reference
        // count on every raise): a list replaced while raises run is retired instead, and
        // freed once the outermost raise has ended.
        const InvocationList& list = *entry->list;
        const RaiseScope scope(*this);
        for (const Slot& w : list) w.call(w.target, w.method, e);
    }

    /// How many listeners are subscribed, over every event class.
    std::size_t ListenerCount() const { return delegateLookup.size(); }

    /// Unsubscribes every listener (a raise in progress keeps the list it walks).
    void RemoveAllListeners() {
        for (auto& entry : delegates) Retire(std::move(entry.list));
        delegates.clear();
        // Moved out first: freeing a listener may free its target, whatever that does.
        auto old = std::move(delegateLookup);
        delegateLookup.clear();
    }

private:
    /// The untyped wrapper the bus makes for each subscribed listener; it owns the listener.
    struct WrapperBase {
        virtual ~WrapperBase() = default;
    };
    template <class T>
    struct Wrapper final : WrapperBase {
        explicit Wrapper(EventDelegate<T> d) : del(std::move(d)) {}
        EventDelegate<T> del;
    };
    /// One listener in an invocation list: its wrapper (kept alive by the list) and, copied
    /// out of it, what a raise needs to call it.
    struct Slot {
        std::shared_ptr<const WrapperBase> wrapper;
        Call call;
        const void* target;
        const unsigned char* method;
    };
    using InvocationList = std::vector<Slot>;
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

    /// Counts the raises in progress; the last to end frees the lists retired meanwhile
    /// (also when a listener's failure ends it).
    class RaiseScope {
    public:
        explicit RaiseScope(EventManager& bus) : bus_(bus) { ++bus_.raising; }
        ~RaiseScope() {
            if (--bus_.raising > 0 || bus_.retired.empty()) return;
            // Moved out first: freeing a list frees its listeners' targets, whatever they do.
            auto old = std::move(bus_.retired);
            bus_.retired.clear();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        EventManager& bus_;
    };

    /// Keeps a replaced list alive while a raise may still be walking it.
    void Retire(std::shared_ptr<const InvocationList> list) {
        if (raising > 0 && list) retired.push_back(std::move(list));
    }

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
    /// Raises in progress, and the lists replaced during them.
    int raising = 0;
    std::vector<std::shared_ptr<const InvocationList>> retired;
};

} // namespace Orvel::Core::Runtime::EventManager
