#include "core/character_list.h"

#include <charconv>

#include "core/ascii_case.h"

namespace kelvoran {
namespace {

constexpr std::int64_t kNumberLimit = 1000000000000LL;

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A whole number, saturating far past any matrix so that a huge one is
// still reported as beyond it.
std::int64_t numberOf(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        if (value < kNumberLimit) value = value * 10 + (c - '0');
    }
    return value;
}

// "7" or "." as a range end.
std::optional<std::int64_t> endOf(std::string_view text) {
    if (text == ".") return CharacterListItem::kLast;
    if (allDigits(text)) return numberOf(text);
    return std::nullopt;
}

}  // namespace

std::string characterSetKey(std::string_view name) { return foldedCase(name); }

ParsedCharacterList parseCharacterList(std::string_view text) {
    ParsedCharacterList parsed;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
        std::string_view word = text.substr(i, end - i);
        i = end;
        CharacterListItem item;
        std::string_view range = word;
        const std::size_t slash = word.find('\\');
        if (slash != std::string_view::npos) {
            const std::string_view step = word.substr(slash + 1);
            range = word.substr(0, slash);
            if (!allDigits(step) || numberOf(step) == 0) {
                parsed.problem.append("bad step in '").append(word).append("'");
                return parsed;
            }
            item.step = numberOf(step);
        }
        const std::size_t dash = range.find('-');
        const std::optional<std::int64_t> first = endOf(range.substr(0, dash));
        const std::optional<std::int64_t> last = dash == std::string_view::npos ? first : endOf(range.substr(dash + 1));
        if (first && last && *first != 0 && *last != 0) {
            item.first = *first;
            item.last = *last;
        } else if (slash == std::string_view::npos && dash == std::string_view::npos && !allDigits(word)) {
            item.name = std::string(word);
        } else {
            parsed.problem.append("'").append(word).append("' is not a character, a range or a set name");
            return parsed;
        }
        parsed.items.push_back(std::move(item));
    }
    if (parsed.items.empty()) parsed.problem = "the list is empty";
    return parsed;
}

ResolvedCharacters resolveCharacterList(const CharacterList& list, std::int64_t characterCount,
                                        const CharacterSetLookup& sets) {
    ResolvedCharacters resolved;
    resolved.chosen.assign(static_cast<std::size_t>(characterCount), false);
    for (const CharacterListItem& item : list) {
        if (!item.name.empty()) {
            if (characterSetKey(item.name) == "all") {
                resolved.chosen.assign(resolved.chosen.size(), true);
                continue;
            }
            const std::vector<bool>* set = sets ? sets(item.name) : nullptr;
            if (set == nullptr) {
                resolved.problem = "no character set named '" + item.name + "'";
                return resolved;
            }
            for (std::size_t c = 0; c < resolved.chosen.size() && c < set->size(); ++c) {
                if ((*set)[c]) resolved.chosen[c] = true;
            }
            continue;
        }
        const std::int64_t first = item.first == CharacterListItem::kLast ? characterCount : item.first;
        const std::int64_t last = item.last == CharacterListItem::kLast ? characterCount : item.last;
        if (last < first) {
            resolved.problem = "the range " + std::to_string(first) + "-" + std::to_string(last) + " runs backwards";
            return resolved;
        }
        if (first < 1 || last > characterCount) {
            const std::int64_t beyond = first < 1 ? first : last;
            resolved.problem = "character " + std::to_string(beyond) + " is beyond the matrix of " +
                               std::to_string(characterCount) + " characters";
            resolved.beyondMatrix = true;
            return resolved;
        }
        for (std::int64_t c = first; c <= last; c += item.step) resolved.chosen[static_cast<std::size_t>(c - 1)] = true;
    }
    return resolved;
}

}  // namespace kelvoran
