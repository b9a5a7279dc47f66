#include "platform/physics/aabb_tree.h"

#include <algorithm>
#include <utility>

namespace engine::physics {
namespace {

Aabb merged(const Aabb& a, const Aabb& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// Half the surface area: the insertion cost, proportional to the chance that
// a random query reaches the box.
float area(const Aabb& b) {
    const glm::vec3 d = b.max - b.min;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

bool contains(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

} // namespace

int AabbTree::Allocate() {
    if (free_ == NONE) {
        nodes_.emplace_back();
        return static_cast<int>(nodes_.size() - 1);
    }
    const int n = free_;
    free_ = At(n).parent;
    At(n) = Node{};
    return n;
}

void AabbTree::Free(int node) {
    At(node) = Node{};
    At(node).parent = free_;
    At(node).height = -1;
    free_ = node;
}

int AabbTree::Insert(const Aabb& bounds, std::uint32_t value) {
    const int leaf = Allocate();
    At(leaf).box = {bounds.min - margin_, bounds.max + margin_};
    At(leaf).value = value;
    InsertLeaf(leaf);
    ++leaves_;
    return leaf;
}

void AabbTree::Remove(int leaf) {
    RemoveLeaf(leaf);
    Free(leaf);
    --leaves_;
}

bool AabbTree::Update(int leaf, const Aabb& bounds) {
    if (contains(At(leaf).box, bounds)) return false;
    RemoveLeaf(leaf);
    At(leaf).box = {bounds.min - margin_, bounds.max + margin_};
    InsertLeaf(leaf);
    return true;
}

void AabbTree::Clear() {
    nodes_.clear();
    root_ = NONE;
    free_ = NONE;
    leaves_ = 0;
}

void AabbTree::InsertLeaf(int leaf) {
    if (root_ == NONE) {
        root_ = leaf;
        At(leaf).parent = NONE;
        return;
    }
    // The sibling that adds the least area to the tree: pairing with a node grows it and
    // every ancestor, so a subtree is searched only while that growth plus the new box's
    // own area could still beat the best pairing found (branch and bound).
    const Aabb box = At(leaf).box;
    const float ownArea = area(box);
    int index = root_;
    float bestCost = area(merged(At(root_).box, box));
    search_.clear();
    search_.push_back({root_, 0.0f});
    while (!search_.empty()) {
        const auto [i, inherited] = search_.back();
        search_.pop_back();
        const Node& n = At(i);
        const float direct = area(merged(n.box, box));
        const float cost = direct + inherited;
        if (cost < bestCost) {
            bestCost = cost;
            index = i;
        }
        if (n.IsLeaf()) continue;
        const float below = inherited + direct - area(n.box);
        if (ownArea + below < bestCost) {
            search_.push_back({n.left, below});
            search_.push_back({n.right, below});
        }
    }
    const int sibling = index;
    const int oldParent = At(sibling).parent;
    const int parent = Allocate();
    At(parent).parent = oldParent;
    At(parent).box = merged(box, At(sibling).box);
    At(parent).height = At(sibling).height + 1;
    At(parent).left = sibling;
    At(parent).right = leaf;
    At(sibling).parent = parent;
    At(leaf).parent = parent;
    if (oldParent == NONE) {
        root_ = parent;
    } else if (At(oldParent).left == sibling) {
        At(oldParent).left = parent;
    } else {
        At(oldParent).right = parent;
    }
    FixUpwards(At(leaf).parent);
}

void AabbTree::RemoveLeaf(int leaf) {
    if (leaf == root_) {
        root_ = NONE;
        return;
    }
    const int parent = At(leaf).parent;
    const int grand = At(parent).parent;
    const int sibling = At(parent).left == leaf ? At(parent).right : At(parent).left;
    if (grand == NONE) {
        root_ = sibling;
        At(sibling).parent = NONE;
        Free(parent);
        return;
    }
    if (At(grand).left == parent) {
        At(grand).left = sibling;
    } else {
        At(grand).right = sibling;
    }
    At(sibling).parent = grand;
    Free(parent);
    FixUpwards(grand);
}

void AabbTree::FixUpwards(int node) {
    while (node != NONE) {
        node = Balance(node);
        Node& n = At(node);
        n.height = 1 + std::max(At(n.left).height, At(n.right).height);
        n.box = merged(At(n.left).box, At(n.right).box);
        node = n.parent;
    }
}

// Lifts the taller child of an unbalanced node `a` into its place (one rotation), keeping the
// taller of that child's own children with it. Returns the node now at a's place.
int AabbTree::Balance(int a) {
    Node& A = At(a);
    if (A.IsLeaf() || A.height < 2) return a;
    const int b = A.left;
    const int c = A.right;
    const int balance = At(c).height - At(b).height;
    if (balance >= -1 && balance <= 1) return a;

    const bool liftRight = balance > 1;
    const int up = liftRight ? c : b; // the child that rises
    Node& U = At(up);
    const int f = U.left;
    const int g = U.right;
    const int keep = At(f).height > At(g).height ? f : g; // stays with `up`
    const int give = keep == f ? g : f;                   // moves under a

    // `up` takes a's place.
    U.parent = A.parent;
    if (U.parent == NONE) {
        root_ = up;
    } else if (At(U.parent).left == a) {
        At(U.parent).left = up;
    } else {
        At(U.parent).right = up;
    }
    U.left = a;
    U.right = keep;
    A.parent = up;
    if (liftRight) {
        A.right = give;
    } else {
        A.left = give;
    }
    At(give).parent = a;
    A.box = merged(At(A.left).box, At(A.right).box);
    A.height = 1 + std::max(At(A.left).height, At(A.right).height);
    U.box = merged(A.box, At(keep).box);
    U.height = 1 + std::max(A.height, At(keep).height);
    return up;
}

int AabbTree::ValidFrom(int node, std::size_t& leaves) const {
    const Node& n = At(node);
    if (n.IsLeaf()) {
        ++leaves;
        return n.right == NONE && n.height == 0 ? 0 : -1;
    }
    if (At(n.left).parent != node || At(n.right).parent != node) return -1;
    if (!contains(n.box, At(n.left).box) || !contains(n.box, At(n.right).box)) return -1;
    const int hl = ValidFrom(n.left, leaves);
    const int hr = ValidFrom(n.right, leaves);
    if (hl < 0 || hr < 0) return -1;
    const int h = 1 + std::max(hl, hr);
    return h == n.height ? h : -1;
}

bool AabbTree::Valid() const {
    if (root_ == NONE) return leaves_ == 0;
    if (At(root_).parent != NONE) return false;
    std::size_t leaves = 0;
    return ValidFrom(root_, leaves) >= 0 && leaves == leaves_;
}

} // namespace engine::physics
