/*
 * Keeps each transform's local position, rotation and scale as the source of truth and derives
 * world values by walking up the parent chain. Setters store a local value and mark the whole
 * subtree dirty; the world matrix is rebuilt only when LocalToWorld is next called. World-space
 * setters convert to local space through the parent and then use the local setters. Parent and
 * child links are raw pointers held on both sides, so linking and unlinking must change both.
 */
#include "platform/object/transform.h"

#include "platform/object/game_object.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
constexpr float DEG = 0.017453292519943295f;

// fmod keeps the sign of its input, so -30 stays -30 and becomes 330 after the add.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod can hand back 360 for tiny negatives after the add.
    return d >= 360.0f ? 0.0f : d;
}
} // namespace

glm::quat Transform::QuatFromEuler(const glm::vec3& degrees) {
    const glm::quat qx = glm::angleAxis(degrees.x * DEG, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(degrees.y * DEG, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(degrees.z * DEG, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 Transform::EulerFromQuat(const glm::quat& q) {
    // For R = Ry * Rx * Rz: m[1][2] (row 1, column 2) is -sin x.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // m[col][row]
    const float m12 = m[2][1];
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // asin yields x within ±90 degrees, so cos x is positive here and cancels out of both atan2
    // calls. Angles beyond that come back in an equivalent form: (100, 0, 0) reads as (80, 180,
    // 180).
    if (std::abs(sx) < 0.9999999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x / DEG), Wrap360(y / DEG), Wrap360(z / DEG)};
}

// The epoch rises even when the early return is taken, so it counts calls, not only clean-to-dirty
// changes.
void Transform::MarkDirty() {
    ++changeEpoch_;
    // A dirty transform has counted its change already, and so have its descendants (they
    // turn dirty with it and only turn clean when read, which cleans their ancestors too).
    if (dirty_) return;
    dirty_ = true;
    ++changeCount_;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    // Clearing the flag gets MarkDirty past its early return, so this transform's count rises on
    // every set. Two sets with no read between add two here but only one to each descendant, which
    // is still dirty from the first.
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    dirty_ = false;
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}

const glm::mat4& Transform::LocalToWorld() const {
    if (dirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
        // The recursion cleans every ancestor before this one, which keeps the rule MarkDirty
        // relies on: below a dirty transform all are dirty.
        world_ = parent_ ? parent_->LocalToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }

// Multiplies quaternions up the chain instead of reading the matrix, whose axes also carry scale.
glm::quat Transform::Rotation() const {
    return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

glm::vec3 Transform::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const glm::vec3& p) {
    SetLocalPosition(parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
    // World is parent times local, so the parent's inverse goes on the left: under a parent turned
    // 30 degrees about y, a world turn of 90 stores 60.
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1));
}
// Rotation only: scale and position are ignored, so the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }

// Leaves the cached matrix untouched; the caller has to mark the transform dirty.
void Transform::DetachFromParent() {
    if (parent_ == nullptr) return;
    std::erase(parent_->children_, this);
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // A destroyed parent, or one whose destroy is under way (a hook re-parenting), would
    // leave this transform linked under freed memory.
    if (IsDestroyed() || dying_ || parent == parent_ || parent == this) return;
    if (parent && (parent->IsDestroyed() || parent->dying_)) return;
    if (parent && parent->IsChildOf(this)) return; // No cycles.
    // The world pose must be read before unlinking, while the old parent still contributes to it.
    const glm::vec3 pos = Position();
    const glm::quat rot = Rotation();
    const glm::vec3 scale = LossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    dirty_ = false;
    MarkDirty();
    if (worldPositionStays) {
        const glm::vec3 ps = parent ? parent->LossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 2 gives 3; a zero parent axis gives 0 instead of
        // dividing by zero. The direct write needs no MarkDirty, as the two setters below do it.
        localScale_ = glm::vec3(ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                                ps.z != 0 ? scale.z / ps.z : 0);
        SetRotation(rot);
        SetPosition(pos);
    }
    if (GetGameObject() == nullptr) return;
    // By index, holding each: a hook may add or remove components.
    const auto& components = GetGameObject()->components_;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::shared_ptr<Component> c = components[i];
        if (c->awoken_ && !c->IsDestroyed()) c->OnTransformParentChanged();
    }
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    // The index counts places with this transform already taken out: in A, B, C, moving A to 1
    // gives B, A, C.
    const int at = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + at, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->ChildCount());
}

// A transform counts as a child of itself; a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->GetGameObject()->GetName() != head) continue;
        if (slash == std::string_view::npos) return c;
        // A failed branch doesn't end the search: for "a/b", a second child named "a" is tried if
        // the first has no "b". Each name is matched against direct children only.
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

} // namespace engine
