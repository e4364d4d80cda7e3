#pragma once

// Shared by the search tests: running a search that must not fail, and trees
// as sets of taxon masks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

#include "search/search.h"
#include "search/working_tree.h"

namespace kelvoran::test_support {

inline SearchResult searchOrFail(int taxa, const std::vector<WeightedStatement>& statements, const SearchSettings& settings) {
    auto outcome = findBestTrees(taxa, statements, settings);
    if (auto* error = std::get_if<SearchError>(&outcome)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<SearchResult>(std::move(outcome));
}

// Whether the tree holds (i,j|k); i, j, k distinct taxa of the tree.
inline bool treeHolds(const Tree& tree, int i, int j, int k) { return tree.holds(i, j, k); }

// Weight of the statements the tree holds, counted one by one.
inline double scoreTree(const Tree& tree, const std::vector<WeightedStatement>& statements) {
    double held = 0;
    for (const auto& s : statements)
        if (tree.holds(s.pairA, s.pairB, s.third)) held += s.weight;
    return held;
}

// Each cluster as a bit mask: trees of at most 32 taxa.
inline std::vector<std::uint32_t> clusterMasks(const Tree& tree) {
    if (tree.taxonCount() > 32) throw std::logic_error("clusterMasks holds at most 32 taxa");
    std::vector<std::uint32_t> masks;
    for (const auto& cluster : tree.clusters()) {
        std::uint32_t mask = 0;
        for (auto t : cluster) mask |= std::uint32_t{1} << t;
        masks.push_back(mask);
    }
    std::sort(masks.begin(), masks.end());
    return masks;
}

// The statements summed into a sealed table.
inline TripleTable tableOf(int taxa, const std::vector<WeightedStatement>& statements) {
    TripleTable table(taxa);
    for (const auto& s : statements) table.add(s.pairA, s.pairB, s.third, s.weight);
    table.seal();
    return table;
}

// The clusters of a tree of any size, each sorted, in sorted order.
inline std::vector<std::vector<std::int32_t>> sortedClusters(const Tree& tree) {
    auto clusters = tree.clusters();
    for (auto& cluster : clusters) std::sort(cluster.begin(), cluster.end());
    std::sort(clusters.begin(), clusters.end());
    return clusters;
}

inline SearchSettings settingsFor(SearchMethod method) {
    SearchSettings settings;
    settings.method = method;
    return settings;
}

// The nodes of a working tree below top (top included), parents before
// children, level by level.
inline std::vector<int> nodesBelow(const WorkingTree& tree, int top) {
    std::vector<int> nodes{top};
    for (std::size_t next = 0; next < nodes.size(); ++next)
        if (nodes[next] >= tree.taxonCount())
            for (const int child : tree.children(nodes[next])) nodes.push_back(child);
    return nodes;
}

// The nodes of a working tree reached from its root.
inline std::vector<int> nodesOf(const WorkingTree& tree) { return nodesBelow(tree, tree.root()); }

// The nodes on whose edge the clade below node may be rooted anew: all of
// the clade's but node and its children (the edges above those are the
// present rooting), in the order of nodesBelow.
inline std::vector<int> rootingsOf(const WorkingTree& tree, int node) {
    std::vector<int> rootings;
    for (const int u : nodesBelow(tree, node))
        if (u != node && tree.parent(u) != node) rootings.push_back(u);
    return rootings;
}

}  // namespace kelvoran::test_support
