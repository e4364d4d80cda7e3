#pragma once

#include <string>
#include <vector>

#include "core/column_selection.h"
#include "core/report.h"
#include "output/tree_files.h"
#include "statements/statement_plan.h"

namespace kelvoran {

// What the search takes from a run: its statements (those a reduction keeps,
// with their weights) and how to report.
struct TreeSearchInput {
    const StatementInput& input;
    const StatementColumns& columns;
    const ColumnSelection* kept;                      // null: every column
    const std::vector<float>* characterWeights;       // per column of the matrix converted; null: weight 1
    const std::vector<std::string>& names;            // taxon names as read
    // The source characters converted (those -chars, -exclude and EXSET
    // leave), which resampling draws from; 0: one per source character with
    // columns. Ordered input passes its count, as a constant ordered
    // character has no recoded column but is still a character to draw.
    std::size_t characters = 0;
};

// Fails before any work when an exact search is asked for more taxa than it holds.
void checkTreeSearchSize(const ConvertOptions& options, int taxonCount);

// Searches the trees that hold the most statement weight, prints the
// search's lines and returns what its files hold; fills the summary's result.
TreeFiles searchTrees(const TreeSearchInput& search, const ConvertOptions& options, Report& report,
                      ConversionSummary& summary);

}  // namespace kelvoran
