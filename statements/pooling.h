#pragma once

#include <cstdint>
#include <vector>

#include "statements/column_selection.h"
#include "statements/statement_plan.h"
#include "statements/unique_reduction.h"

namespace kelvoran {

// "-pool": identical statement columns merged across characters. The first
// column of each group keeps its place; its weight is the sum of the group's.
struct PooledColumns {
    ColumnSelection kept;         // over the columns of the full statement matrix
    std::int64_t count = 0;
    std::vector<double> weights;  // per pooled column, in column order
};

// Two columns are identical exactly when they hold the same statement: the
// same pair and third taxon and, unless the output is binary, the same
// states. characterWeights: the weight of each source character's columns,
// or null for a weight of 1 per column. Only the columns reduction keeps
// take part.
PooledColumns poolStatements(const StatementInput& input, const StatementColumns& columns,
                             const UniqueReduction& reduction, bool binaryOutput,
                             const std::vector<float>* characterWeights);

}  // namespace kelvoran
