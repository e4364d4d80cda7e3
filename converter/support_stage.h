#pragma once

#include <string>

#include "converter/tree_stage.h"
#include "search/search.h"

namespace kelvoran {

// After the search's lines: with resampling asked for, the replicates, the
// line "Groups of the best tree with support >= 50 %: K of G" and the
// support files' texts; with -svg the picture of the consensus; on a
// terminal (up to 60 taxa) the consensus drawn as text on standard error.
// title: the picture's title line.
void addSupportAndPicture(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                          const SearchResult& result, const std::string& title, TreeFiles& files,
                          ConversionSummary& summary);

}  // namespace kelvoran
