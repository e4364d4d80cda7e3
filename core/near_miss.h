#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kelvoran {

// Whether an unknown word looks like a slip for a known one, letters compared
// regardless of case: the known word with letters added or cut at its end
// (a plural, a shortened word; both at least four letters), or within one
// edit of it (two for known words of six letters or more), a swap of
// neighbouring letters counting as one edit. A word equal to the known one is
// no slip.
bool isNearMiss(std::string_view word, std::string_view known);

// The first of the known words that word is a near miss of, if any.
std::optional<std::string_view> nearMissAmong(std::string_view word, std::span<const std::string_view> known);

}  // namespace kelvoran
