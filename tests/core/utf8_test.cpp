// The strict UTF-8 decoder: well-formed sequences at the edges of every row
// of Unicode's table of well-formed byte sequences, and ill-formed ones
// (overlong forms, surrogates, noncharacters' neighbours, beyond U+10FFFF,
// cut short) split into the steps a reader writes one U+FFFD for each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace kelvoran {
namespace {

// Each step of text: its code point when well-formed, -1 per ill-formed step.
std::vector<long> steps(const std::string& text) {
    // A step of length 0 would leave at unchanged and the loop would never end, so every step must
    // cover at least one byte.
    std::vector<long> out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = decodeUtf8(text, at);
        EXPECT_GE(step.length, 1u);
        if (!step.wellFormed) {
            // An ill-formed step must still report U+FFFD, the character a reader writes in its
            // place.
            EXPECT_EQ(step.codePoint, kReplacementCharacter);
        }
        out.push_back(step.wellFormed ? static_cast<long>(step.codePoint) : -1);
        at += step.length;
    }
    return out;
}

// A label for messages, the bytes to decode, and the steps they must split into.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<long> steps;
};

// Covers both ends of each row, including rows that limit the second byte; E0, for example, needs
// at least A0, so E0 A0 80 is the lowest three-byte form.
TEST(Utf8, WellFormedSequencesDecodeToTheirCharacter) {
    const std::vector<Case> cases = {
        {"ASCII", "A\x7f", {0x41, 0x7f}},
        {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
        {"E0 row", "\xE0\xA0\x80", {0x800}},
        {"E1..EC rows", "\xE1\x80\x80\xEC\xBF\xBF", {0x1000, 0xCFFF}},
        {"ED row below the surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"EE..EF rows", "\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBF", {0xE000, 0xFFFD, 0xFFFF}},
        {"F0 row", "\xF0\x90\x80\x80", {0x10000}},
        {"F1..F3 rows", "\xF1\x80\x80\x80\xF3\xBF\xBF\xBF", {0x40000, 0xFFFFF}},
        {"F4 row up to U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(steps(c.bytes), c.steps) << c.what;
}

// Only a valid prefix joins one step. E2 82 then A gives one ill-formed step and then 0x41. In ED
// A0 80, A0 is not an allowed second byte after ED, so each of the three bytes is a step of its
// own.
TEST(Utf8, IllFormedSequencesAreStepsOverTheirLongestPossiblePrefix) {
    const std::vector<Case> cases = {
        {"overlong NUL", "\xC0\x80", {-1, -1}},
        {"overlong two-byte lead C1", "\xC1\xBF", {-1, -1}},
        {"overlong three bytes", "\xE0\x80\x80", {-1, -1, -1}},
        {"overlong three bytes, highest", "\xE0\x9F\xBF", {-1, -1, -1}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {-1, -1, -1, -1}},
        {"high surrogate", "\xED\xA0\x80", {-1, -1, -1}},
        {"low surrogate", "\xED\xBF\xBF", {-1, -1, -1}},
        {"beyond U+10FFFF after F4", "\xF4\x90\x80\x80", {-1, -1, -1, -1}},
        {"lead F5", "\xF5\x80\x80\x80", {-1, -1, -1, -1}},
        {"leads F8, FE, FF", "\xF8\xFE\xFF", {-1, -1, -1}},
        {"lone continuation bytes", "\x80\x9B\xBF", {-1, -1, -1}},
        {"three-byte character cut short", "\xE2\x82" "A", {-1, 0x41}},
        {"four-byte character cut at the end", "\xF0\x9F\x98", {-1}},
        {"a lead then a lead", "\xE2\xE2\x82\xAC", {-1, 0x20AC}},
        {"Latin-1 text", "M\xFCller", {0x4D, -1, 0x6C, 0x6C, 0x65, 0x72}},
    };
    for (const Case& c : cases) EXPECT_EQ(steps(c.bytes), c.steps) << c.what;
}

TEST(Utf8, NoncharactersAreTheSixtySixOfUnicode) {
    int count = 0;
    // All 1,114,112 code points are tried; the 66 are FDD0..FDEF (32) plus the last two of each of
    // the 17 planes (34).
    for (char32_t c = 0; c <= 0x10FFFF; ++c) count += isNoncharacter(c) ? 1 : 0;
    EXPECT_EQ(count, 66);
    // The range edges: both ends of FDD0..FDEF, the plane ends in the first two planes, and the
    // very last code point.
    for (std::uint32_t c : {0xFDD0u, 0xFDEFu, 0xFFFEu, 0xFFFFu, 0x1FFFEu, 0x10FFFFu}) EXPECT_TRUE(isNoncharacter(c)) << c;
    // Their neighbours just outside the ranges, including U+FFFD itself.
    for (std::uint32_t c : {0xFDCFu, 0xFDF0u, 0xFFFDu, 0x10000u, 0x41u}) EXPECT_FALSE(isNoncharacter(c)) << c;
}

}  // namespace
}  // namespace kelvoran
