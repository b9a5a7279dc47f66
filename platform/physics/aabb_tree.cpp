#include "platform/physics/aabb_tree.h"

#include "platform/log/log.h"

#include <algorithm>
#include <cmath>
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

bool finite(const Aabb& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(b.min[axis]) || !std::isfinite(b.max[axis])) return false;
    return true;
}

// A box's centre without overflow: the sum of two large bounds would round to infinity.
float centreOf(const Aabb& b, int axis) { return b.min[axis] * 0.5f + b.max[axis] * 0.5f; }

// Which of `bins` bins along [lo, hi] a centre falls in. Defined for every input: a float
// outside an int's range (NaN, infinity, a span that overflowed) is undefined to convert, so
// the fraction is clamped before it is.
int binIndex(float centre, float lo, float hi, int bins) {
    const float t = (centre - lo) / (hi - lo) * static_cast<float>(bins);
    if (!(t > 0.0f)) return 0; // NaN too
    if (!(t < static_cast<float>(bins - 1))) return bins - 1;
    return static_cast<int>(t);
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
#ifndef NDEBUG
    SNAPFIT_ASSERT(finite(bounds), "a tree leaf's bounds must be finite");
#endif
    const int leaf = Allocate();
    At(leaf).box = {bounds.min - margin_, bounds.max + margin_};
    At(leaf).value = value;
    InsertLeaf(leaf);
    ++leaves_;
    ++insertsSinceRebuild_;
    return leaf;
}

void AabbTree::Remove(int leaf) {
    CheckedLeaf(leaf);
    RemoveLeaf(leaf);
    Free(leaf);
    --leaves_;
}

bool AabbTree::Update(int leaf, const Aabb& bounds) {
#ifndef NDEBUG
    SNAPFIT_ASSERT(finite(bounds), "a tree leaf's bounds must be finite");
#endif
    if (contains(LeafAt(leaf).box, bounds)) return false;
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
    root_ = BuildRange(0, rebuild_.size());
    At(root_).parent = NONE;
#ifdef SNAPFIT_VALIDATE_TREES
    Validate();
#endif
}

int AabbTree::BuildRange(std::size_t begin, std::size_t end) {
    if (end - begin == 1) return rebuild_[begin];
    // Binned by box centre along each axis: the split between bins with the least summed
    // area times leaf count on either side.
    constexpr int BINS = 12;
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (std::size_t k = begin; k < end; ++k) {
        const Aabb& b = At(rebuild_[k]).box;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], centreOf(b, axis));
            hi[axis] = std::max(hi[axis], centreOf(b, axis));
        }
    }
    auto binOf = [&](int axis, const Aabb& b) {
        return binIndex(centreOf(b, axis), lo[axis], hi[axis], BINS);
    };
    int bestAxis = -1;
    int bestSplit = 0;
    float bestCost = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = hi[axis] - lo[axis];
        if (!(extent > 0.0f)) continue;
        Aabb boxes[BINS];
        int counts[BINS] = {};
        for (std::size_t k = begin; k < end; ++k) {
            const Aabb& b = At(rebuild_[k]).box;
            const int bin = binOf(axis, b);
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
            rightCost[bin] = count == 0 ? 0.0f : area(acc) * static_cast<float>(count);
        }
        acc = Aabb{};
        count = 0;
        for (int split = 1; split < BINS; ++split) {
            if (counts[split - 1] > 0) acc = count == 0 ? boxes[split - 1] : merged(acc, boxes[split - 1]);
            count += counts[split - 1];
            if (count == 0 || count == static_cast<int>(end - begin)) continue;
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
        const auto at = std::partition(rebuild_.begin() + static_cast<std::ptrdiff_t>(begin),
                                       rebuild_.begin() + static_cast<std::ptrdiff_t>(end),
                                       [&](int leaf) { return binOf(bestAxis, At(leaf).box) < bestSplit; });
        middle = static_cast<std::size_t>(at - rebuild_.begin());
    }
    // Every centre in one place: halves in index order.
    const int left = BuildRange(begin, middle);
    const int right = BuildRange(middle, end);
    const int node = Allocate();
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

void AabbTree::CheckLeaf(int leaf) const {
    SNAPFIT_ASSERT(leaf >= 0 && static_cast<std::size_t>(leaf) < nodes_.size() && At(leaf).IsLeaf() &&
                       At(leaf).height == 0,
                   "not a leaf of this tree");
}

std::string AabbTree::Fault() const {
    const std::size_t size = nodes_.size();
    auto inRange = [size](int i) { return i >= 0 && static_cast<std::size_t>(i) < size; };
    auto name = [](int i) { return "node " + std::to_string(i); };
    // Free nodes first: they must not be reached from the root, and the counts add up.
    constexpr char FREE = 1, IN_TREE = 2;
    std::vector<char> seen(size, 0);
    std::size_t freeCount = 0;
    for (int i = free_; i != NONE; i = At(i).parent) {
        if (!inRange(i)) return "the free list leads out of the node store";
        if (seen[static_cast<std::size_t>(i)] != 0)
            return "the free list comes round to " + name(i) + " again";
        seen[static_cast<std::size_t>(i)] = FREE;
        if (At(i).height != -1) return name(i) + " is free but not marked so";
        ++freeCount;
    }
    if (root_ == NONE) {
        if (leaves_ != 0) return "an empty tree counts " + std::to_string(leaves_) + " leaves";
        if (freeCount != size) return "an empty tree holds nodes that are not free";
        return {};
    }
    if (!inRange(root_)) return "the root is outside the node store";
    if (At(root_).parent != NONE) return "the root has a parent";
    // Iterative, so a damaged tree cannot recurse without end; each node is met once.
    std::size_t leaves = 0, inner = 0;
    std::vector<int> order;
    std::vector<int> stack{root_};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        char& mark = seen[static_cast<std::size_t>(i)];
        if (mark == FREE) return name(i) + " is in the tree and on the free list";
        if (mark == IN_TREE) return name(i) + " is reached twice";
        mark = IN_TREE;
        order.push_back(i);
        const Node& n = At(i);
        if (!finite(n.box)) return name(i) + " has a box that is not finite";
        if (n.IsLeaf()) {
            if (n.right != NONE || n.height != 0)
                return "leaf " + std::to_string(i) + " has a child or a height";
            ++leaves;
            continue;
        }
        ++inner;
        for (const int child : {n.left, n.right}) {
            if (!inRange(child)) return name(i) + " has a child outside the node store";
            if (!finite(At(child).box)) return name(child) + " has a box that is not finite";
            if (At(child).parent != i)
                return name(child) + " names " + name(At(child).parent) + " as its parent, not " + name(i);
            if (!contains(n.box, At(child).box))
                return name(i) + "'s box does not contain its child " + name(child);
            stack.push_back(child);
        }
    }
    // Heights from the leaves up: children come after their parent in `order`.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Node& n = At(*it);
        if (n.IsLeaf()) continue;
        if (n.height != 1 + std::max(At(n.left).height, At(n.right).height))
            return name(*it) + " has the wrong height";
    }
    if (leaves != leaves_)
        return "the tree counts " + std::to_string(leaves_) + " leaves but holds " + std::to_string(leaves);
    if (inner + 1 != leaves)
        return "the tree has " + std::to_string(inner) + " inner nodes for " + std::to_string(leaves) +
               " leaves";
    if (leaves + inner + freeCount != size)
        return std::to_string(size - leaves - inner - freeCount) + " nodes are neither in the tree nor free";
    return {};
}

void AabbTree::Validate() const {
    const std::string fault = Fault();
    SNAPFIT_ASSERT(fault.empty(), ("the bounding-volume tree is damaged: " + fault).c_str());
}

} // namespace engine::physics
