#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "search/replicate_search.h"
#include "search/search_control.h"
#include "search/triple_index.h"
#include "search/working_tree.h"

namespace kelvoran {

// A whole tree as its code, with the weight it holds.
struct ScoredTree {
    std::string code;
    double score = 0;
};

// The replicates' final trees to fuse: distinct, at most `limit`, the best
// scores first and, among equal scores, in the order offered (the replicate
// order, so the pool does not depend on the number of threads).
class FusingPool {
public:
    FusingPool(double tolerance, std::size_t limit) : tolerance_(tolerance), limit_(limit) {}

    void offer(double score, const std::string& code);
    const std::vector<ScoredTree>& trees() const { return trees_; }

private:
    double tolerance_;
    std::size_t limit_;
    std::vector<ScoredTree> trees_;
};

// Fuses two whole trees on the same taxa. A group of taxa that is a clade of
// both (a common clade) can take either tree's resolution inside it: a
// triple with all three taxa in the group depends on that resolution alone,
// one with two inside is held alike by both trees, one with a single taxon
// inside sees the group as one unit. Nested common clades split the choice
// further, so each common clade picks, independently, the tree whose layer
// (its nodes down to the largest common clades below it) holds more. Each
// triple's held weight is added at the lowest common ancestor of its three
// taxa, so a fusion costs one pass over the triples per tree.
class TreeFuser {
public:
    TreeFuser(const TripleIndex& triples, double tolerance);

    // The best fusion of the two trees (first's layer where they hold the
    // same), with its score; never below either tree's.
    ScoredTree fuse(const std::string& first, const std::string& second);

private:
    struct Side {
        explicit Side(int taxonCount) : tree(taxonCount) {}
        std::string code;  // the tree loaded
        WorkingTree tree;
        std::vector<double> held;       // per node: weight of the triples whose three taxa meet there
        std::vector<int> common;        // per internal node: its common clade's number, -1 for none
        std::vector<int> preorder;      // internal nodes, parents before children
        std::vector<int> commonNode;    // per common clade: its node in this tree
        std::vector<double> layer;      // per common clade: weight held by this tree's layer
    };
    void load(Side& side, const std::string& code);
    void findCommonClades();
    void weighLayers(Side& side);
    std::vector<std::int32_t> fusedParents(const std::vector<char>& takeSecond) const;

    const TripleIndex& triples_;
    double tolerance_;
    Side first_, second_;
    WorkingTree fused_;
    int commonCount_ = 0;
};

// Fuses the pool's best tree with each other pool tree in turn; whenever a
// fusion holds more than the tree it started from, descends from it (moves
// of one subtree) and goes on from there. Finished unless cancelled; its one
// code is the best tree reached, at least as good as the pool's best.
ReplicateOutcome fusePool(const std::vector<ScoredTree>& pool, TreeFuser& fuser, ReplicateSearch& search,
                          SearchControl& control, double tolerance);

}  // namespace kelvoran
