#pragma once

#include <cstdint>
#include <string>

#include "core/column_map.h"

namespace kelvoran {

// A weight in general notation with three significant digits: ties round away
// from zero on the exact value, the exponent has at least three digits
// (1.23e-005), trailing zeros and a bare point are dropped, zero is "0".
std::string characterWeightText(float weight);

// A sum of weights, or a weight that is no character's own: "%.6g".
std::string summedWeightText(double weight);

// The weight of a written column as the NEXUS weights block and the weights
// file write it: fractional weights of characters with three significant
// digits; pooled sums with "%.6g", or as whole counts without fractional
// weights.
std::string columnWeightText(const ColumnMap& map, std::int64_t column, std::int32_t sourceCharacter);

// The characters of columnWeightText over every written column of the map, added
// up: one step per character block for fractional weights of characters, one
// per column for pooled sums.
std::uint64_t columnWeightTextBytes(const ColumnMap& map);

}  // namespace kelvoran
