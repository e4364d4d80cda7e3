/*
 * Adds up the per-character missing-cell counts of the converted characters and hands the total to
 * warnMissingCells.
 */
#include "input/missing_cells.h"

#include <ostream>

namespace kelvoran {

void warnOfMissingCells(const std::vector<MissingCellCounts>& byCharacter, const std::vector<bool>& excluded,
                        Report& report) {
    MissingCellCounts sum;
    for (std::size_t c = 0; c < byCharacter.size(); ++c) {
        // An excluded vector shorter than byCharacter keeps every character past its end, so an
        // empty one keeps them all.
        if (c < excluded.size() && excluded[c]) continue;
        sum.missing += byCharacter[c].missing;
        sum.gaps += byCharacter[c].gaps;
        sum.polymorphic += byCharacter[c].polymorphic;
        sum.uncertain += byCharacter[c].uncertain;
    }
    warnMissingCells(sum, report.err());
}

}  // namespace kelvoran
