#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// One item of a list of characters: a number, a range "3-7" or "3-." with an
// optional step "\2", "." for the last character, or the name of a character
// set ("ALL" names every character). Numbers are 1-based as written.
struct CharacterListItem {
    static constexpr std::int64_t kLast = -1;  // "." where a number stands
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
    std::string name;  // a set's name instead of numbers; empty otherwise
};
using CharacterList = std::vector<CharacterListItem>;

// Whether text is one or more decimal digits, and their value, saturating
// far past any matrix so that a huge number is still reported as beyond it.
bool allDigits(std::string_view text);
std::int64_t saturatingNumber(std::string_view digits);

// Reads a list as written on the command line: items separated by blanks or
// commas. The reason why not, when the text is no list.
struct ParsedCharacterList {
    CharacterList items;
    std::string problem;
};
ParsedCharacterList parseCharacterList(std::string_view text);

// A list resolved against a matrix of characterCount characters: one flag
// per character. A set's name is looked up in `sets` (null: none known).
struct ResolvedCharacters {
    std::vector<bool> chosen;
    std::string problem;     // empty when resolved
    bool beyondMatrix = false;  // the problem is a number past the last character
};
using CharacterSetLookup = std::function<const std::vector<bool>*(std::string_view name)>;
ResolvedCharacters resolveCharacterList(const CharacterList& list, std::int64_t characterCount,
                                        const CharacterSetLookup& sets);

// Case-folded set name: NEXUS names are case-insensitive.
std::string characterSetKey(std::string_view name);

}  // namespace kelvoran
