#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/limits.h"

namespace kelvoran {

// The source matrix as a reader hands it on: one row of state values per
// taxon (a negative value is missing), the names as read and the outgroup.
struct Matrix {
    // Taxon names exactly as read (not widened or cut); row order.
    std::vector<std::string> names;
    // rows[t][c]: state of taxon t at character c; every row has characterCount entries.
    std::vector<std::vector<std::int8_t>> rows;
    std::int32_t characterCount = 0;
    // Row of the outgroup taxon, -1 when there is none.
    std::int32_t outgroupIndex = -1;
    // The names come from a NEXUS file, where "_" and a blank are one character.
    bool nexusNames = false;

    std::int32_t taxonCount() const { return static_cast<std::int32_t>(rows.size()); }
};

}  // namespace kelvoran
