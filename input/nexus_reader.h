#pragma once

#include <map>
#include <ostream>
#include <string_view>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/nexus_matrix.h"
#include "input/nexus_symbols.h"
#include "input/text_mode_file.h"

namespace kelvoran {

// What a NEXUS file says about its characters besides their cells.
struct NexusCharacterInfo {
    // DATATYPE of each character (MIXED data), or one entry for them all.
    std::vector<NexusDatatype> datatypes;
    bool mixed = false;
    // The symbols start with 0 and 1, so that states 0 and 1 read the same
    // with the numeric kinds and the symbol kinds.
    bool zeroOneFirst = true;
    // CHARSETs by characterSetKey, one flag per character.
    std::map<std::string, std::vector<bool>> characterSets;
    // Ordered characters by CTYPE, the default TYPESET or DEFTYPE.
    std::vector<bool> ordered;
    bool declaresOrdered = false;
    // Why the declared types cannot be used (a type other than ordered and
    // unordered), as the run ends when they are: the full message.
    std::string typeProblem;
    // Characters excluded by EXSET * and by EXCLUDE of PAUP and MRBAYES blocks.
    std::vector<bool> excluded;
    // The reader said already that declared ordered characters are not used.
    bool orderedUnusedWarned = false;
    // Ordered characters named by a list that cannot be resolved.
    bool orderedUnresolved = false;
    // Per character: its cells read as missing, by what they held.
    std::vector<MissingCellCounts> missingCells;
    // Per character: each state's place among the declared symbols, the
    // order an ordered character steps through.
    StatePlaces statePlaces;
};

inline constexpr std::string_view kOrderedUnusedWarning =
    "Warning: ordered characters declared in the file are not used; every character is read as the input kind says";

// With a kind given (other than mixed), says once that the file's ordered
// characters are not used, when one of those taking part (not excluded;
// excluded empty for all) is declared ordered.
void warnOrderedUnused(const NexusCharacterInfo& info, const std::vector<bool>& excluded, std::ostream& err);

// Each ordered character's states renumbered by their places among its
// declared symbols, so that it is recoded one step per symbol (SYMBOLS
// "0-9 A-Z": from 9 to A is one step). ordered and sourceOfColumn (null:
// the same numbering) are per column of m; no places (a file of another
// format): m unchanged.
void placeOrderedStatesAsDeclared(Matrix& m, const StatePlaces& places, const std::vector<bool>& ordered,
                                  const std::vector<std::int32_t>* sourceOfColumn);

struct NexusFile {
    Matrix matrix;
    NexusCharacterInfo characters;
};

// Reads the first DATA or CHARACTERS block of a NEXUS file into a Matrix,
// and the character sets, types and exclusions of ASSUMPTIONS, SETS, PAUP
// and MRBAYES blocks. The file is open at its first byte (after a byte-order
// mark). Rows come in the order of a TAXA block before it, if there is one,
// else of the matrix. kind decodes the cells; kindGiven: the user chose it,
// so types the file declares are not used (and said so). Warnings go to
// report.err(); a file that cannot be read ends the run with
// "Cannot read NEXUS file: ..." and -12, a state the input kind cannot take
// with -6 or -7, and dimensions beyond the limits with -9 or -5.
NexusFile readNexusFile(TextModeFile& file, InputType kind, bool kindGiven, Report& report);

// The matrix alone, read with a kind the user gave, and the missing-cells
// warning for all its characters.
Matrix readNexusMatrix(TextModeFile& file, InputType kind, Report& report);

}  // namespace kelvoran
