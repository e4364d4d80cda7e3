#pragma once

// Every rooted binary tree on a few taxa, each as its clusters (taxon masks),
// for checking a search against the plain enumeration.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "search/weighted_statement.h"

namespace kelvoran::test_support {

// Inner clusters of one tree, the whole set among them.
using ClusterMasks = std::vector<std::uint32_t>;

// Calls visit for each of the (2n-3)!! rooted binary trees on taxa 0..n-1
// (n >= 2), built by putting taxon t on every branch of each tree of the first t.
inline void forEachRootedBinaryTree(int taxa, const std::function<void(const ClusterMasks&)>& visit) {
    std::function<void(int, ClusterMasks&)> grow = [&](int next, ClusterMasks& inner) {
        if (next == taxa) {
            visit(inner);
            return;
        }
        const std::uint32_t bit = std::uint32_t{1} << next;
        // Branches: above each taxon placed so far and above each inner cluster.
        std::vector<std::uint32_t> below;
        for (int t = 0; t < next; ++t) below.push_back(std::uint32_t{1} << t);
        below.insert(below.end(), inner.begin(), inner.end());
        for (auto at : below) {
            ClusterMasks grown;
            for (auto c : inner) grown.push_back((c & at) == at && c != at ? c | bit : c);
            grown.push_back(at | bit);
            grow(next + 1, grown);
        }
    };
    ClusterMasks start{0b11};
    grow(2, start);
}

// Weight the tree holds: for each statement, its pair's smallest cluster must leave the third out.
inline double scoreOfClusters(const ClusterMasks& inner, const std::vector<WeightedStatement>& statements) {
    double held = 0;
    for (const auto& s : statements) {
        const std::uint32_t pair = (std::uint32_t{1} << s.pairA) | (std::uint32_t{1} << s.pairB);
        std::uint32_t smallest = ~std::uint32_t{0};
        for (auto c : inner)
            if ((c & pair) == pair && std::popcount(c) < std::popcount(smallest)) smallest = c;
        if (((smallest >> s.third) & 1) == 0) held += s.weight;
    }
    return held;
}

}  // namespace kelvoran::test_support
