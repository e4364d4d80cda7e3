#include "search/heuristic_search.h"

#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "search/triple_index.h"
#include "search/working_tree.h"

namespace kelvoran {

namespace {

struct ReplicateOutcome {
    double score = 0;
    std::vector<std::int32_t> parents;
    bool finished = false;
};

// A number in [0, bound) from the generator's raw output: the library's
// distributions may differ between implementations, which would change the
// trees a seed gives.
std::uint64_t drawBelow(std::mt19937_64& random, std::uint64_t bound) {
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
    std::uint64_t draw;
    do draw = random();
    while (draw >= limit);
    return draw % bound;
}

std::vector<int> randomOrder(int taxonCount, std::uint64_t seed, int replicate) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(replicate)};
    std::mt19937_64 random(sequence);
    std::vector<int> order(static_cast<std::size_t>(taxonCount));
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[drawBelow(random, i)]);
    return order;
}

// One replicate at a time, with the buffers it reuses.
class ReplicateSearch {
public:
    // progress: the replicates' share done so far, reported by the calling
    // thread's search while it runs (null for the others).
    ReplicateSearch(const TripleIndex& triples, double tolerance, SearchControl& control,
                    std::function<double()> progress)
        : triples_(triples),
          tolerance_(tolerance),
          control_(control),
          progress_(std::move(progress)),
          tree_(triples.taxonCount()),
          placed_(static_cast<std::size_t>(triples.taxonCount()), 0),
          moving_(placed_.size(), 0),
          gain_(static_cast<std::size_t>(2 * triples.taxonCount()), 0.0) {}

    ReplicateOutcome run(std::uint64_t seed, int replicate) {
        ReplicateOutcome outcome;
        if (!addTaxa(randomOrder(triples_.taxonCount(), seed, replicate)) || !rearrange()) return outcome;
        outcome.score = score();
        outcome.parents = tree_.parents();
        outcome.finished = true;
        return outcome;
    }

private:
    struct Position {
        int node = -1;
        double gain = -std::numeric_limits<double>::infinity();
    };

    // Adds, for every triple with one taxon t moving and the other two in
    // the tree and staying, what t's side gains at each clade's top (gain_
    // summed down a path is the score of attaching there, up to a constant).
    // Nodes named joint (out of the tree) stand for sibling.
    void collectGains(int t, int joint, int sibling) {
        for (const auto& e : triples_.of(t)) {
            if (!placed_[static_cast<std::size_t>(e.x)] || !placed_[static_cast<std::size_t>(e.y)] ||
                moving_[static_cast<std::size_t>(e.x)] || moving_[static_cast<std::size_t>(e.y)])
                continue;
            int towardX = tree_.towardFirst(e.x, e.y), towardY = tree_.towardFirst(e.y, e.x);
            if (towardX == joint) towardX = sibling;
            if (towardY == joint) towardY = sibling;
            gain_[static_cast<std::size_t>(towardX)] += e.withX - e.third;
            gain_[static_cast<std::size_t>(towardY)] += e.withY - e.third;
        }
    }

    // The best node to attach above (first in walking order among equals),
    // and the score of attaching above `current`.
    std::pair<Position, double> bestPosition(int current) {
        Position best;
        double atCurrent = 0;
        stack_.assign(1, {tree_.root(), gain_[static_cast<std::size_t>(tree_.root())]});
        while (!stack_.empty()) {
            const auto [node, sum] = stack_.back();
            stack_.pop_back();
            if (sum > best.gain) best = {node, sum};
            if (node == current) atCurrent = sum;
            if (node < tree_.taxonCount()) continue;
            const auto& kids = tree_.children(node);
            stack_.push_back({kids[1], sum + gain_[static_cast<std::size_t>(kids[1])]});
            stack_.push_back({kids[0], sum + gain_[static_cast<std::size_t>(kids[0])]});
        }
        return {best, atCurrent};
    }

    bool addTaxa(const std::vector<int>& order) {
        std::fill(placed_.begin(), placed_.end(), 0);
        tree_.reset(order[0], order[1]);
        placed_[static_cast<std::size_t>(order[0])] = placed_[static_cast<std::size_t>(order[1])] = 1;
        for (std::size_t i = 2; i < order.size(); ++i) {
            if (stopping()) return false;
            const int t = order[i];
            std::fill(gain_.begin(), gain_.end(), 0.0);
            collectGains(t, -1, -1);
            const int where = bestPosition(-1).first.node;
            const int joint = tree_.unusedInternalNode();
            tree_.reserveInternalNode();
            tree_.attachAbove(t, where, joint);
            placed_[static_cast<std::size_t>(t)] = 1;
            tree_.reindex();
        }
        return true;
    }

    // Prunes the subtree below node and puts it back where it adds most;
    // true when that raised the score.
    bool regraft(int node) {
        const auto taxa = tree_.taxaBelow(node);
        for (auto t : taxa) moving_[static_cast<std::size_t>(t)] = 1;
        std::fill(gain_.begin(), gain_.end(), 0.0);
        const int joint = tree_.parent(node);
        const auto& slots = tree_.children(joint);
        const int sibling = slots[0] == node ? slots[1] : slots[0];
        for (auto t : taxa) collectGains(t, joint, sibling);
        for (auto t : taxa) moving_[static_cast<std::size_t>(t)] = 0;

        const auto detached = tree_.detach(node);
        const auto [best, atSibling] = bestPosition(detached.sibling);
        if (best.gain > atSibling + tolerance_) {
            tree_.attachAbove(node, best.node, joint);
            tree_.reindex();
            return true;
        }
        tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
        return false;
    }

    // Subtree pruning and regrafting until a round of every node moves nothing.
    bool rearrange() {
        const int nodes = tree_.nodeCount();
        int sinceImprovement = 0;
        for (int node = 0; sinceImprovement < nodes; node = (node + 1) % nodes) {
            if (stopping()) return false;
            if (node != tree_.root() && regraft(node))
                sinceImprovement = 0;
            else
                ++sinceImprovement;
        }
        return true;
    }

    // Weight held, counted afresh: each triple once, from its smallest taxon.
    double score() const {
        double held = 0;
        for (int t = 0; t < triples_.taxonCount(); ++t) {
            for (const auto& e : triples_.of(t)) {
                if (e.x < t) continue;
                const int towardX = tree_.towardFirst(e.x, e.y);
                const int ancestor = tree_.parent(towardX);
                if (!tree_.isBelow(t, ancestor))
                    held += e.third;
                else
                    held += tree_.isBelow(t, towardX) ? e.withX : e.withY;
            }
        }
        return held;
    }

    // Whether to stop, after reporting progress from the calling thread.
    bool stopping() {
        if (progress_) control_.report(progress_);
        return control_.cancelled();
    }

    const TripleIndex& triples_;
    const double tolerance_;
    SearchControl& control_;
    std::function<double()> progress_;
    WorkingTree tree_;
    std::vector<char> placed_, moving_;
    std::vector<double> gain_;
    std::vector<std::pair<int, double>> stack_;
};

// Keeps the distinct best trees in the order offered.
class BestTrees {
public:
    BestTrees(double tolerance, std::size_t limit) : tolerance_(tolerance), limit_(limit) {}

    void offer(double score, Tree tree) {
        if (score > best_ + tolerance_ || seen_.empty()) {
            trees_.clear();
            seen_.clear();
            best_ = score;
        } else if (score < best_ - tolerance_) {
            return;
        }
        best_ = std::max(best_, score);
        if (seen_.insert(tree.clusters()).second && trees_.size() < limit_) trees_.push_back(std::move(tree));
        found_ = seen_.size();
    }
    double best() const { return best_; }
    std::size_t found() const { return found_; }
    std::vector<Tree>& trees() { return trees_; }

    // Clusters of every best tree found, kept or not.
    Tree consensus(int taxonCount) const {
        std::map<std::vector<std::int32_t>, std::size_t> seenIn;
        for (const auto& clusters : seen_)
            for (const auto& cluster : clusters) ++seenIn[cluster];
        std::vector<std::vector<std::int32_t>> common;
        for (const auto& [cluster, count] : seenIn)
            if (count == seen_.size()) common.push_back(cluster);
        return *Tree::fromClusters(taxonCount, std::move(common));
    }

private:
    double tolerance_;
    std::size_t limit_;
    double best_ = 0;
    std::size_t found_ = 0;
    std::vector<Tree> trees_;
    std::set<std::vector<std::vector<std::int32_t>>> seen_;
};

}  // namespace

SearchResult heuristicSearch(const StatementSet& statements, const SearchSettings& settings, SearchControl& control) {
    const TripleIndex triples(statements);
    const int replicates = std::max(settings.replicates, 1);
    const int threads = std::min(control.threadCount(), replicates);
    std::atomic<int> done{0};
    auto share = [&] { return static_cast<double>(done.load()) / replicates; };
    std::vector<ReplicateSearch> searches;
    for (int t = 0; t < threads; ++t)
        searches.emplace_back(triples, statements.tolerance(), control, t == 0 ? std::function<double()>(share) : nullptr);

    std::vector<ReplicateOutcome> outcomes(static_cast<std::size_t>(replicates));
    forEachIndex(
        outcomes.size(), threads,
        [&](int worker, std::size_t replicate) {
            outcomes[replicate] = searches[static_cast<std::size_t>(worker)].run(settings.seed, static_cast<int>(replicate));
            done.fetch_add(1, std::memory_order_relaxed);
            return outcomes[replicate].finished;
        },
        [&] { control.report(share); });

    SearchResult result;
    result.total = statements.total;
    result.cancelled = control.cancelled();
    BestTrees best(statements.tolerance(), static_cast<std::size_t>(std::max(settings.maxTrees, 0)));
    for (auto& outcome : outcomes)
        if (outcome.finished) best.offer(outcome.score, *Tree::fromParents(statements.taxonCount, std::move(outcome.parents)));
    result.score = best.best();
    result.treesFound = best.found();
    result.trees = std::move(best.trees());
    result.consensus = best.consensus(statements.taxonCount);
    return result;
}

}  // namespace kelvoran
