#pragma once

#include "platform/object/component.h"
#include "platform/physics/geometry.h"
#include "platform/world/world.h"

#include <glm/vec3.hpp>
#include <vector>

namespace engine {

class Rigidbody;

/// A collision shape on a game object, in the object's local frame. Colliders take part in
/// queries and trigger contacts while their object is active and they are enabled.
class Collider : public Component {
public:
    /// A trigger takes no part in queries; it reports contacts instead.
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    /// The body on this object or the nearest ancestor, if any.
    Rigidbody* AttachedRigidbody() const;
    /// The shape in world space, from the current transform.
    virtual physics::Collider WorldShape() const = 0;

    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider final : public Collider {
    SNAPFIT_OBJECT(BoxCollider)
public:
    glm::vec3 size{1.0f};
    physics::Collider WorldShape() const override;
};

class SphereCollider final : public Collider {
    SNAPFIT_OBJECT(SphereCollider)
public:
    float radius = 0.5f;
    physics::Collider WorldShape() const override;
};

/// Marks an object as a body for trigger contacts. Bodies here never move by themselves:
/// a kinematic body (the only kind used) is moved by its transform.
class Rigidbody final : public Component {
    SNAPFIT_OBJECT(Rigidbody)
public:
    bool isKinematic = true;
    bool useGravity = false;
};

/// One physics hit: the world point, the surface normal there (pointing back at the query),
/// the distance along the query and the collider.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    Ref<Collider> collider;
};

/// The world's colliders, its queries and the physics step of the frame, where trigger
/// contacts begin.
class PhysicsWorld final : public WorldSystem {
public:
    void Add(Collider& c);
    void Remove(Collider& c);
    size_t Count() const { return colliders_.size(); }

    /// Shapes of the current colliders, indexed like Colliders(). Rebuilt for every query:
    /// objects move freely between queries and the scene holds a few dozen colliders.
    const std::vector<physics::Collider>& Shapes();
    const std::vector<Collider*>& Colliders() const { return colliders_; }

    void OnPhysics() override;

private:
    struct Pair {
        int a, b; // instance ids, a < b
        bool operator==(const Pair&) const = default;
    };
    std::vector<Collider*> colliders_;
    std::vector<physics::Collider> shapes_;
    std::vector<Pair> touching_;
    std::vector<Pair> nowTouching_;
};

/// Queries against every collider of the current world. Each takes a layer mask and ignores
/// trigger colliders. Directions are normalised.
class Physics {
public:
    static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, uint32_t layerMask);
    static bool BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                        RaycastHit& hit, const glm::quat& orientation, float maxDistance, uint32_t layerMask);
    /// Every collider the swept box touches, one record each, in no particular order.
    static std::vector<RaycastHit> BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                              const glm::vec3& direction, const glm::quat& orientation,
                                              float maxDistance, uint32_t layerMask);
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask);
    static bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& orientation,
                         uint32_t layerMask);
};

} // namespace engine
