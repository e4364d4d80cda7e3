#include "search/replicate_search.h"

#include <algorithm>
#include <limits>
#include <numeric>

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

void ReplicateSearch::collectGains(int node, int joint, int sibling) {
    std::fill(gain_.begin(), gain_.end(), 0.0);
    scorer_->addMoveGains(tree_, movingTaxa(), node, joint, sibling, gain_);
}

// visit(node, sum) for every node of the tree in walking order, sum being
// the score (up to a constant) of attaching above it.
template <class Visit>
void ReplicateSearch::walkPositions(Visit&& visit) {
    stack_.assign(1, {tree_.root(), gain_[static_cast<std::size_t>(tree_.root())]});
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

// The best node to attach above (first in walking order among equals) and
// its claimed sum; the sum at `current` goes to atCurrent when asked.
std::pair<int, double> ReplicateSearch::bestPosition(int current, double* atCurrent) {
    std::pair<int, double> best{-1, -std::numeric_limits<double>::infinity()};
    walkPositions([&](int node, double sum) {
        if (node == current) {
            if (atCurrent != nullptr) *atCurrent = sum;
        } else {
            sum += plan_.claimedGainError;
        }
        if (sum > best.second) best = {node, sum};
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
        movingTaxa_.assign(1, t);
        collectGains(-1, -1, -1);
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

// Weight held by the statements the move changes, counted afresh on the
// present (indexed) tree.
double ReplicateSearch::heldAcross() { return scorer_->heldAcross(tree_, movingTaxa()); }

// Prunes the subtree below node and puts it back where it adds most; true
// when that raised the score, as counted afresh.
bool ReplicateSearch::regraft(int node) {
    markMoving(node);
    const int joint = tree_.parent(node);
    const auto& slots = tree_.children(joint);
    const int sibling = slots[0] == node ? slots[1] : slots[0];
    collectGains(node, joint, sibling);

    const auto detached = tree_.detach(node);
    double atSibling = 0;
    const auto [best, claimed] = bestPosition(detached.sibling, &atSibling);
    tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    bool moved = false;
    if (claimed > atSibling + plan_.tolerance) {
        const double before = heldAcross();
        tree_.detach(node);
        tree_.attachAbove(node, best, joint);
        tree_.reindex();
        moved = heldAcross() > before + plan_.tolerance;
        if (!moved) {
            tree_.detach(node);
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
        if (node != tree_.root() && regraft(node)) {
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

// The trees of this score one move from the present tree (whole and
// indexed), added to queue when new; better is set when a move would raise
// the score. False once more trees than maxTrees were met.
bool ReplicateSearch::plateauNeighbours(int node, std::vector<std::string>& queue, ReplicateOutcome& outcome,
                                        bool& better) {
    markMoving(node);
    const int joint = tree_.parent(node);
    const auto& slots = tree_.children(joint);
    const int sibling = slots[0] == node ? slots[1] : slots[0];
    collectGains(node, joint, sibling);
    clearMoving();

    const auto detached = tree_.detach(node);
    double atSibling = 0;
    walkPositions([&](int v, double sum) {
        if (v == detached.sibling) atSibling = sum;
    });
    positions_.clear();
    walkPositions([&](int v, double sum) {
        if (v == detached.sibling) return;
        if (sum > atSibling + plan_.tolerance) better = true;
        else if (sum >= atSibling - plan_.tolerance) positions_.push_back(v);
    });
    bool room = true;
    for (const int v : positions_) {
        tree_.attachAbove(node, v, joint);
        std::string code = treeCode(tree_);
        tree_.detach(node);
        if (seen_.count(code) != 0) continue;
        if (queue.size() >= plan_.maxTrees) {
            outcome.limitReached = true;
            room = false;
            break;
        }
        seen_.insert(code);
        queue.push_back(std::move(code));
    }
    tree_.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    return room;
}

ReplicateOutcome ReplicateSearch::swapPlateau(const std::vector<std::string>& starts) {
    ReplicateOutcome outcome;
    if (starts.empty()) return outcome;
    // Whole trees, whether or not this search has run a replicate.
    std::fill(placed_.begin(), placed_.end(), 1);
    std::vector<std::string> queue = starts;
    seen_ = {starts.begin(), starts.end()};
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

// Every tree of the best score reached from the queue's trees by moves of
// one subtree, breadth first, up to maxTrees; a better tree met on the way
// is descended from and its plateau taken instead.
bool ReplicateSearch::plateau(std::vector<std::string>& queue, ReplicateOutcome& outcome) {
    const int taxa = taxonCount_;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        tree_.assign(parentsOfCode(queue[next], taxa));
        bool better = false, room = true;
        for (int node = 0; node < tree_.nodeCount() && room && !better; ++node) {
            if (stopping()) return false;
            if (node != tree_.root()) room = plateauNeighbours(node, queue, outcome, better);
        }
        if (better) {
            const double before = score();
            if (!descend(outcome)) return false;
            if (score() > before + plan_.tolerance) {
                outcome.limitReached = false;
                queue.assign(1, treeCode(tree_));
                seen_ = {queue.front()};
                next = std::numeric_limits<std::size_t>::max();  // the loop's ++ makes it 0
                continue;
            }
        }
        if (!room) break;
    }
    return true;
}

double ReplicateSearch::score() { return scorer_->score(tree_); }

// Whether to stop, after reporting progress from the calling thread.
bool ReplicateSearch::stopping() {
    if (progress_) control_.report(progress_);
    return control_.cancelled();
}

}  // namespace kelvoran
