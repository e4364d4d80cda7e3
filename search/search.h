#pragma once

// Tree search over three-item statements: the rooted binary trees on which
// the statements' summed weight held is largest.
//
// A tree holds (i,j|k) when one of its clusters contains i and j but not k.
// Score = weight held, total = weight of all statements, fit = score/total.
// Scores within 1e-9 * total of each other count as equal everywhere.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "search/tree.h"
#include "search/tree_count.h"
#include "search/weighted_statement.h"

namespace kelvoran {

enum class SearchMethod {
    Automatic,  // exact up to kLargestAutomaticExact taxa, heuristic above
    Exact,      // every optimal tree counted, up to kLargestExact taxa
    Heuristic,  // random addition and subtree pruning and regrafting, any size
};

inline constexpr int kLargestAutomaticExact = 20;
inline constexpr int kLargestExact = 24;

struct SearchSettings {
    SearchMethod method = SearchMethod::Automatic;
    int replicates = 20;   // heuristic: random addition orders
    int maxTrees = 100;    // trees returned at most
    std::uint64_t seed = 1;  // heuristic: the same seed gives the same trees
    int threads = 0;       // 0: as many as the machine has (the result does not depend on it)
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
    // Heuristic: distinct best trees kept. Exact: trees listed (min(count, maxTrees)).
    std::size_t treesFound = 0;
    // Binary trees, at most maxTrees. Exact: in the order of searchTrees'
    // listing rule (see exact_search.h). Heuristic: in the order found.
    std::vector<Tree> trees;
    // Strict consensus: the clusters of every optimal tree (exact) or of every
    // tree kept (heuristic).
    Tree consensus;
    bool cancelled = false;  // stopped by the cancel flag; the rest may be partial

    double fit() const { return total > 0 ? score / total : 1.0; }
};

struct SearchError {
    std::string message;
    int exitCode;
};

inline constexpr int kSearchErrorExitCode = -10;

// Searches the trees of taxonCount taxa for the statements (merged inside:
// the same pair and third summed). Fails before any work when the exact
// search is asked for more than kLargestExact taxa, or a statement is malformed.
std::variant<SearchResult, SearchError> searchTrees(int taxonCount, std::vector<WeightedStatement> statements,
                                                   const SearchSettings& settings);

// Whether the tree holds (i,j|k); i, j, k distinct taxa of the tree.
bool treeHolds(const Tree& tree, int i, int j, int k);

// Weight of the statements the tree holds.
double scoreTree(const Tree& tree, const std::vector<WeightedStatement>& statements);

}  // namespace kelvoran
