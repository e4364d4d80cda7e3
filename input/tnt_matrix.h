#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/kinds.h"
#include "input/nexus_matrix.h"
#include "input/nexus_symbols.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {

// The kinds of cells an xread block may hold ("&[num]" and so on).
enum class TntBlockKind { Numeric, Dna, Protein, Continuous };

// TNT has 32 states, 0-9 then A-V.
inline constexpr int kTntStates = 32;

// What "nstates" declared: how many states a numeric cell may take, and the
// kind of a block that names none.
struct TntStateSettings {
    int states = kTntStates;
    TntBlockKind defaultKind = TntBlockKind::Numeric;
};

// A run of one taxon's cells: the character it starts at (from 0) and how
// many of the taxon's stored cells, taken in order, it holds.
struct TntCellRun {
    std::int32_t firstCharacter = 0;
    std::int32_t length = 0;
};

// The cells of an xread command after its dimensions, read up to its ";".
// Each taxon's cells are stored as the file gives them, with the runs they
// fill; the characters of blocks that leave a taxon out are not, so what is
// kept grows with the file rather than with NTAX times NCHAR.
struct TntMatrix {
    std::vector<std::string> names;
    std::vector<std::vector<std::int8_t>> cells;
    std::vector<std::vector<TntCellRun>> runs;
    TntBlockKind kind = TntBlockKind::Numeric;
    MissingCellCounts missing;  // the cells left out among them
};

// Reads the rows of an xread command: NTAX rows of a name and NCHAR cells, or
// blocks after "&" whose rows hold the same number of cells each. Blocks
// that leave out far more cells than the file holds end the run (-12). kind
// decodes the cells as the input kind does.
TntMatrix readTntMatrixRows(NexusTokenizer& bytes, std::int32_t characterCount, std::int32_t taxonCount,
                            const TntStateSettings& states, InputType kind);

// The matrix's rows, characterCount cells each, missing where no run of the
// taxon reaches. Empties read's cells as it goes.
std::vector<std::vector<std::int8_t>> assembleRows(TntMatrix& read, std::int32_t characterCount);

}  // namespace kelvoran
