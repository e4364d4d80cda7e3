/*
 * Runs the heuristic search over either triples or per-character scores, both through a factory
 * that builds one MoveScorer for each thread. Replicates run across the threads, and their
 * outcomes are merged in replicate order into the best trees and into a pool of trees for fusing.
 * After every replicate has finished, and unless the search was cancelled, the pool is fused and
 * the best trees' plateau is swapped, both using the first thread's search. The result then takes
 * its score, counts, trees and strict consensus from the best trees.
 */
#include "search/heuristic_search.h"

#include <map>
#include <mutex>

#include "search/best_trees.h"
#include "search/character_scores.h"
#include "search/replicate_search.h"
#include "search/tree_fusing.h"
#include "search/triple_index.h"
#include "search/triple_scorer.h"

namespace kelvoran {

namespace {

// Takes replicates' outcomes as they finish and merges them in replicate
// order, holding only those that finished ahead of an earlier one.
class OrderedMerge {
public:
    OrderedMerge(double tolerance, std::size_t maxTrees)
        : best_(tolerance, maxTrees), pool_(tolerance, kFusingPoolSize), tolerance_(tolerance) {}

    // Outcomes wait in waiting_, keyed by replicate, and merged_ is the next replicate to merge.
    // Each call drains every consecutive one present. For example, if 2 arrives first it waits;
    // when 0 arrives only 0 is merged, and when 1 arrives both 1 and 2 are merged. The lock
    // serialises every merge.
    void add(std::size_t replicate, ReplicateOutcome outcome) {
        const std::lock_guard lock(mutex_);
        waiting_.emplace(replicate, std::move(outcome));
        for (auto next = waiting_.find(merged_); next != waiting_.end(); next = waiting_.find(merged_)) {
            merge(next->second);
            waiting_.erase(next);
            ++merged_;
        }
    }

    BestTrees& best() { return best_; }
    const FusingPool& pool() const { return pool_; }
    int hits() const { return hits_; }
    int run() const { return run_; }
    bool moveCapReached() const { return moveCapReached_; }

private:
    // Each finished replicate offers its first tree to the fusing pool, even one that cannot
    // compete. hits_ restarts at a strictly better score, so it ends as the count of replicates at
    // the final best. Unfinished outcomes are not counted in run_.
    void merge(const ReplicateOutcome& outcome) {
        if (!outcome.finished) return;
        ++run_;
        moveCapReached_ = moveCapReached_ || outcome.moveCapReached;
        if (!outcome.codes.empty()) pool_.offer(outcome.score, outcome.codes.front());
        if (!best_.competes(outcome.score)) return;
        if (best_.empty() || outcome.score > best_.best() + tolerance_) hits_ = 0;
        ++hits_;
        for (const auto& code : outcome.codes)
            if (!best_.offer(outcome.score, code)) break;
        if (outcome.limitReached) best_.markLimitReached();
    }

    std::mutex mutex_;
    std::map<std::size_t, ReplicateOutcome> waiting_;
    std::size_t merged_ = 0;
    BestTrees best_;
    FusingPool pool_;
    double tolerance_;
    int hits_ = 0, run_ = 0;
    bool moveCapReached_ = false;
};

// What the replicates score trees by: a scorer for each thread.
struct ScoredStatements {
    int taxonCount;
    double total;
    double ties;  // scores this close are equal
    // Called once per thread and once more for fusing, so no scorer's work space is shared.
    std::function<std::unique_ptr<MoveScorer>()> makeScorer;
    double tolerance() const { return ties; }
};

// The replicates' trees fused, the result offered to the best trees; when it
// beats every replicate's, no replicate reached the best score. True when a
// descent stopped at its cap of moves.
bool fuseReplicateTrees(const FusingPool& pool, const ScoredStatements& statements, ReplicateSearch& search,
                        SearchControl& control, BestTrees& best, SearchResult& result) {
    // Fusing needs at least two trees.
    if (pool.trees().size() < 2) return false;
    const std::unique_ptr<MoveScorer> scorer = statements.makeScorer();
    TreeFuser fuser(*scorer, statements.taxonCount, best.tolerance());
    const ReplicateOutcome fused = fusePool(pool.trees(), fuser, search, control, best.tolerance());
    if (!fused.finished) return false;
    // A fused tree better than the best by more than the tolerance means no replicate reached the
    // final score.
    if (fused.score > best.best() + best.tolerance()) result.replicatesAtBest = 0;
    best.offer(fused.score, fused.codes.front());
    return fused.moveCapReached;
}

// The plateau of the replicates' best trees, swapped once for them all
// rather than once a replicate: they mostly share it.
void swapPlateau(ReplicateSearch& search, BestTrees& best, SearchResult& result) {
    // The codes are copied, and the score and limit recorded, before the plateau's trees are
    // offered to best.
    std::vector<std::string> starts;
    for (const auto* code : best.codes()) starts.push_back(*code);
    const double before = best.best();
    const bool limitReached = best.limitReached();
    ReplicateOutcome plateau = search.swapPlateau(starts);
    if (!plateau.finished) return;
    // No replicate reached a better tree found on the plateau.
    if (plateau.score > before + best.tolerance()) result.replicatesAtBest = 0;
    for (const auto& code : plateau.codes) best.offer(plateau.score, code);
    // The earlier limit carries over only when the plateau stayed within the tolerance of the old
    // score.
    if (plateau.limitReached || (limitReached && plateau.score <= before + best.tolerance())) best.markLimitReached();
}

SearchResult searchReplicates(const ScoredStatements& statements, const SearchSettings& settings,
                              SearchControl& control, double claimedGainError) {
    ReplicatePlan plan;
    plan.seed = settings.seed;
    // A negative ratchet setting means the default for this many taxa.
    plan.ratchetIterations = settings.ratchet >= 0 ? settings.ratchet : defaultRatchet(statements.taxonCount);
    // At least one tree is kept even when settings.maxTrees is 0, so that the score and consensus
    // are still found; trees are returned only when it is positive.
    plan.maxTrees = static_cast<std::size_t>(std::max(settings.maxTrees, 1));
    plan.tolerance = statements.tolerance();
    plan.hasWeight = statements.total > 0;
    plan.claimedGainError = claimedGainError;

    const int replicates = std::max(settings.replicates, 1);
    // There are never more threads than replicates.
    const int threads = std::min(control.threadCount(), replicates);
    std::atomic<int> done{0};
    // The share of replicates done; only the first thread's search reports it from inside its
    // replicates.
    auto share = [&] { return static_cast<double>(done.load()) / replicates; };
    std::vector<ReplicateSearch> searches;
    for (int t = 0; t < threads; ++t)
        searches.emplace_back(statements.makeScorer(), statements.taxonCount, plan, control,
                              t == 0 ? std::function<double()>(share) : nullptr);

    OrderedMerge merge(plan.tolerance, plan.maxTrees);
    forEachIndex(
        static_cast<std::size_t>(replicates), threads,
        [&](int worker, std::size_t replicate) {
            // Each worker uses its own search, indexed by worker.
            ReplicateOutcome outcome = searches[static_cast<std::size_t>(worker)].run(replicate);
            const bool finished = outcome.finished;
            merge.add(replicate, std::move(outcome));
            done.fetch_add(1, std::memory_order_relaxed);
            return finished;
        },
        [&] { control.report(share); });

    SearchResult result;
    result.total = statements.total;
    BestTrees& best = merge.best();
    // Read before fusing and the plateau, either of which may reset it to 0.
    result.replicatesAtBest = merge.hits();
    bool fusedToCap = false;
    if (plan.hasWeight && settings.fuse && !control.cancelled())
        fusedToCap = fuseReplicateTrees(merge.pool(), statements, searches.front(), control, best, result);
    // With no weight every tree ties, so there is nothing to fuse or swap.
    if (plan.hasWeight && !control.cancelled()) swapPlateau(searches.front(), best, result);
    result.cancelled = control.cancelled();
    result.score = best.best();
    result.treesFound = best.size();
    result.treeLimitReached = best.limitReached();
    result.replicatesRun = merge.run();
    result.moveCapReached = merge.moveCapReached() || fusedToCap;
    std::vector<Tree> trees = best.trees(statements.taxonCount);
    // The consensus is taken from every best tree kept, even when the trees are not returned.
    result.consensus = strictConsensusOf(trees, statements.taxonCount);
    if (settings.maxTrees > 0) result.trees = std::move(trees);
    return result;
}

}  // namespace

int defaultRatchet(int taxonCount) { return taxonCount >= kLeastTaxaForRatchet ? kDefaultRatchet : 0; }

SearchResult heuristicSearch(const TripleTable& table, const SearchSettings& settings, SearchControl& control,
                             double claimedGainError) {
    // The triple index outlives searchReplicates, and every scorer reads it through the captured
    // reference.
    const TripleIndex triples(table);
    const ScoredStatements statements{table.taxonCount(), table.total(), table.tolerance(),
                                      [&] { return std::make_unique<TripleScorer>(triples); }};
    return searchReplicates(statements, settings, control, claimedGainError);
}

SearchResult heuristicSearch(const CharacterScores& scores, const SearchSettings& settings, SearchControl& control) {
    const ScoredStatements statements{scores.taxonCount(), scores.total(), scores.tolerance(),
                                      [&] { return std::make_unique<CharacterScorer>(scores); }};
    // The character search injects no gain error.
    return searchReplicates(statements, settings, control, 0);
}

}  // namespace kelvoran
