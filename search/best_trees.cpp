/*
 * Keeps the distinct trees of the best score and builds their strict consensus. offer starts a new
 * set on a clear improvement, ignores clearly worse scores, and drops codes already held, while
 * trees decodes the kept codes in the order offered. strictConsensusOf keys each cluster as a sum
 * of random per-taxon keys, counts those keys over all trees, and keeps the first tree's clusters
 * counted in every tree.
 */
#include "search/best_trees.h"

#include <algorithm>
#include <random>
#include <unordered_map>

#include "search/tree_code.h"

namespace kelvoran {

bool BestTrees::offer(double score, const std::string& code) {
    if (order_.empty() || score > best_ + tolerance_) {
        seen_.clear();
        order_.clear();
        limitReached_ = false;
        best_ = score;
    } else if (score < best_ - tolerance_) {
        return true;
    }
    // A score inside the tolerance can still raise best_: with best 10 and tolerance 0.5, a score
    // of 10.3 keeps the set and makes 10.3 the best, so a later 9.7 is ignored.
    best_ = std::max(best_, score);
    if (seen_.count(code) != 0) return true;
    if (order_.size() >= limit_) {
        limitReached_ = true;
        return false;
    }
    // order_ holds pointers into seen_, which stay valid through its rehashing until the clear
    // above.
    order_.push_back(&*seen_.insert(code).first);
    return true;
}

std::vector<Tree> BestTrees::trees(int taxonCount) const {
    std::vector<Tree> trees;
    trees.reserve(order_.size());
    for (const auto* code : order_) trees.push_back(treeOfCode(*code, taxonCount));
    return trees;
}

Tree strictConsensusOf(const std::vector<Tree>& trees, int taxonCount) {
    if (trees.empty()) return Tree::star(taxonCount);
    // Each cluster as the sum of its taxa's random 64-bit keys: a few
    // additions a node, where listing the taxa would cost their number.
    std::mt19937_64 random(0x5eed);
    // The fixed seed gives the same keys, and so the same consensus, on every call.
    std::vector<std::uint64_t> key(static_cast<std::size_t>(taxonCount));
    for (auto& k : key) k = random();
    auto clusterKeys = [&](const Tree& tree) {
        std::vector<std::uint64_t> sum(static_cast<std::size_t>(tree.nodeCount()), 0);
        std::vector<std::int32_t> order{tree.root()};
        for (std::size_t i = 0; i < order.size(); ++i)
            for (auto c : tree.children(order[i])) order.push_back(c);
        // Reversed breadth-first order handles children before their parents, so each child's sum
        // is done when added.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const auto v = static_cast<std::size_t>(*it);
            if (*it < taxonCount) sum[v] = key[v];
            for (auto c : tree.children(*it)) sum[v] += sum[static_cast<std::size_t>(c)];
        }
        return sum;
    };
    std::unordered_map<std::uint64_t, std::size_t> inTrees;
    for (const auto& tree : trees) {
        const auto sums = clusterKeys(tree);
        for (std::int32_t v = taxonCount; v < tree.nodeCount(); ++v) ++inTrees[sums[static_cast<std::size_t>(v)]];
    }
    // The clusters of the first tree that every tree has.
    std::vector<std::vector<std::int32_t>> kept = trees.front().clusters();
    std::erase_if(kept, [&](const std::vector<std::int32_t>& cluster) {
        std::uint64_t sum = 0;
        for (auto t : cluster) sum += key[static_cast<std::size_t>(t)];
        // A cluster stays only when its key was counted once for each tree.
        return inTrees[sum] != trees.size();
    });
    return *Tree::fromClusters(taxonCount, std::move(kept));
}

}  // namespace kelvoran
