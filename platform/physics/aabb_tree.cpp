/*
 * Keeps boxes in a binary tree stored in one array, where nodes refer to each other by index and
 * freed slots are chained for reuse. Insert, Remove and Update change the leaves through
 * InsertLeaf and RemoveLeaf, which relink the nodes around the leaf and then walk up through
 * FixUpwards to restore boxes, heights and balance. Rebuild keeps the leaves and remakes the inner
 * nodes with BuildRange. Changes mark the packed copy stale, and PackedNodes lays it out again
 * when next asked. Every inner node has exactly two children, which removal, rotation and packing
 * rely on.
 */
#include "platform/physics/aabb_tree.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine::physics {
namespace {

Aabb merged(const Aabb& a, const Aabb& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// Half the surface area: the insertion cost, proportional to the chance that
// a random query reaches the box.
float area(const Aabb& b) {
    // Sides of 2, 3 and 4 give 6 + 12 + 8 = 26, half of the full 52.
    const glm::vec3 d = b.max - b.min;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

// Touching faces count as inside, which ValidFrom needs because a parent's faces coincide with
// those of its children.
bool contains(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

} // namespace

// Growing nodes_ may move every node, so a reference from At must not be held across this call;
// indices stay good.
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
    // The reset wipes the links, so callers read what they need from the node first.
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
    ++insertsSinceRebuild_;
    return leaf;
}

void AabbTree::Remove(int leaf) {
    RemoveLeaf(leaf);
    Free(leaf);
    --leaves_;
}

bool AabbTree::Update(int leaf, const Aabb& bounds) {
    // With margin 0.1, a box spanning 0 to 1 on an axis is stored as -0.1 to 1.1: moving it to
    // 0.05 to 1.05 changes nothing, while 0.2 to 1.2 re-inserts it as 0.1 to 1.3. Bounds that
    // shrink in place also keep the old, larger box.
    if (contains(At(leaf).box, bounds)) return false;
    RemoveLeaf(leaf);
    At(leaf).box = {bounds.min - margin_, bounds.max + margin_};
    InsertLeaf(leaf);
    return true;
}

void AabbTree::Clear() {
    packedStale_ = true;
    insertsSinceRebuild_ = 0;
    // Ids given out earlier end here; later inserts number from 0 again.
    nodes_.clear();
    root_ = NONE;
    free_ = NONE;
    leaves_ = 0;
}

void AabbTree::InsertLeaf(int leaf) {
    packedStale_ = true;
    if (root_ == NONE) {
        root_ = leaf;
        At(leaf).parent = NONE;
        return;
    }
    // The sibling that adds the least area to the tree: pairing with a node grows it and
    // every ancestor, so a subtree is searched only while that growth plus the new box's
    // own area could still beat the best pairing found (branch and bound).
    const Aabb box = At(leaf).box;
    // No pairing can cost less than this, since a merged box is never smaller than the new one.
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
        // What the ancestors grow by if the leaf goes somewhere under n. With n's area 10, merged
        // area 14 and 1 inherited, pairing with n costs 15 and `below` is 5; an own area of 3 then
        // makes 8 the least cost underneath, so the children are searched only if the best so far
        // is above 8.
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
    // Balance reads this height before FixUpwards recomputes it; the leaf's height of 0 never
    // exceeds the sibling's.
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

// The leaf's own slot stays allocated: Remove frees it afterwards, while Update puts it back under
// the same id.
void AabbTree::RemoveLeaf(int leaf) {
    packedStale_ = true;
    if (leaf == root_) {
        root_ = NONE;
        return;
    }
    const int parent = At(leaf).parent;
    const int grand = At(parent).parent;
    // An inner node cannot keep a single child, so the sibling takes the parent's place and the
    // parent is freed.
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
        // A rotation may put another node in this place; the walk goes on from that one, whose
        // parent is the next node up.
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
    // The rising child is at least two levels taller than its sibling, so it is no leaf and both f
    // and g exist.
    const int f = U.left;
    const int g = U.right;
    // Say b has height 0 and c height 2, with children of heights 1 and 0: c keeps the taller, a
    // drops to height 1, and the whole subtree goes from height 3 to 2.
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
    // Refit a first, because the risen node's box and height are taken from it.
    A.box = merged(At(A.left).box, At(A.right).box);
    A.height = 1 + std::max(At(A.left).height, At(A.right).height);
    U.box = merged(A.box, At(keep).box);
    U.height = 1 + std::max(A.height, At(keep).height);
    return up;
}

void AabbTree::Rebuild() {
    insertsSinceRebuild_ = 0;
    if (root_ == NONE || At(root_).IsLeaf()) return;
    packedStale_ = true;
    // Gather the leaves and free every inner node.
    rebuild_.clear();
    stack_.clear();
    stack_.push_back(root_);
    while (!stack_.empty()) {
        const int i = stack_.back();
        stack_.pop_back();
        if (At(i).IsLeaf()) {
            rebuild_.push_back(i);
            continue;
        }
        stack_.push_back(At(i).left);
        stack_.push_back(At(i).right);
        Free(i);
    }
    // In id order, so the same leaves give the same tree whatever the tree was before.
    std::sort(rebuild_.begin(), rebuild_.end());
    // A tree of n leaves has n - 1 inner nodes, so the slots just freed are enough and nodes_ does
    // not grow.
    root_ = BuildRange(0, rebuild_.size());
    At(root_).parent = NONE;
}

int AabbTree::BuildRange(std::size_t begin, std::size_t end) {
    if (end - begin == 1) return rebuild_[begin];
    // Binned by box centre along each axis: the split between bins with the least summed
    // area times leaf count on either side.
    constexpr int BINS = 12;
    // Bounds of the box centres, not of the boxes, so that the outermost centres fall in the first
    // and last bins.
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (std::size_t k = begin; k < end; ++k) {
        const Aabb& b = At(rebuild_[k]).box;
        const glm::vec3 c = (b.min + b.max) * 0.5f;
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    auto binOf = [&](int axis, const Aabb& b) {
        const float c = (b.min[axis] + b.max[axis]) * 0.5f;
        // With centres from 0 to 6, a centre at 3 lands in bin 6; the one at 6 computes 12 and is
        // clamped to 11.
        return std::min(BINS - 1, static_cast<int>((c - lo[axis]) / (hi[axis] - lo[axis]) * BINS));
    };
    int bestAxis = -1;
    int bestSplit = 0;
    float bestCost = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = hi[axis] - lo[axis];
        // All centres agree on this axis, so it cannot separate the leaves and binOf would divide
        // by zero.
        if (!(extent > 0.0f)) continue;
        Aabb boxes[BINS];
        int counts[BINS] = {};
        for (std::size_t k = begin; k < end; ++k) {
            const Aabb& b = At(rebuild_[k]).box;
            const int bin = binOf(axis, b);
            // The first box replaces the bin's initial value instead of merging with it, which
            // would stretch the bin.
            boxes[bin] = counts[bin] == 0 ? b : merged(boxes[bin], b);
            ++counts[bin];
        }
        // Area times count of everything right of each split, then sweep from the left.
        float rightCost[BINS] = {};
        Aabb acc{};
        int count = 0;
        for (int bin = BINS - 1; bin > 0; --bin) {
            if (counts[bin] > 0) acc = count == 0 ? boxes[bin] : merged(acc, boxes[bin]);
            count += counts[bin];
            // Covers this bin and all after it, so split 4 means bins 0 to 3 on the left and 4 to
            // 11 on the right.
            rightCost[bin] = count == 0 ? 0.0f : area(acc) * static_cast<float>(count);
        }
        acc = Aabb{};
        count = 0;
        for (int split = 1; split < BINS; ++split) {
            if (counts[split - 1] > 0) acc = count == 0 ? boxes[split - 1] : merged(acc, boxes[split - 1]);
            count += counts[split - 1];
            // A split with nothing on one side is passed over; both halves must hold a leaf or the
            // recursion would not end.
            if (count == 0 || count == static_cast<int>(end - begin)) continue;
            // Three leaves in an area of 2 against five in an area of 4 cost 6 + 20 = 26.
            const float cost = area(acc) * static_cast<float>(count) + rightCost[split];
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                bestSplit = split;
            }
        }
    }
    std::size_t middle = begin + (end - begin) / 2;
    if (bestAxis >= 0) {
        // Uses the same binOf and bounds as the counting above, so the halves get exactly the
        // leaves that were costed and neither is empty.
        const auto at = std::partition(rebuild_.begin() + static_cast<std::ptrdiff_t>(begin),
                                       rebuild_.begin() + static_cast<std::ptrdiff_t>(end),
                                       [&](int leaf) { return binOf(bestAxis, At(leaf).box) < bestSplit; });
        middle = static_cast<std::size_t>(at - rebuild_.begin());
    }
    // Every centre in one place: halves in index order.
    const int left = BuildRange(begin, middle);
    const int right = BuildRange(middle, end);
    const int node = Allocate();
    // Taken only after both subtrees are built and this node allocated, since either could move
    // nodes_.
    Node& n = At(node);
    n.left = left;
    n.right = right;
    n.box = merged(At(left).box, At(right).box);
    n.height = 1 + std::max(At(left).height, At(right).height);
    At(left).parent = node;
    At(right).parent = node;
    return node;
}

// Although const, this refills mutable buffers on the first call after a change; the returned
// reference shows the new layout after later calls too.
const std::vector<AabbTree::Packed>& AabbTree::PackedNodes() const {
    if (!packedStale_) return packed_;
    packedStale_ = false;
    packed_.clear();
    // QueryNearest deals with an empty tree or a lone leaf itself, so neither needs a packed node.
    if (root_ == NONE || At(root_).IsLeaf()) return packed_;
    // Far beyond any query: every slab test misses it.
    const float far = std::numeric_limits<float>::max();
    const Aabb nowhere{glm::vec3(far), glm::vec3(far)};
    // Depth first, each node's place taken before its children are laid out.
    packPending_.clear();
    packPending_.push_back({root_, -1, 0});
    while (!packPending_.empty()) {
        const PackPending job = packPending_.back();
        packPending_.pop_back();
        const int place = static_cast<int>(packed_.size());
        // The parent was packed before this place was known, so its slot is filled in now, by
        // index because packed_ may have moved.
        if (job.parentPlace >= 0) packed_[static_cast<std::size_t>(job.parentPlace)].child[job.slot] = place;
        // The node's children, each inner one opened into its own children while there is
        // room, the largest first.
        int kids[PACKED_WIDTH] = {At(job.node).left, At(job.node).right};
        int count = 2;
        while (count < PACKED_WIDTH) {
            int widest = -1;
            // For two inner children of areas 5 and 8, the second is opened first, giving three;
            // then the largest inner one of those three is opened, giving four. Fewer remain when
            // only leaves are left to open.
            for (int k = 0; k < count; ++k)
                if (!At(kids[k]).IsLeaf() &&
                    (widest < 0 || area(At(kids[k]).box) > area(At(kids[widest]).box)))
                    widest = k;
            if (widest < 0) break;
            const Node& open = At(kids[widest]);
            kids[widest] = open.left;
            kids[count++] = open.right;
        }
        Packed p;
        for (int k = 0; k < PACKED_WIDTH; ++k) {
            const Aabb& box = k < count ? At(kids[k]).box : nowhere;
            for (int axis = 0; axis < 3; ++axis) {
                p.boxes.lo[axis][k] = box.min[axis];
                p.boxes.hi[axis][k] = box.max[axis];
            }
            // A placeholder until an inner child is packed. In an unused slot it stays, and would
            // read as a leaf of value 0, so the box alone keeps a walk from visiting it.
            p.child[k] = ~0;
        }
        packed_.push_back(p);
        // Stacked last to first, so the first child's subtree follows its parent.
        for (int k = count - 1; k >= 0; --k) {
            const Node& c = At(kids[k]);
            if (c.IsLeaf()) {
                // A value of 5 is stored as -6, and the walk turns it back with ~. The sign is
                // what tells leaves from places, so values must stay below 2^31.
                packed_[static_cast<std::size_t>(place)].child[k] = ~static_cast<int>(c.value);
            } else {
                packPending_.push_back({kids[k], place, k});
            }
        }
    }
    return packed_;
}

// Returns the subtree's height as recounted from its leaves, or -1 once something disagrees, and
// adds the leaves met to `leaves`.
int AabbTree::ValidFrom(int node, std::size_t& leaves) const {
    const Node& n = At(node);
    if (n.IsLeaf()) {
        ++leaves;
        return n.right == NONE && n.height == 0 ? 0 : -1;
    }
    if (At(n.left).parent != node || At(n.right).parent != node) return -1;
    // Exact comparison works because merging copies coordinates from the children without
    // rounding.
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
    // Comparing the counts also catches leaves that can no longer be reached from the root.
    return ValidFrom(root_, leaves) >= 0 && leaves == leaves_;
}

} // namespace engine::physics
