#pragma once

#include <cstdint>
#include <ostream>

#include "core/column_selection.h"
#include "statements/statement_plan.h"

namespace kelvoran {

// "-mus": within the columns of one source character, a column identical to a
// later one is dropped. Only the binary columns recoded from one ordered
// character can repeat a statement: statement (i, j | t) of binary column k
// is repeated in column k + 1 exactly when i and j are still "1" there (t,
// being "0" at k, stays "0"). So repeats follow from the recoded layout and
// need no table of the statements.
struct UniqueReduction {
    std::int64_t keptCount = 0;
    // Empty when every column is kept.
    ColumnSelection kept;
    bool keepsAll() const { return kept.columnCount() == 0; }
};

std::int64_t countUniqueStatements(const StatementInput& input, const StatementColumns& columns);

// Prints one line per dropped column, in column order, and returns the kept
// columns.
UniqueReduction reduceUniqueStatements(const StatementInput& input, const StatementColumns& columns,
                                       std::ostream& out);

}  // namespace kelvoran
