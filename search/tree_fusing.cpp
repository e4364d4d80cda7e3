#include "search/tree_fusing.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "search/tree_code.h"

namespace kelvoran {

void FusingPool::offer(double score, const std::string& code) {
    for (const auto& kept : trees_)
        if (kept.code == code) return;
    auto place = std::find_if(trees_.begin(), trees_.end(),
                              [&](const ScoredTree& kept) { return kept.score + tolerance_ < score; });
    if (place == trees_.end() && trees_.size() >= limit_) return;
    trees_.insert(place, ScoredTree{code, score});
    if (trees_.size() > limit_) trees_.pop_back();
}

TreeFuser::TreeFuser(const TripleIndex& triples, double tolerance)
    : triples_(triples),
      tolerance_(tolerance),
      first_(triples.taxonCount()),
      second_(triples.taxonCount()),
      fused_(triples.taxonCount()) {}

// The tree, its internal nodes in preorder, and each triple's held weight at
// the node where its three taxa meet: with L = lca(x, y), t below L makes
// L that node and holds t with the one of x, y on its side; otherwise the
// node is above L and (x,y|t) is held.
void TreeFuser::load(Side& side, const std::string& code) {
    const int n = triples_.taxonCount();
    auto& tree = side.tree;
    side.common.assign(static_cast<std::size_t>(2 * n - 1), -1);
    side.commonNode.clear();
    // The tree fused with one pool tree after another is weighed once.
    if (side.code == code) return;
    side.code = code;
    tree.assign(parentsOfCode(code, n));
    side.preorder.assign(1, tree.root());
    for (std::size_t i = 0; i < side.preorder.size(); ++i)
        for (const int child : tree.children(side.preorder[i]))
            if (child >= n) side.preorder.push_back(child);
    side.held.assign(static_cast<std::size_t>(tree.nodeCount()), 0.0);
    for (int t = 0; t < n; ++t) {
        for (const auto& e : triples_.of(t)) {
            if (e.x < t) continue;  // each triple once, from its smallest taxon
            const int pairTop = tree.lowestCommonAncestor(e.x, e.y);
            if (!tree.isBelow(t, pairTop)) {
                side.held[static_cast<std::size_t>(tree.lowestCommonAncestor(t, e.x))] += e.third;
                continue;
            }
            const int towardX = tree.towardFirst(e.x, e.y);
            side.held[static_cast<std::size_t>(pairTop)] += tree.isBelow(t, towardX) ? e.withX : e.withY;
        }
    }
}

// The clades both trees have, found exactly in linear time: each clade of
// the first tree is a run of its leaf order, and a clade of the second is
// common when its taxa fill such a run.
void TreeFuser::findCommonClades() {
    const int n = triples_.taxonCount();
    const auto& a = first_.tree;
    const auto& b = second_.tree;
    const std::int32_t* base = a.taxaBelow(a.root()).data();
    auto runKey = [n](std::int64_t low, std::int64_t size) {
        return static_cast<std::uint64_t>(low) * static_cast<std::uint64_t>(n + 1) + static_cast<std::uint64_t>(size);
    };
    std::unordered_map<std::uint64_t, int> runs;
    runs.reserve(first_.preorder.size());
    for (const int v : first_.preorder) {
        const auto below = a.taxaBelow(v);
        runs.emplace(runKey(below.data() - base, static_cast<std::int64_t>(below.size())), v);
    }
    // Lowest and highest leaf position (in the first tree) below each node of the second.
    std::vector<std::int64_t> low(static_cast<std::size_t>(b.nodeCount())), high(low.size());
    for (int t = 0; t < n; ++t) low[static_cast<std::size_t>(t)] = high[static_cast<std::size_t>(t)] = a.taxaBelow(t).data() - base;
    commonCount_ = 0;
    for (auto it = second_.preorder.rbegin(); it != second_.preorder.rend(); ++it) {
        const auto v = static_cast<std::size_t>(*it);
        const auto [left, right] = b.children(*it);
        low[v] = std::min(low[static_cast<std::size_t>(left)], low[static_cast<std::size_t>(right)]);
        high[v] = std::max(high[static_cast<std::size_t>(left)], high[static_cast<std::size_t>(right)]);
        const auto size = static_cast<std::int64_t>(b.taxaBelow(*it).size());
        if (high[v] - low[v] + 1 != size) continue;
        const auto match = runs.find(runKey(low[v], size));
        if (match == runs.end()) continue;
        first_.common[static_cast<std::size_t>(match->second)] = second_.common[v] = commonCount_++;
        first_.commonNode.push_back(match->second);
        second_.commonNode.push_back(*it);
    }
}

// Each internal node's held weight added to the layer of the lowest common
// clade at or above it (the root is one).
void TreeFuser::weighLayers(Side& side) {
    std::vector<int> owner(side.held.size(), -1);
    side.layer.assign(static_cast<std::size_t>(commonCount_), 0.0);
    for (const int v : side.preorder) {
        const auto node = static_cast<std::size_t>(v);
        owner[node] = side.common[node] >= 0 ? side.common[node] : owner[static_cast<std::size_t>(side.tree.parent(v))];
        side.layer[static_cast<std::size_t>(owner[node])] += side.held[node];
    }
}

// The fused tree's parents: copied from the root down, switching to the
// chosen tree's node at each common clade.
std::vector<std::int32_t> TreeFuser::fusedParents(const std::vector<char>& takeSecond) const {
    const int n = triples_.taxonCount();
    std::vector<std::int32_t> parents(static_cast<std::size_t>(2 * n - 1), -1);
    std::int32_t next = n;
    struct Step {
        const Side* side;
        int node;
        std::int32_t parent;
    };
    std::vector<Step> stack{{&first_, first_.tree.root(), -1}};
    while (!stack.empty()) {
        auto [side, node, parent] = stack.back();
        stack.pop_back();
        if (node < n) {
            parents[static_cast<std::size_t>(node)] = parent;
            continue;
        }
        const int clade = side->common[static_cast<std::size_t>(node)];
        if (clade >= 0) {
            side = takeSecond[static_cast<std::size_t>(clade)] != 0 ? &second_ : &first_;
            node = side->commonNode[static_cast<std::size_t>(clade)];
        }
        const std::int32_t copy = next++;
        parents[static_cast<std::size_t>(copy)] = parent;
        for (const int child : side->tree.children(node)) stack.push_back({side, child, copy});
    }
    return parents;
}

ScoredTree TreeFuser::fuse(const std::string& first, const std::string& second) {
    load(first_, first);
    load(second_, second);
    findCommonClades();
    weighLayers(first_);
    weighLayers(second_);
    std::vector<char> takeSecond(static_cast<std::size_t>(commonCount_), 0);
    double score = 0;
    bool changed = false;
    for (std::size_t k = 0; k < takeSecond.size(); ++k) {
        takeSecond[k] = second_.layer[k] > first_.layer[k] + tolerance_ ? 1 : 0;
        changed = changed || takeSecond[k] != 0;
        score += std::max(first_.layer[k], second_.layer[k]);
    }
    if (!changed) return {first, score};
    fused_.assign(fusedParents(takeSecond));
    return {treeCode(fused_), score};
}

ReplicateOutcome fusePool(const std::vector<ScoredTree>& pool, TreeFuser& fuser, ReplicateSearch& search,
                          SearchControl& control, double tolerance) {
    ReplicateOutcome outcome;
    if (pool.empty()) return outcome;
    ScoredTree current = pool.front();
    for (std::size_t i = 1; i < pool.size(); ++i) {
        if (control.cancelled()) return outcome;
        const ScoredTree fused = fuser.fuse(current.code, pool[i].code);
        if (fused.score <= current.score + tolerance) continue;
        ReplicateOutcome descended = search.descendFrom(fused.code);
        if (!descended.finished) return outcome;
        outcome.moveCapReached = outcome.moveCapReached || descended.moveCapReached;
        current = {std::move(descended.codes.front()), descended.score};
    }
    outcome.codes.assign(1, std::move(current.code));
    outcome.score = current.score;
    outcome.finished = true;
    return outcome;
}

}  // namespace kelvoran
