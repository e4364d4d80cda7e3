#include "cli/option_hint.h"

#include <algorithm>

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
