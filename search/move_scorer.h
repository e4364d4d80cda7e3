#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "search/working_tree.h"

namespace kelvoran {

// The ratchet's reweighting: with a salt, about a quarter of the weights
// (chosen by the salt and what is weighed) count twice.
struct Reweighting {
    bool active = false;
    std::uint64_t salt = 0;
};

// The taxa a move takes out of the tree and puts back, as a scorer sees them.
struct MovingTaxa {
    const std::vector<char>& placed;  // per taxon: in the tree (moving ones included)
    const std::vector<char>& moving;  // per taxon: being moved
    std::span<const std::int32_t> taxa;
};

// What a search asks of the statements while it rearranges a tree: the
// gains of every regraft position and the weight a tree holds. One per
// search (it may keep work space); each kind of statement store has its
// own (a list of triples, or counts per character).
class MoveScorer {
public:
    virtual ~MoveScorer() = default;

    // Adds to gain, for the taxa pruned (the clade below node, or a taxon
    // not yet in the tree with node and joint −1), what attaching them
    // above each node of the remaining tree scores: the sum of gain along
    // the path from the root to a node is that score up to a constant. For
    // a clade, also what rooting it anew on the edge above each of its
    // nodes u (below node's children) gains: the sum of gain from node down
    // to u. Called on the indexed tree with the clade still below joint,
    // whose place its sibling takes once pruned.
    virtual void addMoveGains(const WorkingTree& tree, const MovingTaxa& moving, int node, int joint, int sibling,
                              std::vector<double>& gain) = 0;
    // Weight held, counted afresh on the indexed tree, of the statements
    // that moving the taxa can change (at least those; the same set each
    // time for the same taxa).
    virtual double heldAcross(const WorkingTree& tree, const MovingTaxa& moving) = 0;
    // Weight the whole (indexed) tree holds, at the true weights.
    virtual double score(const WorkingTree& tree) = 0;

    // Per node of the whole (indexed) tree, at the true weights, a part of
    // the weight held that depends on the clades of the node and its
    // children alone; the parts sum to the score.
    virtual void heldPerNode(const WorkingTree& tree, std::vector<double>& held) = 0;

    // The weights addMoveGains and heldAcross use from now on.
    void reweigh(const Reweighting& reweighting) { reweighting_ = reweighting; }

protected:
    Reweighting reweighting_;
};

}  // namespace kelvoran
