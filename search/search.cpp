#include "search/search.h"

#include "search/exact_search.h"
#include "search/heuristic_search.h"
#include "search/search_control.h"
#include "search/statement_set.h"

namespace kelvoran {

namespace {

// Fewer than three taxa: one tree, and no statement to hold.
SearchResult onlyTree(int taxonCount, bool exact) {
    SearchResult result;
    result.exact = exact;
    result.optimalTreeCount = exact ? 1 : 0;
    result.consensus = Tree::star(taxonCount);
    result.trees.push_back(result.consensus);
    result.treesFound = 1;
    return result;
}

}  // namespace

std::variant<SearchResult, SearchError> searchTrees(int taxonCount, std::vector<WeightedStatement> statements,
                                                   const SearchSettings& settings) {
    if (settings.method == SearchMethod::Exact && taxonCount > kLargestExact)
        return SearchError{"Error: exact tree search holds at most 24 taxa", kSearchErrorExitCode};
    auto merged = mergeStatements(taxonCount, std::move(statements));
    if (auto* message = std::get_if<std::string>(&merged)) return SearchError{*message, kSearchErrorExitCode};
    const auto& set = std::get<StatementSet>(merged);

    const bool exact = settings.method == SearchMethod::Exact ||
                       (settings.method == SearchMethod::Automatic && taxonCount <= kLargestAutomaticExact);
    if (taxonCount < 3) {
        SearchResult result = onlyTree(taxonCount, exact);
        if (settings.maxTrees <= 0) result.trees.clear();
        return result;
    }
    SearchControl control(settings);
    SearchResult result = exact ? exactSearch(set, settings, control) : heuristicSearch(set, settings, control);
    if (settings.progress && !result.cancelled) settings.progress(1.0);
    return result;
}

bool treeHolds(const Tree& tree, int i, int j, int k) { return tree.holds(i, j, k); }

double scoreTree(const Tree& tree, const std::vector<WeightedStatement>& statements) {
    double held = 0;
    for (const auto& s : statements)
        if (tree.holds(s.pairA, s.pairB, s.third)) held += s.weight;
    return held;
}

}  // namespace kelvoran
