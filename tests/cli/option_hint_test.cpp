// The second line of an unknown option's message: the option meant, when one
// is close enough to be a slip, else where the options are listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_hint.h"

namespace kelvoran {
namespace {

TEST(OptionHint, EditDistanceCountsInsertionsDeletionsAndSubstitutions) {
    struct Case {
        std::string from, to;
        std::size_t distance;
    };
    const std::vector<Case> cases = {
        {"", "", 0}, {"-nex", "-nex", 0}, {"-nexus", "-nex", 2}, {"-nx", "-nex", 1},
        {"-nax", "-nex", 1}, {"-outdri", "-outdir", 2}, {"", "-ib", 3}, {"abc", "xyz", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editDistance(c.from, c.to), c.distance) << c.from << " " << c.to;
        EXPECT_EQ(editDistance(c.to, c.from), c.distance) << c.to << " " << c.from;
    }
}

TEST(OptionHint, SuggestsTheClosestOptionWithinTwoEdits) {
    const std::string listed = "(kelvoran --help lists every option)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-nexus", "Did you mean -nex? " + listed},
        {"-PHY", "Did you mean -phy? " + listed},  // case does not count
        {"-tre", "Did you mean -tree[=exact|heuristic]? " + listed},
        {"-maxtree=5", "Did you mean -maxtrees=N? " + listed},
        {"-replicates=0", "Did you mean -replicates=N? " + listed},  // the name is right, the value not
        // Edits that replace a whole short word suggest nothing.
        {"-i", listed},
        {"-x", listed},
        {"-zz", listed},
        {"-", listed},
        {"", listed},
        {"m.txt", listed},
        {"--verbose", listed},
    };
    for (const auto& [argument, hint] : cases) EXPECT_EQ(optionHint(argument, commandLineOptions()), hint) << argument;
}

}  // namespace
}  // namespace kelvoran
