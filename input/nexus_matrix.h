#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "input/nexus_symbols.h"
#include "input/nexus_tokenizer.h"

namespace kelvoran {

// How the rows of a MATRIX command are laid out.
struct NexusMatrixLayout {
    std::int32_t rowCount = 0;  // NTAX: rows the matrix holds
    std::int32_t characterCount = 0;
    bool interleaved = false;
    bool labels = true;
    // Keys (nexusNameKey) of the TAXA block the rows belong to, in its
    // order; null when the matrix names taxa of its own.
    const std::vector<std::string>* taxonKeys = nullptr;
};

// Cells read as missing, by what they held.
struct MissingCellCounts {
    std::int64_t missing = 0;
    std::int64_t gaps = 0;
    std::int64_t polymorphic = 0;
    std::int64_t uncertain = 0;
    std::int64_t total() const { return missing + gaps + polymorphic + uncertain; }
};

// One warning line counting the cells read as missing, when there are any.
void warnMissingCells(const MissingCellCounts& missing, std::ostream& err);

struct NexusMatrixCells {
    // Rows in TAXA order when taxonKeys was given (taxa absent from the
    // matrix left out), else in matrix order. Names as the matrix wrote them;
    // empty without labels.
    std::vector<std::int32_t> taxonIndices;  // TAXA index of each row (with taxonKeys)
    std::vector<std::string> names;
    std::vector<std::vector<std::int8_t>> rows;
    MissingCellCounts missing;
};

// Case-folded name with "_" read as a blank: two names with the same key
// name the same taxon.
std::string nexusNameKey(std::string_view name);

// Reads the cells of a MATRIX command, its ";" included. Ends the run on a
// malformed matrix (-12) and on a state the input kind cannot take (-6, -7).
NexusMatrixCells readNexusMatrixCells(NexusTokenizer& tokenizer, const NexusMatrixLayout& layout,
                                      const CellDecoder& decoder, std::ostream& err);

}  // namespace kelvoran
