#include "input/missing_cells.h"

#include <ostream>

namespace kelvoran {

void warnOfMissingCells(const std::vector<MissingCellCounts>& byCharacter, const std::vector<bool>& excluded,
                        Report& report) {
    MissingCellCounts sum;
    for (std::size_t c = 0; c < byCharacter.size(); ++c) {
        if (c < excluded.size() && excluded[c]) continue;
        sum.missing += byCharacter[c].missing;
        sum.gaps += byCharacter[c].gaps;
        sum.polymorphic += byCharacter[c].polymorphic;
        sum.uncertain += byCharacter[c].uncertain;
    }
    if (sum.total() == 0) return;
    report.err() << "Warning: " << sum.total() << " cells read as missing: " << sum.gaps << " gaps, " << sum.polymorphic
                 << " polymorphic, " << sum.uncertain << " uncertain, " << sum.missing << " others" << std::endl;
}

}  // namespace kelvoran
