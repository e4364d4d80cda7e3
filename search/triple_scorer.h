#pragma once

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
    explicit TripleScorer(const TripleIndex& triples) : triples_(triples) {}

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
    static double heldOf(const WorkingTree& tree, int t, const TripleEntry& e, const Resolutions& w) {
        const int towardX = tree.towardFirst(e.x, e.y);
        if (!tree.isBelow(t, tree.parent(towardX))) return w.third;
        return tree.isBelow(t, towardX) ? w.withX : w.withY;
    }

    const TripleIndex& triples_;
};

}  // namespace kelvoran
