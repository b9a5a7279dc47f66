#pragma once

#include "platform/object/component.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

/// Position, rotation and scale of a game object, relative to its parent. Every game object
/// has exactly one, made with it. Euler angles are degrees applied z, then x, then y; read
/// back they lie in [0, 360). World space is left-handed: x right, y up, z forward.
class Transform final : public Component {
    SNAPFIT_OBJECT(Transform)
public:
    glm::vec3 LocalPosition() const { return localPosition_; }
    glm::quat LocalRotation() const { return localRotation_; }
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    /// World scale, ignoring any skew that rotated non-uniform parents would add.
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
    void SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

    glm::vec3 Forward() const;
    glm::vec3 Up() const;
    glm::vec3 Right() const;

    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;

    Transform* Parent() const { return parent_; }
    /// Re-parents; with worldPositionStays the world pose is kept, else the local one.
    /// A null parent moves the object to the top of its scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root();
    int ChildCount() const { return static_cast<int>(children_.size()); }
    /// The child at this index, or nullptr when out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return children_; }
    int GetSiblingIndex() const;
    /// Moves this transform to that place among its parent's children (clamped; later
    /// siblings draw on top in the UI). A root transform has no siblings to move among.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;
    /// A descendant by name, or by a '/'-separated path of names.
    Transform* Find(std::string_view path) const;

    /// Grows whenever this transform's world pose may have changed (its own change or an
    /// ancestor's): a cache of world-space data built from it compares this to see a change.
    uint32_t ChangeCount() const { return changeCount_; }
    /// Grows with every pose change of any transform, so such a cache over many transforms
    /// can tell that none changed without looking at each.
    static uint64_t ChangeEpoch() { return changeEpoch_; }

    static glm::quat QuatFromEuler(const glm::vec3& degrees);
    static glm::vec3 EulerFromQuat(const glm::quat& q);

private:
    friend class GameObject;
    friend class World;
    friend struct ObjectAccess;
    void MarkDirty();
    void DetachFromParent();

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable glm::mat4 world_{1.0f};
    mutable bool dirty_ = true;
    uint32_t changeCount_ = 0;
    static inline uint64_t changeEpoch_ = 0;
};

} // namespace engine
