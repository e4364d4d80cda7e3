#pragma once

#include <string>
#include <variant>
#include <vector>

#include "search/weighted_statement.h"

namespace kelvoran {

// The statements a search works on: each (pair, third) once with its summed
// weight, pairA < pairB, ordered by (pairA, pairB, third); statements whose
// weight sums to zero are left out, as they can never tell trees apart.
struct StatementSet {
    int taxonCount = 0;
    std::vector<WeightedStatement> statements;
    double total = 0;  // summed weight of all statements

    // Scores this close to each other count as equal: sums of the same
    // weights taken in different orders differ in their last bits.
    double tolerance() const { return 1e-9 * total; }
};

// Merges the statements, or says why they cannot be searched: a taxon outside
// 0..taxonCount-1, a taxon named twice in one statement, or a weight that is
// negative or not a number.
std::variant<StatementSet, std::string> mergeStatements(int taxonCount, std::vector<WeightedStatement> statements);

}  // namespace kelvoran
