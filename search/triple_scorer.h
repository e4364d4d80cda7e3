#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/move_scorer.h"
#include "search/triple_index.h"

namespace kelvoran {

// Scores moves from the triples listed under each taxon. With a clade P
// pruned, a statement's fate depends on how many of its taxa are in P. With
// two it holds or not whatever the move (P stays a clade). With one, p, it
// depends only on where P is put back: for the triple {p, x, y}, with
// L = lca(x,y) and cx, cy its children towards x and y, P attached above
// node v holds (p,x|y) when v is in cx's clade, (p,y|x) when v is in cy's
// clade and (x,y|p) otherwise. With all three it depends only on where P is
// rooted: a triple resolved (a,b|c) in P, with ca, cb the children of
// lca(a,b) towards a and b, becomes (b,c|a) when P is rooted on an edge in
// ca's clade, (a,c|b) in cb's, and stays otherwise. Each weight is added at
// the top of its clade.
class TripleScorer : public MoveScorer {
public:
    // Whether moves may be scored from per-clade pair sums (below) where
    // they pay, or only triple by triple (the same gains, slower).
    enum class PairSums { WhereTheyPay, Never };
    explicit TripleScorer(const TripleIndex& triples, PairSums pairSums = PairSums::WhereTheyPay);

    void addMoveGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint, int sibling,
                      std::vector<double>& gain) override;
    double heldAcross(const WorkingTree& tree, const MovingTaxa& moving) override;
    double score(const WorkingTree& tree) override;
    // Each triple's held weight at the node where its three taxa meet.
    void heldPerNode(const WorkingTree& tree, std::vector<double>& held) override;

private:
    struct Weights {
        double third, withX, withY;
    };
    Weights weightsOf(int t, const TripleEntry& e) const;
    void addRootingGain(const WorkingTree& tree, int t, const TripleEntry& e, std::vector<double>& gain) const;
    // The weight the tree holds of taxon t's entry: of the statement it
    // resolves (t apart from the pair, or t with x, or t with y).
    template <class Resolutions>
    double heldOf(const WorkingTree& tree, int t, const TripleEntry& e, const Resolutions& w) const {
        const int towardX = towardBoth(tree, e.x, e.y).first;
        if (!tree.isBelow(t, tree.parent(towardX))) return w.third;
        return tree.isBelow(t, towardX) ? w.withX : w.withY;
    }

    // Both children of lca(x, y), first the one whose clade holds x (x < y),
    // read off a table of every pair when the taxa are few enough: a move
    // asks it of every triple of the moving taxa, many times per change of
    // the tree, and a change refills it at one write per pair.
    std::pair<int, int> towardBoth(const WorkingTree& tree, int x, int y) const {
        if (pairRow_.empty()) return tree.towardBoth(x, y);
        const auto& slots = toward_[pairRow_[static_cast<std::size_t>(x)] + static_cast<std::size_t>(y)];
        return {slots[0], slots[1]};
    }
    // Brings the pair table up to the (indexed) tree, when it has one.
    void syncPairTable(const WorkingTree& tree);

    // Per internal node v and pair x < y, summed over the taxa t of v's
    // clade (at the present weights): what t gains joining x's side,
    // w(t,x|y) − w(x,y|t), and y's side. A clade's regraft gains are then
    // one pass over the pairs outside it, its rooting gains one over the
    // pairs inside it, however many triples its taxa have
    // (triple_pair_sums.cpp).
    struct PairSum {
        double toX = 0, toY = 0;
    };
    // Whether the clade below node is cheaper to score from the pair sums.
    bool pairSumsPay(const WorkingTree& tree, const MovingTaxa& moving, int node);
    void addPairSumGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint, int sibling,
                         std::vector<double>& gain);
    // Brings the sums up to the whole (indexed) tree and the weights.
    void syncPairSums(const WorkingTree& tree);
    void sumPairsAfresh(const WorkingTree& tree);
    void sumPairsOf(const WorkingTree& tree, int v);
    PairSum* pairSumsOf(int node) {
        return pairSums_.data() + static_cast<std::size_t>(node - triples_.taxonCount()) * toward_.size();
    }

    const TripleIndex& triples_;
    // Per pair x < y at pairRow_[x] + y: the children of lca(x, y) toward x
    // and toward y, for the tree whose parents are tabledParents_.
    std::vector<std::size_t> pairRow_;
    std::vector<std::array<std::int32_t, 2>> toward_;
    std::vector<std::int32_t> tabledParents_;
    // The pair sums, for the tree whose parents are summedParents_ at the
    // weights summedWeights_; off when they would not fit.
    std::vector<PairSum> pairSums_;
    bool pairSumsOff_ = false;
    std::vector<std::int32_t> summedParents_;
    int summedRoot_ = -1;
    Reweighting summedWeights_;
    std::vector<std::int32_t> changed_, dirty_, order_;
    std::vector<char> isDirty_;
};

}  // namespace kelvoran
