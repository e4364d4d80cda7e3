#pragma once

#include <cstddef>
#include <string_view>

namespace kelvoran {

// The number of single-character insertions, deletions and substitutions
// that turn one text into the other.
std::size_t editDistance(std::string_view from, std::string_view to);

}  // namespace kelvoran
