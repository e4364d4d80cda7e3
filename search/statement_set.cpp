/*
 * Validates and merges weighted statements: each is checked for range, distinct taxa and a finite
 * non-negative weight, and its pair is put in ascending order. The list is then sorted so that
 * equal (pairA, pairB, third) keys sit together and are summed into one entry. Entries whose sum
 * is zero are dropped, and the total is accumulated last.
 */
#include "search/statement_set.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kelvoran {

std::variant<StatementSet, std::string> mergeStatements(int taxonCount, std::vector<WeightedStatement> statements) {
    if (taxonCount < 0) return std::string("Error: the number of taxa cannot be negative");
    for (auto& s : statements) {
        const bool inRange = s.pairA >= 0 && s.pairA < taxonCount && s.pairB >= 0 && s.pairB < taxonCount &&
                             s.third >= 0 && s.third < taxonCount;
        if (!inRange || s.pairA == s.pairB || s.pairA == s.third || s.pairB == s.third)
            return std::string("Error: a statement names a taxon outside the matrix or one taxon twice");
        // The negated comparison also rejects NaN, since every comparison with NaN is false.
        if (!(s.weight >= 0) || !std::isfinite(s.weight))
            return std::string("Error: a statement weight is negative or not a number");
        // Swapping before the sort gives (x,y|z) and (y,x|z) one key, so their weights merge.
        if (s.pairA > s.pairB) std::swap(s.pairA, s.pairB);
    }
    auto key = [](const WeightedStatement& s) { return std::tie(s.pairA, s.pairB, s.third); };
    std::sort(statements.begin(), statements.end(),
              [&](const WeightedStatement& a, const WeightedStatement& b) { return key(a) < key(b); });

    StatementSet set;
    set.taxonCount = taxonCount;
    for (const auto& s : statements) {
        if (!set.statements.empty() && key(set.statements.back()) == key(s))
            set.statements.back().weight += s.weight;
        else
            set.statements.push_back(s);
    }
    std::erase_if(set.statements, [](const WeightedStatement& s) { return s.weight == 0; });
    for (const auto& s : set.statements) set.total += s.weight;
    return set;
}

}  // namespace kelvoran
