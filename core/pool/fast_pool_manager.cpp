/*
 * The create and get operations reduce a template, component or id to an integer key, look it up
 * in the map of the manager in charge, and leave the building of a missing pool to Create. Awake
 * has to run first: it takes charge, records the transform that new pools hang under and moves the
 * authored pools into the map. DestroyPool empties a pool and drops its entry, while
 * CoDestroyPoolSlowly spreads the emptying over frames.
 */
#include "core/pool/fast_pool_manager.h"

#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"

namespace Orvel::Core::Runtime::Pool {

void FastPoolManager::Awake() {
    if (instance_) {
        engine::Log::Error("You cannot have more than one instance of FastPoolManager in the scene!");
        // It has no registry to put its pools in: none is set up, so none leaves stray clones.
        predefinedPools.clear();
        return;
    }
    // Set before the pools are initialised, because hooks of the preloaded clones may call the
    // static operations, which need a manager and its transform.
    instance_ = this;
    curTransform = GetTransform();
    pools.clear();
    for (FastPool& authored : predefinedPools) {
        if (!authored.Init(curTransform.Get())) continue; // Init has logged why.
        // Checked only after Init, which settles the key of a pool without a custom id. If two
        // authored pools both end up with key 7, the first in the list stays registered.
        if (pools.count(authored.ID())) {
            engine::Log::Error(
                "FastPoolManager has a several pools with the same ID. Please make sure that all your "
                "pools have unique IDs");
            continue;
        }
        // Read before the move: the arguments of emplace are evaluated in no fixed order, so ID()
        // could otherwise be called on a moved-from pool.
        const int key = authored.ID();
        pools.emplace(key, std::make_shared<FastPool>(std::move(authored)));
    }
    // What remains are moved-from shells and rejected pools; the map owns the usable ones.
    predefinedPools.clear();
}

FastPoolManager* FastPoolManager::Require() {
    FastPoolManager* manager = Instance();
    if (manager == nullptr) engine::Log::Error("No FastPoolManager in the scene!");
    return manager;
}

// Uses find because operator[] would insert a null pool under a missing key.
std::shared_ptr<FastPool> FastPoolManager::Find(FastPoolManager& manager, int key) {
    auto it = manager.pools.find(key);
    return it == manager.pools.end() ? nullptr : it->second;
}

// A null customId means the template's instance id is the key. The pointer is only read during the
// call, so callers may pass the address of a parameter.
std::shared_ptr<FastPool> FastPoolManager::Create(engine::GameObject* prefab, const int* customId,
                                                  bool warmOnLoad, int preloadCount, int capacity) {
    if (!engine::IsLive(prefab)) {
        engine::Log::Error("Creating pool with null object");
        return nullptr;
    }
    FastPoolManager* manager = Require();
    if (manager == nullptr) return nullptr;
    const int key = customId ? *customId : prefab->GetInstanceID();
    if (auto found = Find(*manager, key)) return found;
    engine::Transform* parent = manager->curTransform.Get();
    // Either constructor sets the pool up at once, so its clones exist before it is registered. If
    // a hook took the key meanwhile, emplace keeps that entry and returns it, and the pool built
    // here is released.
    auto pool =
        customId ? std::make_shared<FastPool>(*customId, prefab, parent, warmOnLoad, preloadCount, capacity)
                 : std::make_shared<FastPool>(prefab, parent, warmOnLoad, preloadCount, capacity);
    // Set-up runs hooks of the clones, which might have registered a pool under this key.
    return manager->pools.emplace(key, std::move(pool)).first->second;
}

std::shared_ptr<FastPool> FastPoolManager::CreatePool(engine::GameObject* prefab, bool warmOnLoad,
                                                      int preloadCount, int capacity) {
    return Create(prefab, nullptr, warmOnLoad, preloadCount, capacity);
}

std::shared_ptr<FastPool> FastPoolManager::CreatePool(int id, engine::GameObject* prefab, bool warmOnLoad,
                                                      int preloadCount, int capacity) {
    return Create(prefab, &id, warmOnLoad, preloadCount, capacity);
}

std::shared_ptr<FastPool> FastPoolManager::GetPool(engine::GameObject* prefab, bool createIfNotExists) {
    return GetPool(prefab, 5, createIfNotExists);
}

std::shared_ptr<FastPool> FastPoolManager::GetPool(engine::GameObject* prefab, int preloadCount,
                                                   bool createIfNotExists) {
    if (!engine::IsLive(prefab)) {
        engine::Log::Error("Trying to get pool for null object");
        return nullptr;
    }
    FastPoolManager* manager = Require();
    if (manager == nullptr) return nullptr;
    if (auto found = Find(*manager, prefab->GetInstanceID())) return found;
    if (!createIfNotExists) return nullptr;
    return Create(prefab, nullptr, true, preloadCount, 0);
}

// The template is checked only in Create, so a registered id is found even with a null prefab.
// With id 3 registered, GetPool(3, nullptr, true) returns that pool; with 3 free it logs and
// returns null.
std::shared_ptr<FastPool> FastPoolManager::GetPool(int id, engine::GameObject* prefab,
                                                   bool createIfNotExists) {
    FastPoolManager* manager = Require();
    if (manager == nullptr) return nullptr;
    if (auto found = Find(*manager, id)) return found;
    if (!createIfNotExists) return nullptr;
    return Create(prefab, &id, true, 0, 0);
}

// Shares its key with the overloads that take the object itself, so whichever call comes first
// decides the preload count.
std::shared_ptr<FastPool> FastPoolManager::GetPool(engine::Component* component, bool createIfNotExists) {
    if (!engine::IsLive(component)) {
        engine::Log::Error("Trying to get pool for null object");
        return nullptr;
    }
    engine::GameObject* go = component->GetGameObject();
    FastPoolManager* manager = Require();
    if (manager == nullptr) return nullptr;
    if (auto found = Find(*manager, go->GetInstanceID())) return found;
    if (!createIfNotExists) return nullptr;
    return Create(go, nullptr, true, 0, 0);
}

void FastPoolManager::CreatPoolIfNotExisted(engine::GameObject* prefab, bool warmOnLoad, int preloadCount,
                                            int capacity) {
    if (!engine::IsLive(prefab)) return;
    static_cast<void>(Create(prefab, nullptr, warmOnLoad, preloadCount, capacity));
}

// The map entry goes last because `pool` may refer to that very entry through Pools(). Other
// holders of the shared pointer keep the emptied pool alive.
void FastPoolManager::DestroyPool(const std::shared_ptr<FastPool>& pool) {
    if (!pool) return;
    FastPoolManager* manager = Require();
    if (manager == nullptr) return;
    pool->ClearCache();
    // Only this pool's own entry: another pool may have been registered under its ID.
    auto it = manager->pools.find(pool->ID());
    if (it != manager->pools.end() && it->second == pool) manager->pools.erase(it);
}

engine::Routine FastPoolManager::CoDestroyPoolSlowly() {
    if (pools.empty()) co_return;
    std::vector<std::shared_ptr<FastPool>> snapshot;
    snapshot.reserve(pools.size());
    // Copying the pointers keeps each pool alive even if it is unregistered during the waits;
    // pools added later are not emptied.
    for (const auto& entry : pools) snapshot.push_back(entry.second);
    for (const auto& pool : snapshot) {
        const engine::RoutineHandle clearing = StartCoroutine(pool->CoClearCache());
        // An empty pool's routine has already ended: waiting on it would cost a frame.
        if (clearing.IsRunning()) co_yield clearing;
    }
}

// Only the authored list is described, since Awake rebuilds the map from it.
struct FastPoolManagerFields {
    static void Describe(engine::TypeBuilder<FastPoolManager>& t) {
        t.Field("predefinedPools", &FastPoolManager::predefinedPools);
    }
};

} // namespace Orvel::Core::Runtime::Pool

SNAPFIT_REGISTER(Orvel::Core::Runtime::Pool::FastPoolManager, void) {
    Orvel::Core::Runtime::Pool::FastPoolManagerFields::Describe(t);
}
