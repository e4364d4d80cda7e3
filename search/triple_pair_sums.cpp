// The triple scorer's per-clade pair sums: with them a clade's move gains
// cost one pass over the pairs of taxa instead of one over every triple of
// its taxa (about n²/2 against the clade's size × n²/2 × the share of
// triples with weight).
#include <new>

#include "search/changed_clades.h"
#include "search/search_limits.h"
#include "search/triple_scorer.h"

namespace kelvoran {

namespace {

bool sameWeights(const Reweighting& a, const Reweighting& b) {
    return a.active == b.active && (!a.active || a.salt == b.salt);
}

}  // namespace

bool TripleScorer::pairSumsPay(const WorkingTree& tree, const MovingTaxa& moving, int node) {
    if (pairSumsOff_ || pairRow_.empty() || node < tree.taxonCount()) return false;
    const int n = tree.taxonCount();
    if (static_cast<int>(tree.taxaBelow(tree.root()).size()) != n) return false;  // only whole trees are summed
    std::size_t entries = 0;
    for (const auto t : moving.taxa) entries += triples_.of(t).size();
    if (entries <= toward_.size()) return false;
    if (pairSums_.empty()) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(n - 1) * toward_.size() * sizeof(PairSum);
        if (bytes > kPairSumBudget) {
            pairSumsOff_ = true;
            return false;
        }
        try {
            pairSums_.resize(static_cast<std::size_t>(n - 1) * toward_.size());
            isDirty_.assign(static_cast<std::size_t>(2 * n - 1), 0);
        } catch (const std::bad_alloc&) {
            // Scored triple by triple instead: slower, never wrong.
            pairSums_.clear();
            pairSums_.shrink_to_fit();
            pairSumsOff_ = true;
            return false;
        }
        summedParents_.clear();
    }
    return true;
}

// Outside the clade a pair (x, y) gains, above x's side of lca(x, y), what
// the clade's taxa gain joining x, and likewise for y. Inside it, the
// triples {t, x, y} with t in the clade but outside L = lca(x, y) are those
// resolved (x,y|t); rooting the clade in x's side sets x apart: (t,y|x)
// instead, in y's side (t,x|y). Their sums are the clade's less L's.
void TripleScorer::addPairSumGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint,
                                   int sibling, std::vector<double>& gain) {
    syncPairSums(tree);
    const PairSum* clade = pairSumsOf(node);
    const int n = tree.taxonCount();
    for (int x = 0; x < n; ++x) {
        const bool xIn = moving.moving[static_cast<std::size_t>(x)] != 0;
        const std::size_t row = pairRow_[static_cast<std::size_t>(x)];
        for (int y = x + 1; y < n; ++y) {
            if (xIn != (moving.moving[static_cast<std::size_t>(y)] != 0)) continue;
            const std::size_t pair = row + static_cast<std::size_t>(y);
            auto [towardX, towardY] = toward_[pair];
            const PairSum& sum = clade[pair];
            if (!xIn) {
                if (towardX == joint) towardX = sibling;
                if (towardY == joint) towardY = sibling;
                gain[static_cast<std::size_t>(towardX)] += sum.toX;
                gain[static_cast<std::size_t>(towardY)] += sum.toY;
                continue;
            }
            const int meet = tree.parent(towardX);
            if (meet == node) continue;  // no taxon of the clade outside it
            const PairSum& inner = pairSumsOf(meet)[pair];
            gain[static_cast<std::size_t>(towardX)] += sum.toY - inner.toY;
            gain[static_cast<std::size_t>(towardY)] += sum.toX - inner.toX;
        }
    }
}

void TripleScorer::syncPairSums(const WorkingTree& tree) {
    const auto nodes = static_cast<std::size_t>(2 * tree.taxonCount() - 1);
    if (summedParents_.size() != nodes || !sameWeights(summedWeights_, reweighting_)) {
        sumPairsAfresh(tree);
        return;
    }
    changed_.clear();
    for (std::size_t v = 0; v < nodes; ++v)
        if (summedParents_[v] != tree.parent(static_cast<int>(v))) changed_.push_back(static_cast<std::int32_t>(v));
    if (changed_.empty() && summedRoot_ == tree.root()) return;
    if (changed_.size() > nodes / 4) {
        sumPairsAfresh(tree);
        return;
    }
    // Each changed clade summed after its children.
    changedClades(tree, changed_, isDirty_, dirty_, order_);
    for (std::size_t slot = order_.size(); slot-- > 0;) sumPairsOf(tree, order_[slot]);
    for (std::size_t v = 0; v < nodes; ++v) summedParents_[v] = tree.parent(static_cast<int>(v));
    summedRoot_ = tree.root();
}

void TripleScorer::sumPairsAfresh(const WorkingTree& tree) {
    const auto nodes = static_cast<std::size_t>(2 * tree.taxonCount() - 1);
    // Children before parents: a walk from the root, summed in reverse.
    order_.assign(1, tree.root());
    for (std::size_t next = 0; next < order_.size(); ++next)
        if (order_[next] >= tree.taxonCount())
            for (const int child : tree.children(order_[next])) order_.push_back(child);
    for (std::size_t slot = order_.size(); slot-- > 0;)
        if (order_[slot] >= tree.taxonCount()) sumPairsOf(tree, order_[slot]);
    summedParents_.resize(nodes);
    for (std::size_t v = 0; v < nodes; ++v) summedParents_[v] = tree.parent(static_cast<int>(v));
    summedRoot_ = tree.root();
    summedWeights_ = reweighting_;
}

// A node's sums: its internal children's added, a taxon child's triples
// added one by one.
void TripleScorer::sumPairsOf(const WorkingTree& tree, int v) {
    PairSum* here = pairSumsOf(v);
    const std::size_t pairs = toward_.size();
    const auto& kids = tree.children(v);
    const bool leftTaxon = kids[0] < tree.taxonCount(), rightTaxon = kids[1] < tree.taxonCount();
    if (!leftTaxon && !rightTaxon) {
        const PairSum* left = pairSumsOf(kids[0]);
        const PairSum* right = pairSumsOf(kids[1]);
        for (std::size_t p = 0; p < pairs; ++p) here[p] = {left[p].toX + right[p].toX, left[p].toY + right[p].toY};
        return;
    }
    if (leftTaxon && rightTaxon) {
        std::fill(here, here + pairs, PairSum{});
    } else {
        const PairSum* inner = pairSumsOf(leftTaxon ? kids[1] : kids[0]);
        std::copy(inner, inner + pairs, here);
    }
    for (const int t : kids) {
        if (t >= tree.taxonCount()) continue;
        for (const auto& e : triples_.of(t)) {
            const Weights w = weightsOf(t, e);
            PairSum& sum = here[pairRow_[static_cast<std::size_t>(e.x)] + static_cast<std::size_t>(e.y)];
            sum.toX += w.withX - w.third;
            sum.toY += w.withY - w.third;
        }
    }
}

}  // namespace kelvoran
