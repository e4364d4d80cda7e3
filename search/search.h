#pragma once

// Tree search over three-item statements: the rooted binary trees on which
// the statements' summed weight held is largest.
//
// A tree holds (i,j|k) when one of its clusters contains i and j but not k.
// Score = weight held, total = weight of all statements, fit = score/total.
// Scores within 1e-9 * total of each other count as equal everywhere (only
// equal ones when every weight is a whole number).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/failure.h"
#include "search/character_scores.h"
#include "search/search_limits.h"
#include "search/tree.h"
#include "search/tree_count.h"
#include "search/triple_table.h"
#include "search/weighted_statement.h"

namespace kelvoran {

enum class SearchMethod {
    Automatic,  // exact up to kLargestAutomaticExact taxa, heuristic above
    Exact,      // every optimal tree counted, up to kLargestExact taxa
    Heuristic,  // random addition, rearrangement, the ratchet; any size
};

// What one search is asked to do. The search keeps no state between calls,
// so several may run at once (on resampled tables, say).
struct SearchSettings {
    SearchMethod method = SearchMethod::Automatic;
    int replicates = kDefaultReplicates;  // heuristic: random addition orders
    int maxTrees = kDefaultMaxTrees;      // best trees kept, returned and in the consensus, at most
    std::uint64_t seed = kDefaultSeed;    // heuristic: the same seed gives the same trees
    int threads = 0;   // 0: as many as the machine has (the result does not depend on it)
    int ratchet = -1;  // heuristic: ratchet iterations per replicate; -1: by the number of taxa
    bool fuse = true;  // heuristic: fuse the replicates' trees (off only to measure what it adds)
    // Checked in the long loops; once true the search stops and reports cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Called now and then (at most about ten times a second) from the calling
    // thread with the share of the work done, 0..1. May be empty.
    std::function<void(double fractionDone)> progress;
};

struct SearchResult {
    bool exact = false;
    double score = 0;  // weight held by the best trees
    double total = 0;  // weight of all statements
    // Exact: number of optimal rooted binary trees (every tree when there are
    // no statements; 1 for fewer than three taxa). Heuristic: 0.
    TreeCount optimalTreeCount = 0;
    // Distinct best trees found and kept (at most maxTrees). Exact: trees listed (min(count, maxTrees)).
    std::size_t treesFound = 0;
    // Heuristic: whether more best trees were met than maxTrees keeps.
    bool treeLimitReached = false;
    // Heuristic: replicates run, and how many of them reached the best score.
    int replicatesRun = 0;
    int replicatesAtBest = 0;
    // Heuristic: a descent stopped at its cap of moves (a fault in the move
    // bookkeeping, as no real descent comes near it); the trees are still sound.
    bool moveCapReached = false;
    // Binary trees, at most maxTrees. Exact: in the order of the listing rule
    // (see exact_search.h). Heuristic: in the order found.
    std::vector<Tree> trees;
    // Strict consensus: the clusters of every optimal tree (exact) or of every
    // tree kept (heuristic).
    Tree consensus;
    bool cancelled = false;  // stopped by the cancel flag; the rest may be partial

    double fit() const { return total > 0 ? score / total : 1.0; }
};

// How a search fails: the run's failure value (exit code and message).
using SearchError = Failure;

// Searches the trees for the statements summed in the table (sealed).
// Fails before any work when the exact search is asked for more than
// kLargestExact taxa, and with "Error: not enough memory for tree search"
// when memory runs out (in any of its threads).
std::variant<SearchResult, SearchError> findBestTrees(const TripleTable& table, const SearchSettings& settings);

// A heuristic search (whatever settings.method says) on statements kept per
// character, for matrices whose distinct triples take too much memory.
std::variant<SearchResult, SearchError> findBestTrees(const CharacterScores& scores, const SearchSettings& settings);

// About the bytes the statements take summed per distinct triple for the
// search (table and index): statementCount bounds the triples.
std::uint64_t tripleFormBytes(int taxonCount, std::uint64_t statementCount);

// The same for a list of statements (summed into a table first); also fails
// when a statement is malformed.
std::variant<SearchResult, SearchError> findBestTrees(int taxonCount, const std::vector<WeightedStatement>& statements,
                                                      const SearchSettings& settings);

}  // namespace kelvoran
