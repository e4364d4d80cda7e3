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

// The cells of an xread command after its dimensions, read up to its ";".
struct TntMatrix {
    std::vector<std::string> names;
    std::vector<std::vector<std::int8_t>> rows;
    TntBlockKind kind = TntBlockKind::Numeric;
    MissingCellCounts missing;
};

// Reads the rows of an xread command: NTAX rows of a name and NCHAR cells, or
// blocks after "&" whose rows hold the same number of cells each. kind
// decodes the cells as the input kind does.
TntMatrix readTntMatrixRows(NexusTokenizer& bytes, std::int32_t characterCount, std::int32_t taxonCount,
                            const TntStateSettings& states, InputType kind);

}  // namespace kelvoran
