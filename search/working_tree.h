#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kelvoran {

// A rooted binary tree that a heuristic search grows and rearranges: nodes
// 0..taxonCount-1 are taxa, internal nodes are numbered from taxonCount up
// as they are added. Not every taxon need be in the tree yet.
//
// reindex() (O(n)) prepares the queries after changes: the taxa below each
// node as a range of one leaf order, and for each two neighbours in that
// order their lowest common ancestor. The lowest common ancestor of any two
// taxa is the shallowest of those between them, found with a table of
// minima built on the first such query after a change (O(n log n)), so a
// search that asks none (no statements) pays nothing for it.
class WorkingTree {
public:
    explicit WorkingTree(int taxonCount);

    // The tree of two taxa alone.
    void reset(int first, int second);
    // Hangs subtree (which has no parent) and node below a new parent joint,
    // an internal node not in the tree, in node's place; subtree becomes
    // joint's first child when subtreeFirst.
    void attachAbove(int subtree, int node, int joint, bool subtreeFirst = false);
    struct Detached {
        int joint;    // subtree's former parent, now out of the tree
        int sibling;  // took joint's place
        bool subtreeWasFirst;
    };
    // Takes subtree (not the root) out with its parent.
    Detached detach(int subtree);
    // Roots the clade below top on the edge above u (a node of it below
    // top; the edges above top's two children are one edge, the present
    // rooting), top staying its root so the links above top hold.
    // Returns the node whose edge gives back the former rooting: reroot(top,
    // that) undoes it exactly. Needs reindex() before queries.
    int reroot(int top, int u);
    int unusedInternalNode() const { return nextInternal_; }
    void reserveInternalNode() { ++nextInternal_; }

    void reindex();

    // Replaces the tree with a whole one: parents[node] for nodes
    // 0..2*taxonCount-2, -1 for the root; reindexed.
    void assign(const std::vector<std::int32_t>& parents);

    int taxonCount() const { return taxonCount_; }
    int nodeCount() const { return nextInternal_; }  // ids in use (internal ones of detached parts included)
    int root() const { return root_; }
    int parent(int node) const { return parent_[static_cast<std::size_t>(node)]; }
    const std::array<std::int32_t, 2>& children(int node) const { return children_[static_cast<std::size_t>(node)]; }

    // Queries, valid until the next change.
    std::span<const std::int32_t> taxaBelow(int node) const {
        const auto v = static_cast<std::size_t>(node);
        return {leafOrder_.data() + rangeBegin_[v], leafOrder_.data() + rangeEnd_[v]};
    }
    bool isBelow(int taxon, int node) const {
        const auto position = leafPosition_[static_cast<std::size_t>(taxon)];
        const auto v = static_cast<std::size_t>(node);
        return position >= rangeBegin_[v] && position < rangeEnd_[v];
    }
    // The child of lca(x, y) whose clade holds x (x, y distinct taxa in the tree).
    int towardFirst(int x, int y) const {
        const int ancestor = lowestCommonAncestor(x, y);
        const int left = children_[static_cast<std::size_t>(ancestor)][0];
        return isBelow(x, left) ? left : children_[static_cast<std::size_t>(ancestor)][1];
    }
    int lowestCommonAncestor(int x, int y) const;
    // Both children of lca(x, y): first the one whose clade holds x.
    std::pair<int, int> towardBoth(int x, int y) const {
        const auto& slots = children_[static_cast<std::size_t>(lowestCommonAncestor(x, y))];
        return isBelow(x, slots[0]) ? std::pair<int, int>{slots[0], slots[1]} : std::pair<int, int>{slots[1], slots[0]};
    }

    // parents[node], -1 for the root: the input Tree::fromParents takes once
    // every taxon is in.
    std::vector<std::int32_t> parents() const { return parent_; }

private:
    int taxonCount_;
    int root_ = -1;
    int nextInternal_;
    std::vector<std::int32_t> parent_;
    std::vector<std::array<std::int32_t, 2>> children_;
    void buildAncestorTable() const;
    std::vector<std::int32_t> rerootPath_;  // reroot's buffer

    std::vector<std::int32_t> leafOrder_, leafPosition_, rangeBegin_, rangeEnd_, depth_;
    // between_[k]: lca of the taxa at leaf positions k and k + 1.
    std::vector<std::int32_t> between_;
    // shallowest_[level][k]: of between_[k .. k + 2^level), the shallowest node.
    mutable std::vector<std::vector<std::int32_t>> shallowest_;
    mutable bool ancestorTableBuilt_ = false;
};

}  // namespace kelvoran
