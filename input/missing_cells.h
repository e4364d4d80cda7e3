#pragma once

#include <vector>

#include "core/report.h"
#include "input/nexus_matrix.h"

namespace kelvoran {

// "Warning: N cells read as missing: G gaps, P polymorphic, U uncertain, O
// others" for the characters converted (excluded[c] leaves character c out;
// empty: none is), when any cell of them is; O the cells that held the
// MISSING symbol, so that the parts add up to N.
void warnOfMissingCells(const std::vector<MissingCellCounts>& byCharacter, const std::vector<bool>& excluded,
                        Report& report);

}  // namespace kelvoran
