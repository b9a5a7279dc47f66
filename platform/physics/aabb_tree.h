#pragma once

// A dynamic bounding-volume tree: leaves hold boxes grown by a margin ("fat"
// boxes) with a value each, inner nodes the union of their children. A leaf
// whose shape moves but stays inside its fat box keeps its place; one that
// leaves it is re-inserted. Insertion picks the sibling that adds the least
// surface area to the tree, and rotations keep it balanced, so a walk that
// prunes by box visits few nodes for a small query. Rebuild() makes a tighter
// tree from all the leaves at once; closest-hit walks read a packed copy of
// the inner nodes, made again after the tree changes.
//
// Bounds must be finite (debug builds assert it; the physics world keeps other shapes out).
// Built with SNAPFIT_VALIDATE_TREES (the debug preset), the tree checks itself after each
// Rebuild and stops at the first fault it finds.

#include "platform/physics/shape.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine::physics {

class AabbTree {
public:
    static constexpr int NONE = -1;

    // `margin` is added on every side of an inserted box.
    explicit AabbTree(float margin = 0.1f) : margin_(margin) {}

    // Adds a leaf for `bounds`; returns its id (stable until it is removed).
    int Insert(const Aabb& bounds, std::uint32_t value);
    /// `leaf` must be a leaf of this tree (debug builds assert it, as the accessors do).
    void Remove(int leaf);
    // Moves a leaf to new bounds; returns true when they left its fat box and
    // the leaf was re-inserted.
    bool Update(int leaf, const Aabb& bounds);
    void Clear();
    /// Builds the inner nodes again from the leaves, top down, splitting where the children's
    /// areas cost least. Insertion one leaf at a time makes a looser tree, which queries pay
    /// for; leaves keep their ids.
    void Rebuild();
    /// Leaves added by Insert since the tree was made or rebuilt (not those Update moves).
    std::size_t InsertsSinceRebuild() const { return insertsSinceRebuild_; }

    std::uint32_t Value(int leaf) const { return LeafAt(leaf).value; }
    void SetValue(int leaf, std::uint32_t value) {
        LeafAt(leaf).value = value;
        packedStale_ = true;
    }
    const Aabb& FatBounds(int leaf) const { return LeafAt(leaf).box; }
    std::size_t LeafCount() const { return leaves_; }
    // Levels from the root to the deepest leaf (0 for an empty tree, 1 for one leaf).
    int Height() const { return root_ == NONE ? 0 : nodes_[static_cast<std::size_t>(root_)].height + 1; }

    // Calls visit(value) for every leaf whose box, and every ancestor's box,
    // passes test(box). Not re-entrant: visit must not query this tree.
    template <class Test, class Visit>
    void Query(Test&& test, Visit&& visit) const {
        if (root_ == NONE || !test(At(root_).box)) return;
        if (At(root_).IsLeaf()) {
            visit(At(root_).value);
            return;
        }
        // Children are tested before they are stacked: most fail, and a leaf that passes is
        // visited at once.
        stack_.clear();
        stack_.push_back(root_);
        while (!stack_.empty()) {
            const Node& n = At(stack_.back());
            stack_.pop_back();
            for (const int child : {n.left, n.right}) {
                const Node& c = At(child);
                if (!test(c.box)) continue;
                if (c.IsLeaf()) {
                    visit(c.value);
                } else {
                    stack_.push_back(child);
                }
            }
        }
    }

    /// Four boxes side by side, each coordinate's four values together (lo[axis][box]), so a
    /// test can work on all four at once.
    struct Boxes4 {
        float lo[3][4];
        float hi[3][4];
    };

    // Calls visit(value) for leaves in about the order a query meets them, for
    // a closest-hit search: enter(box) says where along the query it reaches
    // the box (never negative; +infinity for not at all), and a subtree is skipped once that
    // lies beyond cutoff(), which visit may lower. The nearer child of each
    // node is searched first, so an early hit prunes the rest. Not
    // re-entrant.
    // enter4(boxes, out) does the same for four boxes at once (out[k] for boxes k).
    template <class Enter, class Enter4, class Cutoff, class Visit>
    void QueryNearest(Enter&& enter, Enter4&& enter4, Cutoff&& cutoff, Visit&& visit) const {
        if (root_ == NONE) return;
        const float rootEnter = enter(At(root_).box);
        if (!(rootEnter <= cutoff())) return;
        if (At(root_).IsLeaf()) {
            visit(At(root_).value);
            return;
        }
        const std::vector<Packed>& packed = PackedNodes();
        // The walk goes on into the nearest child at once and stacks the others, nearest on
        // top, so most steps keep their node in registers; each step stacks at most three, and
        // a packed node spans at least one level. Children are written whether they count or
        // not and the top moves by the outcome: the outcomes are close to random, and a jump
        // on each would be mispredicted about half the time.
        ordered_.resize(3 * static_cast<std::size_t>(Height()) + 2);
        Entry* const stack = ordered_.data();
        std::size_t top = 0;
        Entry e{0, rootEnter};
        auto order = [](Entry& a, Entry& b) {
            const bool swap = b.enter < a.enter;
            const Entry lo = swap ? b : a;
            const Entry hi = swap ? a : b;
            a = lo;
            b = hi;
        };
        for (;;) {
            if (e.node < 0) {
                visit(static_cast<std::uint32_t>(~e.node));
            } else {
                const Packed& p = packed[static_cast<std::size_t>(e.node)];
                float at[PACKED_WIDTH];
                enter4(p.boxes, at);
                Entry c[PACKED_WIDTH];
                for (int k = 0; k < PACKED_WIDTH; ++k) c[k] = {p.child[k], at[k]};
                // Sorted by where the query enters them (a network of five compares).
                order(c[0], c[1]);
                order(c[2], c[3]);
                order(c[0], c[2]);
                order(c[1], c[3]);
                order(c[1], c[2]);
                const float limit = cutoff();
                for (int k = PACKED_WIDTH - 1; k > 0; --k) {
                    stack[top] = c[k];
                    top += static_cast<std::size_t>(c[k].enter <= limit);
                }
                if (c[0].enter <= limit) {
                    e = c[0];
                    continue;
                }
            }
            // The cutoff may have come down since these entries were stacked.
            for (;;) {
                if (top == 0) return;
                e = stack[--top];
                if (e.enter <= cutoff()) break;
            }
        }
    }

    // Calls visit(a, b) once for every pair of leaves whose boxes pass
    // test(boxA, boxB) (which must be symmetric), walking the tree against
    // itself: cheaper than a query per leaf when most leaves need one. Not
    // re-entrant.
    template <class Test, class Visit>
    void QueryPairs(Test&& test, Visit&& visit) const {
        if (root_ == NONE) return;
        pairs_.clear();
        pairs_.push_back({root_, NONE});
        while (!pairs_.empty()) {
            const auto [a, b] = pairs_.back();
            pairs_.pop_back();
            const Node& A = At(a);
            if (b == NONE) {
                // Pairs within a's subtree.
                if (A.IsLeaf()) continue;
                pairs_.push_back({A.left, NONE});
                pairs_.push_back({A.right, NONE});
                pairs_.push_back({A.left, A.right});
                continue;
            }
            const Node& B = At(b);
            if (!test(A.box, B.box)) continue;
            if (A.IsLeaf() && B.IsLeaf()) {
                visit(A.value, B.value);
            } else if (B.IsLeaf() || (!A.IsLeaf() && A.height >= B.height)) {
                pairs_.push_back({A.left, b});
                pairs_.push_back({A.right, b});
            } else {
                pairs_.push_back({a, B.left});
                pairs_.push_back({a, B.right});
            }
        }
    }

    /// The first fault in the tree's structure, or empty when it is sound: every child's
    /// parent link, each leaf's height and links, each inner box containing its children's
    /// (so a fat box holds what lies under it), finite boxes, heights, no node reached twice,
    /// and the counts (leaves, inner nodes, free nodes against the node store).
    std::string Fault() const;
    bool Valid() const { return Fault().empty(); }
    /// Asserts that the tree is sound, naming the fault (after each Rebuild with
    /// SNAPFIT_VALIDATE_TREES).
    void Validate() const;

private:
    friend struct AabbTreeAccess; // lets tests damage a tree on purpose, to see Validate catch it

    struct Node {
        Aabb box;
        int parent = NONE;
        int left = NONE;
        int right = NONE;
        int height = 0; // 0 for a leaf
        std::uint32_t value = 0;
        bool IsLeaf() const { return left == NONE; }
    };

    int Allocate();
    void Free(int node);
    void InsertLeaf(int leaf);
    void RemoveLeaf(int leaf);
    // Refits and rebalances from `node` up to the root.
    void FixUpwards(int node);
    int Balance(int node);
    Node& At(int i) { return nodes_[static_cast<std::size_t>(i)]; }
    const Node& At(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
    /// A leaf by id, asserted to be one in debug builds.
    Node& LeafAt(int leaf) { return At(CheckedLeaf(leaf)); }
    const Node& LeafAt(int leaf) const { return At(CheckedLeaf(leaf)); }
    int CheckedLeaf(int leaf) const {
#ifndef NDEBUG
        CheckLeaf(leaf);
#endif
        return leaf;
    }
    void CheckLeaf(int leaf) const;
    // Builds a subtree over leaves [begin, end) of rebuild_ (reordering them); returns its root.
    int BuildRange(std::size_t begin, std::size_t end);

    std::vector<Node> nodes_;
    int root_ = NONE;
    int free_ = NONE; // free nodes, linked through `parent`
    std::size_t leaves_ = 0;
    std::size_t insertsSinceRebuild_ = 0;
    float margin_;
    std::vector<int> rebuild_;
    mutable std::vector<int> stack_;

    // The inner nodes again, laid out for QueryNearest: each holds its children's boxes, so a
    // step of the walk reads one place, and the nodes follow each other depth first. A child
    // is a packed node's place, or ~value for a leaf. Made again after the tree changes.
    // Up to four children a node: a node and its children's children where they are inner
    // nodes, so a walk takes half the steps. An unused place holds a box no query reaches.
    static constexpr int PACKED_WIDTH = 4;
    struct Packed {
        Boxes4 boxes;
        int child[PACKED_WIDTH];
    };
    const std::vector<Packed>& PackedNodes() const;
    mutable std::vector<Packed> packed_;
    mutable bool packedStale_ = true;
    struct PackPending {
        int node;
        int parentPlace; // -1 for the root
        int slot;
    };
    mutable std::vector<PackPending> packPending_;
    struct Entry {
        int node; // a packed node's place, or ~value for a leaf
        float enter;
    };
    mutable std::vector<Entry> ordered_;
    struct Candidate {
        int node;
        float inherited; // area its ancestors grow by when it is paired
    };
    std::vector<Candidate> search_;
    mutable std::vector<std::pair<int, int>> pairs_;
};

} // namespace engine::physics
