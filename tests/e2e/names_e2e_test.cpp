#include <gtest/gtest.h>

#include <string>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Two characters that give every taxon a non-empty row.
std::string matrixWithNames(const std::vector<std::string>& names) {
    std::string text;
    const char* rows[] = {",1,1\n", ",1,0\n", ",0,1\n", ",0,0\n"};
    for (std::size_t i = 0; i < names.size(); ++i) text += names[i] + rows[i % 4];
    return text;
}

std::string phylipNameOf(const std::string& phylip, int row) {
    std::size_t start = 0;
    for (int i = 0; i <= row; ++i) start = phylip.find("\r\n", start) + 2;
    return phylip.substr(start, 75);
}

TEST(OutputNames, UnsafeCharactersBecomeUnderscoresInPhylipAndNexusOnly) {
    const std::vector<std::string> names = {"Homo sapiens", "Pan\t(troglodytes)", "Gorilla [g]", "a'b\"c`d:e=f*g/h\\i<j>k{l}"};
    RunResult run = runKelvoran({"m.txt", "-phy", "-nex", "-csv"}, {{"m.txt", matrixWithNames(names)}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> written = {"Homo_sapiens", "Pan__troglodytes_", "Gorilla__g_", "a_b_c_d_e_f_g_h_i_j_k_l_"};
    std::string warnings;
    for (std::size_t i = 0; i < names.size(); ++i) {
        warnings += "Warning: taxon name changed for output: " + names[i] + " -> " + written[i] + "\n";
        EXPECT_EQ(phylipNameOf(run.files["m.txt.phy"], static_cast<int>(i)), padded(written[i]));
        EXPECT_NE(run.files["m.txt.nex"].find(padded(written[i]) + " "), std::string::npos) << written[i];
        EXPECT_NE(run.files["m.txt.result.csv"].find(padded(names[i]) + ","), std::string::npos) << names[i];
    }
    EXPECT_EQ(run.err, warnings);
    EXPECT_EQ(run.out.substr(run.out.size() - 6), "Done.\n");
}

TEST(OutputNames, SafeNamesAndTrailingBlanksAreWrittenUnchanged) {
    RunResult run = runKelvoran({"m.txt"}, {{"m.txt", matrixWithNames({"Alpha   ", "Beta_2", "Gamma-3.x", "D"})}});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const std::string expected = "4 4\r\n" + padded("Alpha") + " 1111\r\n" + padded("Beta_2") + " 110?\r\n" +
                                 padded("Gamma-3.x") + " 0?11\r\n" + padded("D") + " ?0?0\r\n";
    EXPECT_EQ(run.files["m.txt.phy"], expected);
}

TEST(OutputNames, NamesEqualAfterTheCutOrTheReplacementAreReportedAsDuplicates) {
    const std::string stem(75, 'x');
    RunResult run = runKelvoran({"m.txt", "-nex", "-og"},
                                {{"m.txt", matrixWithNames({stem + "1", stem + "2", "a b", "a_b", "Out "})}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "Warning: duplicate taxon name in output: " + stem + "\n"
              "Warning: taxon name changed for output: a b -> a_b\n"
              "Warning: duplicate taxon name in output: a_b\n"
              "Warning: duplicate taxon name in output: Out\n");
}

TEST(OutputNames, NoWarningsWhenNeitherPhylipNorNexusIsWritten) {
    // The weights file of -pool holds no names either.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-csv"}, {"-csv", "-pool"}}) {
        std::vector<std::string> arguments = {"m.txt"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        RunResult run = runKelvoran(arguments, {{"m.txt", matrixWithNames({"a b", "c d"})}});
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(OutputNames, OrderedInputKeepsOriginalsInTheIntermediateFileAndWarnsOnce) {
    RunResult run = runKelvoran({"m.txt", "-iom", "-nex"},
                                {{"m.txt", "Homo sapiens,2\nPan paniscus,2\nGorilla,0\nPongo,1\n"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "Warning: taxon name changed for output: Homo sapiens -> Homo_sapiens\n"
              "Warning: taxon name changed for output: Pan paniscus -> Pan_paniscus\n");
    EXPECT_EQ(run.files["m.txt.bin"].substr(0, 76), padded("Homo sapiens") + ",");
    EXPECT_NE(run.files["m.txt.bin.nex"].find(padded("Homo_sapiens") + " "), std::string::npos);
    EXPECT_NE(run.files["m.txt.bin.nex"].find(padded("Gorilla") + " "), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::testing
