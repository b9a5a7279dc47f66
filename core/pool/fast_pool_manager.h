#pragma once

#include "core/pool/fast_pool.h"
#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/routine/routine.h"

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace Orvel::Core::Runtime::Pool {

/// The scene's registry of pools, by integer key: it sets up the pools authored on it when
/// it is created and offers static operations to create, find and remove pools. Pools'
/// scene copies (and objects cached by a pool with ParentOnCache) hang under its object.
/// One per scene, not kept across scene loads.
///
/// Keys: an authored pool's ID; the template's instance id for pools made from a template
/// or a component's object; the caller's id for pools made by id. When the key is present
/// every create and get operation returns the registered pool unchanged, whatever settings
/// it was passed. The static operations work on Instance(); without a live manager they log
/// "No FastPoolManager in the scene!" and return nothing.
class FastPoolManager final : public engine::Component {
    SNAPFIT_OBJECT(FastPoolManager)
public:
    /// Pools in key order: the order CoDestroyPoolSlowly empties them in.
    using PoolMap = std::map<int, std::shared_ptr<FastPool>>;

    /// The manager in charge: the first one created while no live one existed.
    static FastPoolManager* Instance() { return instance_.Get(); }
    const PoolMap& Pools() const { return pools; }

    static std::shared_ptr<FastPool> CreatePool(engine::GameObject* prefab, bool warmOnLoad, int preloadCount,
                                                int capacity);
    static std::shared_ptr<FastPool> CreatePool(int id, engine::GameObject* prefab, bool warmOnLoad,
                                                int preloadCount, int capacity);
    /// As CreatePool on the component's object; nothing (silently) for no component.
    template <class T>
    static std::shared_ptr<FastPool> CreatePoolC(T* component, bool warmOnLoad, int preloadCount,
                                                 int capacity) {
        static_assert(std::is_base_of_v<engine::Component, T>, "CreatePoolC takes a component");
        if (!engine::IsLive(component)) return nullptr;
        return CreatePool(component->GetGameObject(), warmOnLoad, preloadCount, capacity);
    }

    // The getters create a missing pool only when createIfNotExists is set; otherwise they
    // return nothing for it.
    /// A missing pool: warm-on-load, 5 preloaded, no capacity limit.
    static std::shared_ptr<FastPool> GetPool(engine::GameObject* prefab, bool createIfNotExists);
    /// A missing pool: warm-on-load, preloadCount preloaded, no capacity limit.
    static std::shared_ptr<FastPool> GetPool(engine::GameObject* prefab, int preloadCount,
                                             bool createIfNotExists);
    /// A missing pool, keyed by id: warm-on-load, none preloaded, no capacity limit.
    static std::shared_ptr<FastPool> GetPool(int id, engine::GameObject* prefab, bool createIfNotExists);
    /// Keyed by the component's object; a missing pool: warm-on-load, none preloaded, no limit.
    static std::shared_ptr<FastPool> GetPool(engine::Component* component, bool createIfNotExists);

    /// Creates the pool unless one is registered under the template's id; nothing for no template.
    static void CreatPoolIfNotExisted(engine::GameObject* prefab, bool warmOnLoad, int preloadCount,
                                      int capacity);
    /// Empties the pool's cache at once and unregisters it; its scene copy stays.
    static void DestroyPool(const std::shared_ptr<FastPool>& pool);

    /// Empties every registered pool's cache, one pool after another and one object per
    /// frame; the pools stay registered. Walks a snapshot, so pools may come and go meanwhile.
    engine::Routine CoDestroyPoolSlowly();

    /// Takes charge (or reports a second manager) and sets up the authored pools.
    void Awake() override;

private:
    friend struct FastPoolManagerFields;
    static FastPoolManager* Require();
    static std::shared_ptr<FastPool> Create(engine::GameObject* prefab, const int* customId, bool warmOnLoad,
                                            int preloadCount, int capacity);
    static std::shared_ptr<FastPool> Find(FastPoolManager& manager, int key);

    static inline engine::Ref<FastPoolManager> instance_;
    std::vector<FastPool> predefinedPools;
    PoolMap pools;
    engine::Ref<engine::Transform> curTransform;
};

} // namespace Orvel::Core::Runtime::Pool
