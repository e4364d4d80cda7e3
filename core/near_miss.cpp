#include "core/near_miss.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/ascii_case.h"

namespace kelvoran {
namespace {

constexpr std::size_t kShortestPrefix = 4;
constexpr std::size_t kShortWord = 5;

// Insertions, deletions, substitutions and swaps of neighbours that turn one
// text into the other (each part of the text edited once).
std::size_t typingDistance(std::string_view from, std::string_view to) {
    const std::size_t columns = to.size() + 1;
    // Three rows of the table: the one two rows up serves the swaps.
    std::vector<std::size_t> twoUp(columns), up(columns), row(columns);
    for (std::size_t j = 0; j < columns; ++j) up[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t substitution = up[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            row[j] = std::min({up[j] + 1, row[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                row[j] = std::min(row[j], twoUp[j - 2] + 1);
            }
        }
        std::swap(twoUp, up);
        std::swap(up, row);
    }
    return up[to.size()];
}

}  // namespace

bool isNearMiss(std::string_view word, std::string_view known) {
    const std::string a = foldedCase(word);
    const std::string b = foldedCase(known);
    if (a == b) return false;
    const std::string_view shorter = a.size() < b.size() ? a : b;
    const std::string_view longer = a.size() < b.size() ? b : a;
    if (shorter.size() >= kShortestPrefix && longer.starts_with(shorter)) return true;
    return typingDistance(a, b) <= (b.size() > kShortWord ? 2u : 1u);
}

std::optional<std::string_view> nearMissAmong(std::string_view word, std::span<const std::string_view> known) {
    for (std::string_view candidate : known) {
        if (isNearMiss(word, candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace kelvoran
