/*
 * Entry points of the tree search. They check the request, send it to the exact or the heuristic
 * search, and turn running out of memory into a failure value instead of an exception. A list of
 * statements is checked and summed into a sealed triple table, then searched like any table.
 * Per-character scores always take the heuristic path. Fewer than three taxa skip the search and
 * return the one star tree.
 */
#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "search/exact_search.h"
#include "search/heuristic_search.h"
#include "search/search_control.h"
#include "search/triple_index.h"

namespace kelvoran {

namespace {

// Fewer than three taxa: one tree, and no statement to hold.
SearchResult onlyTree(int taxonCount, bool exact) {
    SearchResult result;
    result.exact = exact;
    // The exact path counts this one tree as optimal and runs no replicates; the heuristic path
    // reports a count of 0 and one replicate that reached the best.
    result.optimalTreeCount = exact ? 1 : 0;
    result.consensus = Tree::star(taxonCount);
    result.trees.push_back(result.consensus);
    result.treesFound = 1;
    result.replicatesRun = result.replicatesAtBest = exact ? 0 : 1;
    return result;
}

SearchError outOfMemory() { return SearchError{exit_code::kRunError, "Error: not enough memory for tree search"}; }

// True when an index lies outside [0, taxonCount) or two of the three coincide. With taxonCount 0,
// every statement is malformed.
bool malformed(int taxonCount, const WeightedStatement& s) {
    auto inRange = [&](std::int32_t t) { return t >= 0 && t < taxonCount; };
    return !inRange(s.pairA) || !inRange(s.pairB) || !inRange(s.third) || s.pairA == s.pairB || s.pairA == s.third ||
           s.pairB == s.third;
}

// Runs search(control) unless there are fewer than three taxa; memory
// running out is the search's failure.
template <class Search>
std::variant<SearchResult, SearchError> guardedSearch(int taxonCount, bool exact, const SearchSettings& settings,
                                                      Search&& search) {
    try {
        if (taxonCount < 3) {
            SearchResult result = onlyTree(taxonCount, exact);
            // With maxTrees at zero or below, the list is emptied, while the consensus and
            // treesFound stay.
            if (settings.maxTrees <= 0) result.trees.clear();
            return result;
        }
        SearchControl control(settings);
        SearchResult result = search(control);
        // A cancelled search leaves progress where it stopped. Otherwise the last report is always
        // 1.0, whatever the 100 ms throttle let through before.
        if (settings.progress && !result.cancelled) settings.progress(1.0);
        return result;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (const std::length_error&) {
        return outOfMemory();
    }
}

}  // namespace

std::variant<SearchResult, SearchError> findBestTrees(const TripleTable& table, const SearchSettings& settings) {
    const int taxonCount = table.taxonCount();
    if (settings.method == SearchMethod::Exact && taxonCount > kLargestExact)
        return SearchError{exit_code::kRunError, "Error: exact tree search holds at most 24 taxa"};
    // Automatic turns exact only up to kLargestAutomaticExact taxa. An Exact request above
    // kLargestExact has already failed above, so an exact search never gets more taxa than that.
    const bool exact = settings.method == SearchMethod::Exact ||
                       (settings.method == SearchMethod::Automatic && taxonCount <= kLargestAutomaticExact);
    return guardedSearch(taxonCount, exact, settings, [&](SearchControl& control) {
        return exact ? exactSearch(table, settings, control) : heuristicSearch(table, settings, control);
    });
}

std::variant<SearchResult, SearchError> findBestTrees(const CharacterScores& scores, const SearchSettings& settings) {
    return guardedSearch(scores.taxonCount(), false, settings,
                         [&](SearchControl& control) { return heuristicSearch(scores, settings, control); });
}

std::uint64_t tripleFormBytes(int taxonCount, std::uint64_t statementCount) {
    const auto n = static_cast<std::uint64_t>(std::max(taxonCount, 0));
    // Distinct triples number at most n choose 3. Dividing by 2 and then by 3 in this order keeps
    // each division exact, since n(n-1) is even and n(n-1)(n-2) is a multiple of 6. For example, 5
    // taxa give 5·4/2 = 10, then ·3 = 30, then /3 = 10. The guards keep n-1 and n-2 from wrapping
    // below zero for 0 or 1 taxa.
    const std::uint64_t triples = std::min(statementCount, n * (n > 0 ? n - 1 : 0) / 2 * (n > 1 ? n - 2 : 0) / 3);
    return TripleTable::bytesFor(taxonCount, statementCount, triples) + triples * TripleIndex::kBytesPerTriple;
}

std::variant<SearchResult, SearchError> findBestTrees(int taxonCount, const std::vector<WeightedStatement>& statements,
                                                      const SearchSettings& settings) {
    if (taxonCount < 0) return SearchError{exit_code::kRunError, "Error: the number of taxa cannot be negative"};
    // Checked before the statements, so an oversized exact request fails before any checking or
    // table building.
    if (settings.method == SearchMethod::Exact && taxonCount > kLargestExact)
        return SearchError{exit_code::kRunError, "Error: exact tree search holds at most 24 taxa"};
    for (const auto& s : statements) {
        if (malformed(taxonCount, s))
            return SearchError{exit_code::kRunError, "Error: a statement names a taxon outside the matrix or one taxon twice"};
        // Written as !(w >= 0) so that NaN, for which every comparison is false, is refused with
        // the negatives. isfinite refuses infinities.
        if (!(s.weight >= 0) || !std::isfinite(s.weight))
            return SearchError{exit_code::kRunError, "Error: a statement weight is negative or not a number"};
    }
    try {
        TripleTable table(taxonCount);
        for (const auto& s : statements) table.add(s.pairA, s.pairB, s.third, s.weight);
        table.seal();
        return findBestTrees(table, settings);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

}  // namespace kelvoran
