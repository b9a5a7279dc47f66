#include "core/pool/fast_pool.h"

#include "core/pool/ifast_pool_item.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"

#include <algorithm>

namespace Orvel::Core::Runtime::Pool {

namespace {

void BroadcastTo(engine::GameObject& root, const char* message) {
    // A receiver may re-parent or destroy objects of the tree: send to a snapshot of it,
    // skipping objects that are gone by their turn.
    std::vector<engine::Ref<engine::GameObject>> tree;
    std::vector<engine::GameObject*> stack{&root};
    while (!stack.empty()) {
        engine::GameObject* go = stack.back();
        stack.pop_back();
        tree.emplace_back(go);
        const auto& kids = go->GetTransform()->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->GetGameObject());
    }
    for (auto& go : tree)
        if (go) go->SendMessage(message);
}

} // namespace

FastPool::FastPool(engine::GameObject* prefab, engine::Transform* parent, bool warmOnLoad, int preloadCount,
                   int capacity)
    : Capacity(capacity), PreloadCount(preloadCount), WarmOnLoad(warmOnLoad), sourcePrefab(prefab) {
    static_cast<void>(Init(parent));
}

FastPool::FastPool(int id, engine::GameObject* prefab, engine::Transform* parent, bool warmOnLoad,
                   int preloadCount, int capacity)
    : Capacity(capacity), PreloadCount(preloadCount), WarmOnLoad(warmOnLoad), sourcePrefab(prefab),
      useCustomID(true), customID(id) {
    static_cast<void>(Init(parent));
}

bool FastPool::Init(engine::Transform* parent) {
    engine::GameObject* prefab = sourcePrefab.Get();
    if (prefab == nullptr) {
        engine::Log::Error("Creating pool with null prefab!");
        isValid_ = false;
        return false;
    }
    cached_internal = 0;
    cache.clear();
    cache.reserve(static_cast<size_t>(std::max(PreloadCount, 0)));
    parentTransform = parent;
    // Taken before a scene copy replaces the source.
    id_ = useCustomID ? customID : prefab->GetInstanceID();
    sourcePosition_ = prefab->GetTransform()->Position();
    sourceRotation_ = prefab->GetTransform()->Rotation();
    if (WarmOnLoad) {
        std::string name = prefab->GetName() + "_SceneSource";
        engine::GameObject* copy = MakeClone(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), parent);
        if (copy != nullptr) {
            sourcePrefab = copy;
            copy->SetName(std::move(name));
            copy->SetActive(false);
        }
    }
    // Through FastDestroy, so the capacity and the notification apply to these too.
    for (int i = 0; i < PreloadCount; ++i)
        if (engine::GameObject* clone =
                MakeClone(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), nullptr))
            FastDestroy(clone);
    isValid_ = true;
    return true;
}

engine::GameObject* FastPool::MakeClone(const glm::vec3& position, const glm::quat& rotation,
                                        engine::Transform* parent) {
    engine::GameObject* source = sourcePrefab.Get();
    if (source == nullptr) return nullptr;
    // The pose is relative to the parent. The clone's hooks (an active source) run inside
    // Instantiate, so it is placed there already; then set exactly, since the round trip
    // through world space is not.
    const glm::vec3 worldPosition = parent ? parent->TransformPoint(position) : position;
    const glm::quat worldRotation = parent ? parent->Rotation() * rotation : rotation;
    engine::GameObject* clone =
        engine::World::Current().Instantiate(*source, worldPosition, worldRotation, parent);
    if (!engine::IsLive(clone)) return nullptr;
    clone->GetTransform()->SetLocalPosition(position);
    clone->GetTransform()->SetLocalRotation(rotation);
    return clone;
}

engine::GameObject* FastPool::FastInstantiate() {
    return FastInstantiate(sourcePosition_, sourceRotation_, nullptr);
}

engine::GameObject* FastPool::FastInstantiate(const glm::vec3& position, const glm::quat& rotation,
                                              engine::Transform* parent) {
    if (!isValid_) {
        engine::Log::Error("Cannot take an object from a pool that has no prefab!");
        return nullptr;
    }
    while (!cache.empty()) {
        engine::GameObject* obj = cache.back().Get();
        cache.pop_back();
        // Destroyed behind the pool's back, or switched on again by hand (then someone uses
        // it): either way it is not the pool's to hand out.
        if (obj == nullptr || obj->ActiveSelf()) continue;
        // Parent and pose first, while inactive, so OnEnable sees where the object now is.
        engine::Transform* t = obj->GetTransform();
        t->SetParent(parent, false);
        t->SetLocalPosition(position);
        t->SetLocalRotation(rotation);
        return Activate(*obj);
    }
    engine::GameObject* clone = MakeClone(position, rotation, parent);
    if (clone == nullptr) {
        engine::Log::Error("Cannot take an object from a pool that has no prefab!");
        return nullptr;
    }
    return Activate(*clone);
}

engine::GameObject* FastPool::Activate(engine::GameObject& obj) {
    // Held through the hooks: one may destroy the object at once.
    const auto keep = obj.shared_from_this();
    // A clone of the inactive scene copy starts inactive too.
    obj.SetActive(true);
    Notify(obj, true);
    return &obj;
}

void FastPool::FastDestroy(engine::GameObject* obj) {
    if (!engine::IsLive(obj)) {
        engine::Log::Warning("Attempt to destroy a null object");
        return;
    }
    // Cached twice, one object would later be handed out to two users at once.
    if (InCache(obj)) {
        engine::Log::Warning("Attempt to return an object that is already in its pool: " + obj->GetName());
        return;
    }
    if (Capacity > 0 && static_cast<int>(cache.size()) >= Capacity) {
        engine::World::Current().Destroy(obj);
        return;
    }
    const auto keep = obj->shared_from_this();
    cache.emplace_back(obj);
    ++cached_internal;
    if (ParentOnCache) obj->GetTransform()->SetParent(parentTransform.Get(), false);
    // Told while still active; deactivating then stops the object's routines.
    Notify(*obj, false);
    obj->SetActive(false);
}

bool FastPool::InCache(const engine::GameObject* obj) const {
    return std::any_of(cache.begin(), cache.end(), [obj](const auto& cached) { return cached.Raw() == obj; });
}

void FastPool::Notify(engine::GameObject& obj, bool handedOut) {
    const char* message = handedOut ? "OnFastInstantiate" : "OnFastDestroy";
    switch (NotificationType) {
    case PoolItemNotificationType::None:
        break;
    case PoolItemNotificationType::Interface: {
        // By index, each component held through its call: a receiver may add or remove
        // components (a removal then makes the next one miss this notification).
        const auto& components = obj.Components();
        for (size_t i = 0; i < components.size(); ++i) {
            IFastPoolItem* item =
                components[i]->IsDestroyed() ? nullptr : engine::As<IFastPoolItem>(components[i].get());
            if (item == nullptr) continue;
            const std::shared_ptr<engine::Component> keep = components[i];
            if (handedOut)
                item->OnFastInstantiate();
            else
                item->OnFastDestroy();
        }
        break;
    }
    case PoolItemNotificationType::SendMessage:
        obj.SendMessage(message);
        break;
    case PoolItemNotificationType::BroadcastMessage:
        BroadcastTo(obj, message);
        break;
    }
}

void FastPool::ClearCache() {
    auto& world = engine::World::Current();
    while (!cache.empty()) {
        engine::GameObject* obj = cache.back().Get();
        cache.pop_back();
        if (obj != nullptr) world.Destroy(obj);
    }
    cached_internal = 0;
}

engine::Routine FastPool::CoClearCache() {
    // Removing a shared pool while this runs must not free it under the routine.
    const std::shared_ptr<FastPool> keep = weak_from_this().lock();
    while (!cache.empty()) {
        co_yield waitEndFrame;
        // Objects may have been taken out meanwhile.
        if (cache.empty()) break;
        engine::GameObject* obj = cache.back().Get();
        cache.pop_back();
        if (obj != nullptr) engine::World::Current().Destroy(obj);
    }
    cached_internal = 0;
}

void FastPool::Describe(engine::StructBuilder<FastPool>& b) {
    b.Field("sourcePrefab", &FastPool::sourcePrefab)
        .Field("Capacity", &FastPool::Capacity, engine::FieldRange::Between(0, 100000))
        .Field("PreloadCount", &FastPool::PreloadCount, engine::FieldRange::Between(0, 100000))
        .Field("NotificationType", &FastPool::NotificationType)
        .Field("WarmOnLoad", &FastPool::WarmOnLoad)
        .Field("ParentOnCache", &FastPool::ParentOnCache)
        .Field("useCustomID", &FastPool::useCustomID)
        .Field("customID", &FastPool::customID)
        .Field("cached_internal", &FastPool::cached_internal);
}

} // namespace Orvel::Core::Runtime::Pool
