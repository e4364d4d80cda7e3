/*
 * Tells which cell fields count as words for KindEvidence, and prints the warning that no cell of
 * a text matrix decoded as a state.
 */
#include "input/kind_evidence.h"

#include <ostream>

#include "core/printable.h"

namespace kelvoran {

bool KindEvidence::isWord(std::string_view field) {
    const std::size_t first = field.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const std::size_t last = field.find_last_not_of(" \t");
    // Only blanks and tabs are trimmed, so "  ? " becomes "?" and is no word; a field of blanks
    // alone was refused above.
    const std::string_view word = field.substr(first, last - first + 1);
    return word != "?" && word != "-" && word != ".";
}

void warnIfNoCellIsAState(const std::optional<WordWithoutState>& cell, const std::string& taxonName,
                          std::string_view kindOption, Report& report) {
    // An empty cell means some cell was a state or no word was seen, so nothing is printed.
    if (!cell) return;
    report.err() << "Warning: no cell of the matrix is a state under " << kindOption << " (first such cell '"
                 << printable(cell->word) << "', taxon " << printable(taxonName) << ", character " << cell->character
                 << "); is the input kind right? (-idna, -ip)" << std::endl;
}

}  // namespace kelvoran
