// Which unknown words are taken for slips of known ones: the reader names
// such a word with a later failure, so a word that is no slip must not be.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/near_miss.h"

namespace kelvoran {
namespace {

TEST(NearMiss, SlipsAreOneOrTwoEditsOrACutOrLengthenedWord) {
    struct Case {
        std::string word, known;
        bool slip;
    };
    const std::vector<Case> cases = {
        {"DIMENSION", "DIMENSIONS", true},   // a letter short
        {"dimensions", "DIMENSIONS", false}, // the same word, case aside
        {"TAXLABLES", "TAXLABELS", true},    // neighbours swapped
        {"TAXALABELS", "TAXLABELS", true},
        {"CHARSETS", "CHARSET", true},
        {"DIMENS", "DIMENSIONS", true},      // cut short
        {"EXCL", "EXCLUDE", true},
        {"EXC", "EXCLUDE", false},           // too short a cut to tell
        {"CTYPES", "CTYPE", true},
        {"CTPYE", "CTYPE", true},
        {"TREESET", "TYPESET", true},        // two edits of a long word: the caller lists TREESET as known
        {"LSET", "EXSET", false},            // two edits of a short word
        {"PRSET", "EXSET", false},
        {"WTSET", "EXSET", false},
        {"SET", "EXSET", false},
        {"TAXSET", "TYPESET", false},
        {"FORMAT", "MATRIX", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNearMiss(c.word, c.known), c.slip) << c.word << " for " << c.known;
    }
}

TEST(NearMiss, TheFirstKnownWordThatFitsIsNamed) {
    const std::vector<std::string_view> known = {"CHARSET", "CHARLABELS", "CHARSTATELABELS"};
    EXPECT_EQ(nearMissAmong("CHARSTATELABEL", known), std::optional<std::string_view>("CHARSTATELABELS"));
    EXPECT_EQ(nearMissAmong("CHARS", known), std::optional<std::string_view>("CHARSET"));
    EXPECT_EQ(nearMissAmong("MATRIX", known), std::nullopt);
}

}  // namespace
}  // namespace kelvoran
