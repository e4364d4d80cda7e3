// A heuristic search on a matrix whose distinct triples would take gigabytes
// (600 taxa, 18 million statements): scored per character, it runs in a
// small fraction of that, and so do its resampled replicates.
#include <gtest/gtest.h>

#include <string>

#include "converter/resampling.h"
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

// The support frequency of the group of taxa 1..last in a support table.
std::string frequencyOfFirstTaxa(const std::string& table, int last) {
    std::string taxa = ",1";
    for (int t = 2; t <= last; ++t) {
        taxa += ' ';
        taxa += std::to_string(t);
    }
    taxa += ',';
    const std::size_t at = table.find(taxa);
    if (at == std::string::npos) return "absent";
    const std::size_t rowStart = table.rfind('\n', at) + 1;
    const std::size_t frequency = table.find(',', rowStart) + 1;
    return table.substr(frequency, table.find(',', frequency) - frequency);
}

// Each replicate scored per character too: the summed triples of one would
// not fit. A replicate's best trees hold a nested group exactly when its
// character was drawn.
TEST(PerCharacterSearchEndToEnd, BootstrapsTwoNestedGroupsInLittleMemory) {
    RunLimits limits;
#ifndef KELVORAN_TEST_ASAN
    limits.addressSpaceBytes = 1ull << 30;
#endif
    const int replicates = 4;
    const RunResult run = runKelvoran({"m.txt", "-tree", "-replicates=1", "-maxtrees=1", "-bootstrap=4"},
                                      {{"m.txt", nestedGroups()}}, nullptr, limits);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Resampling (bootstrap, 4 replicates)...\n"
                           "Groups of the best tree with support >= 50 %: "),
              std::string::npos)
        << run.out;
    int holding[2] = {0, 0};
    for (int r = 0; r < replicates; ++r) {
        const auto drawn = drawMultiplicities(2, true, 1, static_cast<std::uint64_t>(r));
        for (int c = 0; c < 2; ++c) holding[c] += drawn[static_cast<std::size_t>(c)] > 0 ? 1 : 0;
    }
    auto percent = [&](int count) {
        std::string text = count == 0 ? "absent" : std::to_string(100 * count / replicates);
        if (count > 0) text += ".0";
        return text;
    };
    const std::string& table = run.files.at("m.txt.support.csv");
    EXPECT_EQ(frequencyOfFirstTaxa(table, 300), percent(holding[0]));
    EXPECT_EQ(frequencyOfFirstTaxa(table, 150), percent(holding[1]));
}

}  // namespace
}  // namespace kelvoran::testing
