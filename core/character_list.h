#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"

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
    // The numbers as typed, for messages: a huge one saturates.
    std::string firstText, lastText;
    std::size_t token = 0;  // index of the item's first token
};
using CharacterList = std::vector<CharacterListItem>;

// Whether text is one or more decimal digits, and their value, saturating
// far past any matrix so that a huge number is still reported as beyond it.
bool allDigits(std::string_view text);
std::int64_t saturatingNumber(std::string_view digits);

// A list as its reader splits it: words (numbers, ".", set names) and the
// marks "-" (a range) and "\" (a step). A quoted word is always a name.
struct ListToken {
    std::string text;
    bool mark = false;
    bool quoted = false;
};

// What can be wrong with a list's syntax; the caller words it, knowing where
// the list came from.
enum class ListProblem { UnexpectedMark, NoRangeEnd, BadStep, ZeroStep };
using ListFailure = std::function<Failure(ListProblem problem, std::size_t token)>;

// The one reader of character lists: those of the command line (-chars=,
// -exclude=, -ordered=) and of NEXUS sets, types and exclusions. Throws the
// Failure that failure makes for a malformed list; an empty list is empty.
CharacterList parseCharacterList(const std::vector<ListToken>& tokens, const ListFailure& failure);

// The command line's spelling: items separated by blanks or commas, each a
// word such as "3-7\2". Every problem, 0 as a character included, is named
// with the word: failure gets the word and whether its step is at fault.
using WordFailure = std::function<Failure(std::string_view word, bool badStep)>;
CharacterList parseCharacterListText(std::string_view text, const WordFailure& failure);

// A list resolved against a matrix of characterCount characters: one flag
// per character. A set's name is looked up in `sets` (null: none known).
// A list that names no character of the matrix throws failure(reason).
using CharacterSetLookup = std::function<const std::vector<bool>*(std::string_view name)>;
std::vector<bool> resolveCharacterList(const CharacterList& list, std::int64_t characterCount,
                                       const CharacterSetLookup& sets,
                                       const std::function<Failure(const std::string& reason)>& failure);

// A set name as looked up: NEXUS names are case-insensitive, and "_" stands
// for a blank there (a set 'my set' is named my_set on the command line).
std::string characterSetKey(std::string_view name);

}  // namespace kelvoran
