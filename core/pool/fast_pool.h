#pragma once

#include "core/pool/pool_item_notification_type.h"
#include "platform/object/game_object.h"
#include "platform/object/ref.h"
#include "platform/routine/routine.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace engine {
template <class T>
class StructBuilder;
}

namespace Orvel::Core::Runtime::Pool {

/// Keeps inactive copies of one template object for reuse. Set up with Init (directly, or
/// through a constructor): with WarmOnLoad it first makes an inactive scene copy of the
/// template, named "<template>_SceneSource", under the pool's parent and clones from that;
/// then it clones PreloadCount objects into the cache. FastInstantiate hands objects out
/// (cached ones first, last in first out; new clones when the cache is empty) and
/// FastDestroy takes them back: deactivated, told through NotificationType, and cached up
/// to Capacity (0: no limit); beyond it they are destroyed.
///
/// What the pool owns of an object is reset on every take-out: the parent, the pose
/// (position and rotation relative to that parent) and the active flag. Anything else the
/// object changed on itself stays; a receiver of OnFastInstantiate resets its own state.
///
/// cached_internal counts the objects put into the cache since set-up or the last clearing;
/// it does not go down when objects are taken out (CachedCount() is what the cache holds).
///
/// Authored in a list on FastPoolManager, or made at run time (the manager shares its pools
/// through std::shared_ptr). Not copyable: two pools must never share cached objects.
class FastPool : public std::enable_shared_from_this<FastPool> {
public:
    /// An authored pool: set it up with Init.
    FastPool() = default;
    /// A pool keyed by the template's instance id, set up at once.
    FastPool(engine::GameObject* prefab, engine::Transform* parent, bool warmOnLoad, int preloadCount,
             int capacity);
    /// A pool keyed by a custom id, set up at once.
    FastPool(int id, engine::GameObject* prefab, engine::Transform* parent, bool warmOnLoad, int preloadCount,
             int capacity);
    FastPool(FastPool&&) = default;
    FastPool& operator=(FastPool&&) = default;
    FastPool(const FastPool&) = delete;
    FastPool& operator=(const FastPool&) = delete;

    /// The pool's key: the custom id, or the instance id of the template it was set up with.
    int ID() const { return id_; }
    bool IsValid() const { return isValid_; }

    int Capacity = 0;
    int PreloadCount = 0;
    PoolItemNotificationType NotificationType = PoolItemNotificationType::None;
    bool WarmOnLoad = true;
    bool ParentOnCache = false;

    /// Sets the pool up under `parent` (the scene copy's parent and, with ParentOnCache, the
    /// cached objects'). False, logged, and the pool invalid when it has no template.
    [[nodiscard]] bool Init(engine::Transform* parent);

    /// Hands an object out at this position and rotation relative to `parent` (world values
    /// with none): active, then told OnFastInstantiate. Nothing (logged) when the pool is
    /// invalid or its source is gone.
    engine::GameObject* FastInstantiate(const glm::vec3& position, const glm::quat& rotation,
                                        engine::Transform* parent = nullptr);
    /// The same at the template's own position and rotation, at the top of the scene.
    engine::GameObject* FastInstantiate();
    /// Returns an object: cached (told OnFastDestroy while still active, then deactivated),
    /// or destroyed when the cache is full. An object already in the cache is left there.
    void FastDestroy(engine::GameObject* obj);
    /// Destroys every cached object now (deferred destroys); the scene copy stays.
    void ClearCache();
    /// Destroys the cached objects one per frame, at each end of frame. Run it on a
    /// component; a pool held by std::shared_ptr stays alive while it runs.
    engine::Routine CoClearCache();

    /// Objects in the cache now (including any destroyed behind the pool's back).
    int CachedCount() const { return static_cast<int>(cache.size()); }
    int CachedInternal() const { return cached_internal; }
    /// What the pool clones: the scene copy after a warm-on-load set-up, else the template.
    engine::GameObject* SourcePrefab() const { return sourcePrefab.Get(); }

    /// Authored fields, for the manager's list of pools in scene files.
    static void Describe(engine::StructBuilder<FastPool>& b);

private:
    engine::GameObject* MakeClone(const glm::vec3& position, const glm::quat& rotation,
                                  engine::Transform* parent);
    engine::GameObject* Activate(engine::GameObject& obj);
    void Notify(engine::GameObject& obj, bool handedOut);
    bool InCache(const engine::GameObject* obj) const;

    int id_ = 0;
    bool isValid_ = false;
    engine::Ref<engine::GameObject> sourcePrefab;
    bool useCustomID = false;
    int customID = -1;
    int cached_internal = 0;
    /// Last in, first out.
    std::vector<engine::Ref<engine::GameObject>> cache;
    engine::Ref<engine::Transform> parentTransform;
    engine::WaitForEndOfFrame waitEndFrame;
    /// The template's own pose, for the take-out without arguments.
    glm::vec3 sourcePosition_{0.0f};
    glm::quat sourceRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Orvel::Core::Runtime::Pool
