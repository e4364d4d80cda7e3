// A heuristic search on a matrix whose distinct triples would take gigabytes
// (600 taxa, 18 million statements): scored per character, it runs in a
// small fraction of that.
#include <gtest/gtest.h>

#include <string>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Two nested groups: taxa 1-300 in state 1 of the first character, 1-150 of
// the second; the trees holding both hold every statement.
std::string nestedGroups() {
    std::string matrix;
    for (int t = 1; t <= 600; ++t) {
        matrix += 't';
        matrix += std::to_string(t);
        matrix += t <= 300 ? ",1" : ",0";
        matrix += t <= 150 ? ",1\n" : ",0\n";
    }
    return matrix;
}

TEST(PerCharacterSearchEndToEnd, HoldsEveryStatementOfTwoNestedGroupsInLittleMemory) {
    RunLimits limits;
#ifndef KELVORAN_TEST_ASAN
    limits.addressSpaceBytes = 1ull << 30;  // the triples would take about 2.6 GB
#endif
    const RunResult run =
        runKelvoran({"m.txt", "-tree", "-replicates=1", "-maxtrees=1"}, {{"m.txt", nestedGroups()}}, nullptr, limits);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Searching trees (heuristic, 1 replicates)...\n"
                           "Best score: 18483750 of 18483750 (fit 1.0000)\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.files.at("m.txt.fit.csv"),
              "character,statements,total,held,fit\r\n"
              "1,13455000,13455000,13455000,1.0000\r\n"
              "2,5028750,5028750,5028750,1.0000\r\n");
}

}  // namespace
}  // namespace kelvoran::testing
