#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "search/tree.h"

namespace kelvoran {

// The distinct trees of the best score met so far, at most `limit` of them,
// in the order offered, each kept as its tree code.
class BestTrees {
public:
    BestTrees(double tolerance, std::size_t limit) : tolerance_(tolerance), limit_(limit) {}

    // Whether a tree of this score would be kept or replace the kept ones.
    bool competes(double score) const { return order_.empty() || score >= best_ - tolerance_; }

    // Offers a tree; false once the limit turned a new tree of the best
    // score away (so more trees of that score exist than are kept).
    bool offer(double score, const std::string& code);

    void markLimitReached() { limitReached_ = true; }

    double best() const { return best_; }
    double tolerance() const { return tolerance_; }
    std::size_t size() const { return order_.size(); }
    bool limitReached() const { return limitReached_; }
    const std::vector<const std::string*>& codes() const { return order_; }
    bool empty() const { return order_.empty(); }

    std::vector<Tree> trees(int taxonCount) const;

private:
    double tolerance_;
    std::size_t limit_;
    double best_ = 0;
    bool limitReached_ = false;
    std::unordered_set<std::string> seen_;
    std::vector<const std::string*> order_;
};

// The clusters found in every one of the trees (a star when there are none).
Tree strictConsensusOf(const std::vector<Tree>& trees, int taxonCount);

}  // namespace kelvoran
