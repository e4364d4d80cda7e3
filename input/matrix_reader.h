#pragma once

#include <string_view>
#include <vector>

#include "core/report.h"
#include "core/kinds.h"
#include "core/matrix.h"

namespace kelvoran {

class TextModeFile;

// Longest line (its line end included) is one less than this: a name and
// the longest taxon line, each symbol followed by a separator.
inline constexpr std::size_t kLineLimit = kNameWidth + 2 * kLongestTaxonLine;

// Splits a line at ";" and ","; runs of separators make one, and no field is
// ever empty. Blanks and tabs belong to the fields.
void splitLine(std::string_view line, std::vector<std::string_view>& tokens);

// Reads a semicolon matrix from the open file: one taxon per line, the
// optional "Out" line naming the outgroup. Ends the run on a bad file.
Matrix readTextMatrix(TextModeFile& file, InputType kind, Report& report);

}  // namespace kelvoran
