#include "search/triple_scorer.h"

#include <array>
#include <tuple>
#include <utility>

#include "search/bit_mix.h"
#include "search/search_limits.h"

namespace kelvoran {

namespace {

std::pair<int, int> swapped(std::pair<int, int> both) { return {both.second, both.first}; }

}  // namespace

TripleScorer::TripleScorer(const TripleIndex& triples, PairSums pairSums)
    : triples_(triples), pairSumsOff_(pairSums == PairSums::Never) {
    const auto n = static_cast<std::size_t>(triples.taxonCount());
    if (triples.taxonCount() > kLargestPairTable || n < 2) return;
    // Row x starts where pair (x, x + 1) goes, less x + 1.
    pairRow_.resize(n);
    std::size_t start = 0;
    for (std::size_t x = 0; x < n; ++x) {
        pairRow_[x] = start - (x + 1);
        start += n - x - 1;
    }
    toward_.resize(start);
}

void TripleScorer::syncPairTable(const WorkingTree& tree) {
    if (pairRow_.empty()) return;
    const auto nodes = static_cast<std::size_t>(2 * tree.taxonCount() - 1);
    bool same = tabledParents_.size() == nodes;
    for (std::size_t v = 0; same && v < nodes; ++v) same = tabledParents_[v] == tree.parent(static_cast<int>(v));
    if (same) return;
    tabledParents_.resize(nodes);
    for (std::size_t v = 0; v < nodes; ++v) tabledParents_[v] = tree.parent(static_cast<int>(v));
    // Every pair of placed taxa meets at one node, between its two children.
    for (int v = tree.taxonCount(); v < static_cast<int>(nodes); ++v) {
        if (tree.parent(v) == -1 && v != tree.root()) continue;
        const auto& kids = tree.children(v);
        for (const std::int32_t a : tree.taxaBelow(kids[0]))
            for (const std::int32_t b : tree.taxaBelow(kids[1])) {
                if (a < b) toward_[pairRow_[static_cast<std::size_t>(a)] + static_cast<std::size_t>(b)] = {kids[0], kids[1]};
                else toward_[pairRow_[static_cast<std::size_t>(b)] + static_cast<std::size_t>(a)] = {kids[1], kids[0]};
            }
    }
}

// The triple's weights, with about a quarter of the triples (chosen by the
// salt) counted twice while the ratchet reweighs.
TripleScorer::Weights TripleScorer::weightsOf(int t, const TripleEntry& e) const {
    if (!reweighting_.active) return {e.third, e.withX, e.withY};
    int a = t, b = e.x, c = e.y;  // sorted: e.x < e.y
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    const std::uint64_t h = mixBits(reweighting_.salt ^ (static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ULL) ^
                                    (static_cast<std::uint64_t>(b) << 21) ^ (static_cast<std::uint64_t>(c) << 42));
    const double factor = (h & 3) == 0 ? 2.0 : 1.0;
    return {e.third * factor, e.withX * factor, e.withY * factor};
}

// For every triple with one taxon t moving and the other two in the tree
// and staying, what t's side gains at each clade's top. Nodes named joint
// (out of the tree once pruned) stand for sibling. Triples with all three
// moving add their rooting gains, once (from the smallest).
void TripleScorer::addMoveGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint, int sibling,
                                std::vector<double>& gain) {
    syncPairTable(tree);
    if (pairSumsPay(tree, moving, node)) {
        addPairSumGains(tree, moving, node, joint, sibling, gain);
        return;
    }
    for (const auto t : moving.taxa) {
        for (const auto& e : triples_.of(t)) {
            if (!moving.placed[static_cast<std::size_t>(e.x)] || !moving.placed[static_cast<std::size_t>(e.y)]) continue;
            const bool xMoving = moving.moving[static_cast<std::size_t>(e.x)] != 0;
            const bool yMoving = moving.moving[static_cast<std::size_t>(e.y)] != 0;
            if (xMoving && yMoving && t < e.x) addRootingGain(tree, t, e, gain);
            if (xMoving || yMoving) continue;
            const Weights w = weightsOf(t, e);
            auto [towardX, towardY] = towardBoth(tree, e.x, e.y);
            if (towardX == joint) towardX = sibling;
            if (towardY == joint) towardY = sibling;
            gain[static_cast<std::size_t>(towardX)] += w.withX - w.third;
            gain[static_cast<std::size_t>(towardY)] += w.withY - w.third;
        }
    }
}

// For a triple with all three taxa moving, resolved (p,q|r): rooting the
// moving clade on an edge in p's side of lca(p,q) sets p apart, in q's side
// q, anywhere else keeps r apart.
void TripleScorer::addRootingGain(const WorkingTree& tree, int t, const TripleEntry& e, std::vector<double>& gain) const {
    const Weights w = weightsOf(t, e);
    const std::array<int, 3> taxa{t, e.x, e.y};
    const std::array<double, 3> apart{w.third, w.withY, w.withX};  // the statement setting each taxon apart
    auto [towardP, towardQ] = towardBoth(tree, e.x, e.y);
    std::size_t p = 1, q = 2, r = 0;
    if (tree.isBelow(t, tree.parent(towardP))) {
        // t is paired with x or y: its pair's lowest common ancestor instead.
        q = 0;
        r = tree.isBelow(t, towardP) ? 2 : 1;
        p = 3 - r;
        std::tie(towardP, towardQ) = taxa[p] < t ? towardBoth(tree, taxa[p], t) : swapped(towardBoth(tree, t, taxa[p]));
    }
    gain[static_cast<std::size_t>(towardP)] += apart[p] - apart[r];
    gain[static_cast<std::size_t>(towardQ)] += apart[q] - apart[r];
}

// The statements with one taxon or all three moving (once, from the smallest).
double TripleScorer::heldAcross(const WorkingTree& tree, const MovingTaxa& moving) {
    syncPairTable(tree);
    double held = 0;
    for (const auto t : moving.taxa) {
        for (const auto& e : triples_.of(t)) {
            const bool xMoving = moving.moving[static_cast<std::size_t>(e.x)] != 0;
            if (xMoving != (moving.moving[static_cast<std::size_t>(e.y)] != 0)) continue;
            if (xMoving && e.x < t) continue;
            held += heldOf(tree, t, e, weightsOf(t, e));
        }
    }
    return held;
}

// Each triple once, from its smallest taxon.
double TripleScorer::score(const WorkingTree& tree) {
    syncPairTable(tree);
    double held = 0;
    for (int t = 0; t < triples_.taxonCount(); ++t) {
        for (const auto& e : triples_.of(t)) {
            if (e.x < t) continue;
            held += heldOf(tree, t, e, e);
        }
    }
    return held;
}

// With L = lca(x, y), t below L makes L that node and holds t with the one
// of x, y on its side; otherwise the node is above L and (x,y|t) is held.
void TripleScorer::heldPerNode(const WorkingTree& tree, std::vector<double>& held) {
    held.assign(static_cast<std::size_t>(tree.nodeCount()), 0.0);
    for (int t = 0; t < triples_.taxonCount(); ++t) {
        for (const auto& e : triples_.of(t)) {
            if (e.x < t) continue;  // each triple once, from its smallest taxon
            const int pairTop = tree.lowestCommonAncestor(e.x, e.y);
            if (!tree.isBelow(t, pairTop)) {
                held[static_cast<std::size_t>(tree.lowestCommonAncestor(t, e.x))] += e.third;
                continue;
            }
            const int towardX = tree.towardFirst(e.x, e.y);
            held[static_cast<std::size_t>(pairTop)] += tree.isBelow(t, towardX) ? e.withX : e.withY;
        }
    }
}

}  // namespace kelvoran
