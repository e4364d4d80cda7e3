#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvoran {

// A rooted tree over taxa 0..taxonCount-1, immutable once built. Nodes
// 0..taxonCount-1 are the taxa; the internal nodes follow. Every internal node
// has at least two children (search results are binary; a consensus may have
// more), and children are ordered by the smallest taxon below them.
//
// Built with an index of the lowest common ancestors (an Euler tour with a
// sparse table of depths), so holds() answers in constant time.
class Tree {
public:
    Tree() = default;  // the tree of no taxa

    // parents[node] for every node, -1 for the root alone. Empty when the
    // array does not describe such a tree (a cycle, two roots, a taxon with
    // children, an internal node with fewer than two).
    static std::optional<Tree> fromParents(int taxonCount, std::vector<std::int32_t> parents);

    // The tree whose clusters are the given sets of taxa (in any order, with
    // or without the single taxa, the whole set and repeats). Empty when two
    // clusters overlap without one holding the other, or a taxon is out of range.
    static std::optional<Tree> fromClusters(int taxonCount, std::vector<std::vector<std::int32_t>> clusters);

    // Every taxon a child of the root.
    static Tree star(int taxonCount);

    int taxonCount() const { return taxonCount_; }
    int nodeCount() const { return static_cast<int>(parents_.size()); }
    int root() const { return root_; }  // -1 without taxa
    int parent(int node) const { return parents_[static_cast<std::size_t>(node)]; }
    std::span<const std::int32_t> children(int node) const;
    bool isBinary() const { return nodeCount() == (taxonCount_ == 0 ? 0 : 2 * taxonCount_ - 1); }

    // The taxa below each internal node except the root, each list ascending
    // and the lists in lexicographic order: equal for two trees exactly when
    // they have the same clusters.
    std::vector<std::vector<std::int32_t>> clusters() const;

    // Whether some cluster holds taxa i and j but not k (i, j, k distinct,
    // in range): k is not below the lowest common ancestor of i and j.
    bool holds(int i, int j, int k) const { return ancestorDepth(i, j) > ancestorDepth(i, k); }

private:
    int ancestorDepth(int a, int b) const;  // depth of the lowest common ancestor of two taxa
    void buildIndex();

    int taxonCount_ = 0;
    int root_ = -1;
    std::vector<std::int32_t> parents_;
    std::vector<std::int32_t> childStart_;  // children of node v: childList_[childStart_[v] .. childStart_[v+1])
    std::vector<std::int32_t> childList_;
    std::vector<std::int32_t> firstVisit_;            // per taxon: position in the Euler tour
    std::vector<std::vector<std::int32_t>> minDepth_;  // minDepth_[level][i]: least depth in tour[i .. i+2^level)
};

}  // namespace kelvoran
