#pragma once

#include <cstddef>
#include <string_view>

namespace kelvoran {

// One step through text that should be UTF-8: the character that starts at
// a byte, or the bytes that cannot start one.
struct Utf8Step {
    char32_t codePoint;  // U+FFFD where not wellFormed
    std::size_t length;  // bytes taken, at least 1
    bool wellFormed;
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The step at text[at] (at < text.size()). Only the byte sequences Unicode
// calls well-formed are characters: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. Anything else is one ill-formed step over its longest
// prefix that could still have begun a character (at least its first byte),
// so that a reader writing U+FFFD per step writes as many as browsers do.
Utf8Step decodeUtf8(std::string_view text, std::size_t at);

// Whether a character is one Unicode keeps out of interchange: U+FDD0..U+FDEF
// and the last two of every plane (U+FFFE, U+FFFF, U+1FFFE, ...).
inline bool isNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

}  // namespace kelvoran
