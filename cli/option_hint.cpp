#include "cli/option_hint.h"

#include <algorithm>
#include <numeric>

namespace kelvoran {
namespace {

constexpr std::size_t kLargestHintedDistance = 2;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::size_t editDistance(std::string_view from, std::string_view to) {
    // One row of the table at a time: previous[j] is the distance between
    // the first i - 1 characters of from and the first j of to.
    std::vector<std::size_t> previous(to.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    std::vector<std::size_t> current(to.size() + 1);
    for (std::size_t i = 1; i <= from.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[to.size()];
}

std::string optionHint(std::string_view argument, const std::vector<CommandLineOption>& options) {
    const std::string asked = lowerCase(argument.substr(0, argument.find('=')));
    const CommandLineOption* closest = nullptr;
    std::size_t best = kLargestHintedDistance + 1;
    for (const CommandLineOption& option : options) {
        const std::size_t distance = editDistance(asked, option.name);
        // Edits that replace all of a short word suggest nothing: "-x" is
        // not a slip for "-nex", nor "-zz" for "-ib".
        const std::size_t withDash = std::min(asked.size(), option.name.size());
        if (distance < best && distance + 1 < withDash) {
            best = distance;
            closest = &option;
        }
    }
    const std::string listed = "(kelvoran --help lists every option)";
    return closest == nullptr ? listed : "Did you mean " + shownName(*closest) + "? " + listed;
}

}  // namespace kelvoran
