// The symbol list of a NEXUS file: the output kind's own list, with every
// written symbol it lacks appended in state order.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "output/symbol_lists.h"

namespace kelvoran {
namespace {

std::uint64_t statesOf(std::initializer_list<int> states) {
    std::uint64_t bits = 0;
    for (int v : states) bits |= 1ull << v;
    return bits;
}

TEST(SymbolLists, WrittenSymbolsTheListLacksAreAppendedInStateOrder) {
    struct Case {
        const char* what;
        OutputType type;
        std::uint64_t written;
        std::string expected;
    };
    const std::string multistate = " 0 1 2 3 4 5 6 7 8 9 : < = > @ A B C D E F G H I J K";
    const std::string dna = " A C G T U R Y S W K M B D H V";
    const std::string protein = " A C D E F G H I K L M N P Q R S T V W Y";
    const std::vector<Case> cases = {
        {"binary output writes 0 and 1 whatever the states", OutputType::Binary, statesOf({0, 7, 30}), " 0 1"},
        {"multistate within the list", OutputType::Multistate, statesOf({0, 1, 2, 25}), multistate},
        // State 26 is written "L", state 30 "P".
        {"multistate beyond K", OutputType::Multistate, statesOf({30, 0, 26}), multistate + " L P"},
        // State 15 is "A", 17 "C"; state 0 is "0" and 19 is "E".
        {"DNA within the list", OutputType::DnaRna, statesOf({15, 17}), dna},
        {"DNA with digits and E", OutputType::DnaRna, statesOf({19, 0, 15}), dna + " 0 E"},
        // State 16 is "B", 38 "X".
        {"protein with B and X", OutputType::Protein, statesOf({38, 16, 15}), protein + " B X"},
        {"nothing written", OutputType::Multistate, 0, multistate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(declaredSymbols(c.type, c.written), c.expected);
    }
}

}  // namespace
}  // namespace kelvoran
