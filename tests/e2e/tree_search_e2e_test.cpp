// "-tree" through the built program: the console lines, the three files and
// how the option meets the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Two characters: (A,B) against C and D, then (C,D) against A and B; only
// ((A,B),(C,D)) holds all four statements.
const std::string kTwoPairs = "A,1,0\nB,1,0\nC,0,1\nD,0,1\n";

TEST(TreeSearchEndToEnd, HandWorkedSearchAndItsFiles) {
    const RunResult run = runKelvoran({"m.txt", "-tree"}, {{"m.txt", kTwoPairs}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kBanner + consoleLines({"Source file: m.txt",
                                               "Source matrix dimensions: characters: 2, taxa: 4",
                                               "Output matrix dimensions: characters: 4, taxa: 4",
                                               "Reserving memory for the output matrix",
                                               "Converting...",
                                               "result header",
                                               "1 3 ",
                                               "Conversion successful. ",
                                               "Searching trees (exact)...",
                                               "Best score: 4 of 4 (fit 1.0000)",
                                               "Optimal trees: 1",
                                               "Strict consensus: 2 clusters",
                                               "Writing output files...",
                                               "Done."}));
    // -tree alone asks for no PHYLIP file.
    expectFiles(run.files, {{"m.txt.tre", "((A,B),(C,D));\r\n"},
                            {"m.txt.con.tre", "((A,B),(C,D));\r\n"},
                            {"m.txt.fit.csv", "character,statements,total,held,fit\r\n"
                                              "1,2,2,2,1.0000\r\n"
                                              "2,2,2,2,1.0000\r\n"}});
}

TEST(TreeSearchEndToEnd, FilesFollowTheOtherOutputs) {
    const RunResult run = runKelvoran({"m.txt", "-tree=heuristic", "-phy", "-replicates=4"}, {{"m.txt", kTwoPairs}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Searching trees (heuristic, 4 replicates)...\nBest score: 4 of 4 (fit 1.0000)\n"
                           "Best trees found: 1\nStrict consensus: 2 clusters\nWriting output files...\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.files.size(), 4u);
    EXPECT_EQ(run.files.count("m.txt.phy"), 1u);
    EXPECT_EQ(run.files.at("m.txt.tre"), "((A,B),(C,D));\r\n");
}

TEST(TreeSearchEndToEnd, FractionalWeightsAreComputedForTheSearch) {
    // Character 1: (A,B) and (A,E) and (B,E) against C: 3 statements; the
    // "?" of D takes no part.
    const RunResult run =
        runKelvoran({"m.txt", "-tree", "-fw"}, {{"m.txt", "A,1,0\nB,1,1\nC,0,1\nD,0,?\nE,1,1\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Conversion successful. \nCalculating fractional weights...\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Best score: 4.66667 of 6 (fit 0.7778)\nOptimal trees: 4\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.files.at("m.txt.fit.csv"),
              "character,statements,total,held,fit\r\n1,6,4.00000012,1.33333337,0.3333\r\n2,3,2.00000006,0.666666687,0.3333\r\n");
}

TEST(TreeSearchEndToEnd, OrderedInputSearchesTheSecondRun) {
    const RunResult run = runKelvoran({"m.txt", "-iom", "-tree"}, {{"m.txt", "A,0\nB,0\nC,1\nD,2\nE,2\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"m.txt.bin", "m.txt.bin.tre", "m.txt.bin.con.tre", "m.txt.bin.fit.csv"}) {
        EXPECT_EQ(run.files.count(name), 1u) << name;
    }
    EXPECT_EQ(run.files.count("m.txt.bin.phy"), 0u);
    // Both recoded columns belong to ordered character 1: (C,D,E) against A
    // and B give 6 statements, (D,E) against A, B and C 3; the clusters
    // {C,D,E} and {D,E} hold them all.
    EXPECT_EQ(run.files.at("m.txt.bin.fit.csv"), "character,statements,total,held,fit\r\n1,9,9,9,1.0000\r\n");
}

TEST(TreeSearchEndToEnd, BinSwitchesTheSearchOff) {
    const RunResult run = runKelvoran({"m.txt", "-iom", "-tree", "-bin"}, {{"m.txt", "A,0\nB,1\nC,2\nD,2\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Multistate conversion output requested. All other output formats are disabled.\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("Searching trees"), std::string::npos);
    EXPECT_EQ(run.files.size(), 1u) << "only the recoded matrix";
}

TEST(TreeSearchEndToEnd, ExactSearchOfMoreThan24TaxaEndsBeforeAnyWork) {
    std::string matrix;
    for (int t = 0; t < 25; ++t) {
        matrix += 't';
        matrix += std::to_string(t);
        matrix += t % 2 == 0 ? ",1\n" : ",0\n";
    }
    const RunResult run = runKelvoran({"m.txt", "-tree=exact", "-phy"}, {{"m.txt", matrix}});
    EXPECT_EQ(run.exitCode, -10);
    EXPECT_EQ(run.err, "Error: exact tree search holds at most 24 taxa\n");
    EXPECT_TRUE(run.out.ends_with("Source matrix dimensions: characters: 1, taxa: 25\n")) << run.out;
    EXPECT_TRUE(run.files.empty());
}

TEST(TreeSearchEndToEnd, BadSearchNumbersAreUnsupportedOptions) {
    for (const std::string option : {"-replicates=0", "-maxtrees=x", "-seed=", "-tree=fast", "-replicates=-1"}) {
        const RunResult run = runKelvoran({"m.txt", option}, {{"m.txt", kTwoPairs}});
        EXPECT_EQ(run.exitCode, -2) << option;
        std::string expected = "Unsupported option: ";
        expected += option;
        expected += '\n';
        EXPECT_EQ(run.err, expected);
    }
}

}  // namespace
}  // namespace kelvoran::testing
