#include "search/replicate_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "search/tree_code.h"
#include "search/triple_scorer.h"

namespace kelvoran {

namespace {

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

std::mt19937_64 generatorOf(std::uint64_t seed, std::uint64_t replicate) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(replicate), static_cast<std::uint32_t>(replicate >> 32)};
    return std::mt19937_64(sequence);
}

std::vector<int> randomOrder(int taxonCount, std::mt19937_64& random) {
    std::vector<int> order(static_cast<std::size_t>(taxonCount));
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[drawBelow(random, i)]);
    return order;
}

}  // namespace

ReplicateSearch::ReplicateSearch(std::unique_ptr<MoveScorer> scorer, int taxonCount, const ReplicatePlan& plan,
                                 SearchControl& control, std::function<double()> progress)
    : scorer_(std::move(scorer)),
      taxonCount_(taxonCount),
      plan_(plan),
      control_(control),
      progress_(std::move(progress)),
      tree_(taxonCount),
      placed_(static_cast<std::size_t>(taxonCount), 0),
      moving_(placed_.size(), 0),
      gain_(static_cast<std::size_t>(2 * taxonCount), 0.0) {}

ReplicateSearch::ReplicateSearch(const TripleIndex& triples, const ReplicatePlan& plan, SearchControl& control,
                                 std::function<double()> progress)
    : ReplicateSearch(std::make_unique<TripleScorer>(triples), triples.taxonCount(), plan, control,
                      std::move(progress)) {}

ReplicateOutcome ReplicateSearch::run(std::uint64_t replicate) {
    ReplicateOutcome outcome;
    auto random = generatorOf(plan_.seed, replicate);
    if (!addTaxa(randomOrder(taxonCount_, random))) return outcome;
    // With no weight every tree ties: nothing to rearrange.
    if (plan_.hasWeight && (!descend(outcome) || !ratchet(random, outcome))) return outcome;
    outcome.codes.push_back(treeCode(tree_));
    outcome.score = score();
    outcome.finished = true;
    return outcome;
}

// Marks the clade below node moving and collects the gains of moving it;
// the caller clears the marks.
void ReplicateSearch::collectMoveGains(int node) {
    markMoving(node);
    std::fill(gain_.begin(), gain_.end(), 0.0);
    const int joint = tree_.parent(node);
    const auto& slots = tree_.children(joint);
    const int sibling = slots[0] == node ? slots[1] : slots[0];
    scorer_->addMoveGains(tree_, movingTaxa(), node, joint, sibling, gain_);
}

// visit(node, sum) for every node below top (top included) in walking
// order, sum being gain_ summed down the path from top: the score (up to a
// constant) of attaching above it, or of rooting there.
template <class Visit>
void ReplicateSearch::walkBelow(int top, Visit&& visit) {
    stack_.assign(1, {top, gain_[static_cast<std::size_t>(top)]});
    while (!stack_.empty()) {
        const auto [node, sum] = stack_.back();
        stack_.pop_back();
        visit(node, sum);
        if (node < tree_.taxonCount()) continue;
        const auto& kids = tree_.children(node);
        stack_.push_back({kids[1], sum + gain_[static_cast<std::size_t>(kids[1])]});
        stack_.push_back({kids[0], sum + gain_[static_cast<std::size_t>(kids[0])]});
    }
}

// visit(u, gain) for every other rooting of the clade below node: on the
// edge above u, gaining what the walk sums (the edges above node's children
// are one edge, the present rooting, whose gain is 0).
template <class Visit>
void ReplicateSearch::walkRootings(int node, Visit&& visit) {
    walkBelow(node, [&](int u, double sum) {
        if (u != node && tree_.parent(u) != node) visit(u, sum);
    });
}

// The best node other than `current` to attach above (first in walking
// order among equals; -1 when there is none) and its claimed sum; the sum
// at `current` goes to atCurrent when asked.
std::pair<int, double> ReplicateSearch::bestPosition(int current, double* atCurrent) {
    std::pair<int, double> best{-1, -std::numeric_limits<double>::infinity()};
    walkBelow(tree_.root(), [&](int node, double sum) {
        if (node == current) {
            if (atCurrent != nullptr) *atCurrent = sum;
            return;
        }
        if (sum > best.second) best = {node, sum};
    });
    return best;
}

// The best other rooting of the clade below node and its gain ({-1, -inf}
// when it has none).
std::pair<int, double> ReplicateSearch::bestRooting(int node) {
    std::pair<int, double> best{-1, -std::numeric_limits<double>::infinity()};
    walkRootings(node, [&](int u, double gain) {
        if (gain > best.second) best = {u, gain};
    });
    return best;
}

bool ReplicateSearch::addTaxa(const std::vector<int>& order) {
    std::fill(placed_.begin(), placed_.end(), 0);
    tree_.reset(order[0], order[1]);
    placed_[static_cast<std::size_t>(order[0])] = placed_[static_cast<std::size_t>(order[1])] = 1;
    for (std::size_t i = 2; i < order.size(); ++i) {
        if (stopping()) return false;
        const int t = order[i];
        std::fill(gain_.begin(), gain_.end(), 0.0);
        movingTaxa_.assign(1, t);
        scorer_->addMoveGains(tree_, movingTaxa(), -1, -1, -1, gain_);
        const int where = bestPosition(-1, nullptr).first;
        const int joint = tree_.unusedInternalNode();
        tree_.reserveInternalNode();
        tree_.attachAbove(t, where, joint);
        placed_[static_cast<std::size_t>(t)] = 1;
        tree_.reindex();
    }
    return true;
}

void ReplicateSearch::markMoving(int node) {
    const auto taxa = tree_.taxaBelow(node);
    movingTaxa_.assign(taxa.begin(), taxa.end());
    for (auto t : movingTaxa_) moving_[static_cast<std::size_t>(t)] = 1;
}

void ReplicateSearch::clearMoving() {
    for (auto t : movingTaxa_) moving_[static_cast<std::size_t>(t)] = 0;
}

// Weight held by the statements a move can change, counted afresh on the
// present (indexed) tree.
double ReplicateSearch::heldAcross() { return scorer_->heldAcross(tree_, movingTaxa()); }

// Prunes the clade below node, roots it anew and puts it back where that
// adds most; true when that raised the score, as counted afresh.
bool ReplicateSearch::rearrange(int node) {
    collectMoveGains(node);
    const auto [rooting, rootingGain] = bestRooting(node);
    const int joint = tree_.parent(node);
    const auto detached = tree_.detach(node);
    double atSibling = 0;
    const auto [position, positionSum] = bestPosition(detached.sibling, &atSibling);
    tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    // The best move elsewhere as rooted now, or rooted anew anywhere.
    const double moveAlone = positionSum;
    const double rerooted = rootingGain + std::max(atSibling, positionSum);
    const double claimed = std::max(moveAlone, rerooted) + plan_.claimedGainError;
    bool moved = false;
    if (claimed > atSibling + plan_.tolerance) {
        const bool reroots = rerooted > moveAlone + plan_.tolerance;  // a tie keeps the rooting
        const int where = reroots && atSibling >= positionSum ? detached.sibling : position;
        const bool first = where == detached.sibling && detached.subtreeWasFirst;
        const double before = heldAcross();
        tree_.detach(node);
        const int undo = reroots ? tree_.reroot(node, rooting) : -1;
        tree_.attachAbove(node, where, joint, first);
        tree_.reindex();
        moved = heldAcross() > before + plan_.tolerance;
        if (!moved) {
            tree_.detach(node);
            if (reroots) tree_.reroot(node, undo);
            tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
            tree_.reindex();
        }
    }
    clearMoving();
    return moved;
}

// Rearranges until a round of every node moves nothing, or the cap of n^2
// moves (far above what a descent takes) is reached.
bool ReplicateSearch::descend(ReplicateOutcome& outcome) {
    const int nodes = tree_.nodeCount();
    const std::uint64_t cap = std::max<std::uint64_t>(16, static_cast<std::uint64_t>(nodes) * static_cast<std::uint64_t>(nodes) / 4);
    std::uint64_t moves = 0;
    int sinceImprovement = 0;
    for (int node = 0; sinceImprovement < nodes; node = (node + 1) % nodes) {
        if (stopping()) return false;
        if (node != tree_.root() && rearrange(node)) {
            sinceImprovement = 0;
            if (++moves >= cap) {
                outcome.moveCapReached = true;
                break;
            }
        } else {
            ++sinceImprovement;
        }
    }
    return true;
}

bool ReplicateSearch::ratchet(std::mt19937_64& random, ReplicateOutcome& outcome) {
    double current = score();
    for (int i = 0; i < plan_.ratchetIterations; ++i) {
        const std::string saved = treeCode(tree_);
        scorer_->reweigh({true, random()});
        const bool perturbedDone = descend(outcome);
        scorer_->reweigh({});
        if (!perturbedDone || !descend(outcome)) return false;
        const double reached = score();
        if (reached < current - plan_.tolerance) {
            tree_.assign(parentsOfCode(saved, taxonCount_));
        } else {
            current = reached;
        }
    }
    return true;
}

// The trees of the plateau's score one TBR move of the clade below node
// from the present tree (whole and indexed; claimed to hold current), added
// to queue when new; better is set when a move would pass that score. False
// once more trees than maxTrees were met. The tree is left as it was, index
// included.
bool ReplicateSearch::plateauNeighbours(int node, double current, std::vector<std::string>& queue,
                                        ReplicateOutcome& outcome, bool& better) {
    collectMoveGains(node);
    clearMoving();
    const double tolerance = plan_.tolerance;
    // Changes are measured from the plateau's score, not from this tree's
    // (which may lie below it within the tolerance), so that ties of ties
    // never drift away from it.
    const double deficit = plateauScore_ - current;
    rootings_.assign(1, {-1, 0.0});  // the present rooting first
    double bestRooting = 0;
    walkRootings(node, [&](int u, double gain) {
        bestRooting = std::max(bestRooting, gain);
        if (gain >= -2 * tolerance) rootings_.push_back({u, gain});
    });
    const int joint = tree_.parent(node);
    const auto detached = tree_.detach(node);
    double atSibling = 0;
    walkBelow(tree_.root(), [&](int v, double sum) {
        if (v == detached.sibling) atSibling = sum;
    });
    double bestPlace = atSibling;
    positions_.clear();
    walkBelow(tree_.root(), [&](int v, double sum) {
        bestPlace = std::max(bestPlace, sum);
        if (sum >= atSibling - 2 * tolerance) positions_.push_back({v, sum - atSibling});
    });
    if (bestRooting + bestPlace > atSibling + deficit + tolerance) better = true;
    bool room = true;
    for (std::size_t r = 0; r < rootings_.size() && room; ++r) {
        const auto [u, gain] = rootings_[r];
        const int undo = u == -1 ? -1 : tree_.reroot(node, u);
        for (std::size_t p = 0; p < positions_.size() && room; ++p) {
            const auto [v, change] = positions_[p];
            if ((u == -1 && v == detached.sibling) || std::abs(gain + change - deficit) > tolerance) continue;
            room = offerNeighbour(node, v, joint, current + gain + change, queue, outcome);
        }
        if (u != -1) tree_.reroot(node, undo);
    }
    tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    return room;
}

// Queues the tree with the detached clade below node attached above
// position (claimed to hold score), when new; false (and the limit noted)
// when the queue is full.
bool ReplicateSearch::offerNeighbour(int node, int position, int joint, double score,
                                     std::vector<std::string>& queue, ReplicateOutcome& outcome) {
    tree_.attachAbove(node, position, joint);
    std::string code = treeCode(tree_);
    tree_.detach(node);
    if (seen_.count(code) != 0) return true;
    if (queue.size() >= plan_.maxTrees) {
        outcome.limitReached = true;
        return false;
    }
    seen_.insert(code);
    queue.push_back(std::move(code));
    queueScores_.push_back(score);
    return true;
}

ReplicateOutcome ReplicateSearch::swapPlateau(const std::vector<std::string>& starts) {
    ReplicateOutcome outcome;
    if (starts.empty()) return outcome;
    // Whole trees, whether or not this search has run a replicate.
    std::fill(placed_.begin(), placed_.end(), 1);
    std::vector<std::string> queue = starts;
    seen_ = {starts.begin(), starts.end()};
    tree_.assign(parentsOfCode(starts.front(), taxonCount_));
    plateauScore_ = score();
    queueScores_.assign(queue.size(), plateauScore_);
    if (!plateau(queue, outcome)) return outcome;
    tree_.assign(parentsOfCode(queue.front(), taxonCount_));
    outcome.score = score();
    outcome.codes = std::move(queue);
    outcome.finished = true;
    return outcome;
}

ReplicateOutcome ReplicateSearch::descendFrom(const std::string& code) {
    ReplicateOutcome outcome;
    std::fill(placed_.begin(), placed_.end(), 1);
    tree_.assign(parentsOfCode(code, taxonCount_));
    if (!descend(outcome)) return outcome;
    outcome.codes.push_back(treeCode(tree_));
    outcome.score = score();
    outcome.finished = true;
    return outcome;
}

// Every tree of the best score reached from the queue's trees by TBR moves,
// breadth first, up to maxTrees; a better tree met on the way
// is descended from and its plateau taken instead.
bool ReplicateSearch::plateau(std::vector<std::string>& queue, ReplicateOutcome& outcome) {
    const int taxa = taxonCount_;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        tree_.assign(parentsOfCode(queue[next], taxa));
        bool better = false, room = true;
        for (int node = 0; node < tree_.nodeCount() && room && !better; ++node) {
            if (stopping()) return false;
            if (node != tree_.root()) room = plateauNeighbours(node, queueScores_[next], queue, outcome, better);
        }
        if (better) {
            if (!descend(outcome)) return false;
            if (score() > plateauScore_ + plan_.tolerance) {
                outcome.limitReached = false;
                queue.assign(1, treeCode(tree_));
                seen_ = {queue.front()};
                plateauScore_ = score();
                queueScores_.assign(1, plateauScore_);
                next = std::numeric_limits<std::size_t>::max();  // the loop's ++ makes it 0
                continue;
            }
        }
        if (!room) break;
    }
    return true;
}

std::vector<ReplicateSearch::ClaimedMove> ReplicateSearch::claimedMoves(const std::string& code, int node) {
    std::fill(placed_.begin(), placed_.end(), 1);
    tree_.assign(parentsOfCode(code, taxonCount_));
    collectMoveGains(node);
    clearMoving();
    rootings_.assign(1, {-1, 0.0});
    walkRootings(node, [&](int u, double gain) { rootings_.push_back({u, gain}); });
    const int joint = tree_.parent(node);
    const auto detached = tree_.detach(node);
    double atSibling = 0;
    positions_.clear();
    walkBelow(tree_.root(), [&](int v, double sum) {
        positions_.push_back({v, sum});
        if (v == detached.sibling) atSibling = sum;
    });
    tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    std::vector<ClaimedMove> claims;
    for (const auto& [u, gain] : rootings_)
        for (const auto& [v, sum] : positions_) claims.push_back({u, v, gain + sum - atSibling});
    return claims;
}

double ReplicateSearch::score() { return scorer_->score(tree_); }

// Whether to stop, after reporting progress from the calling thread.
bool ReplicateSearch::stopping() {
    if (progress_) control_.report(progress_);
    return control_.cancelled();
}

}  // namespace kelvoran
