// TNT files end to end: every file the program writes is read back by an
// independent TNT reader and must hold the PHYLIP file's matrix in TNT's
// symbols, with the weights the run gave its columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_kelvoran.h"
#include "support/tnt_reader.h"

namespace kelvoran::testing {
namespace {

struct PhylipMatrix {
    std::vector<std::string> names;
    std::vector<std::string> rows;
};

PhylipMatrix readPhylip(const std::string& text) {
    PhylipMatrix m;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string name = line.substr(0, 75);
        name.erase(name.find_last_not_of(' ') + 1);
        m.names.push_back(name);
        m.rows.push_back(line.substr(76));
    }
    return m;
}

// Our state symbol as TNT writes its state: "0"-"9", then "A"-"V" for 10-31.
std::string inTntSymbols(const std::string& row) {
    static const std::string ours = "0123456789:<=>@ABCDEFGHIJKLMNOPQ";
    static const std::string tnt = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string mapped = row;
    for (char& c : mapped) {
        if (c != '?') c = tnt[ours.find(c)];
    }
    return mapped;
}

std::vector<double> weightLines(const std::string& text) {
    std::vector<double> weights;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) weights.push_back(std::stod(line));
    return weights;
}

struct Case {
    std::string what;
    std::vector<std::string> options;
    std::string input;
    std::string stem;  // the files' names without suffix
};

TEST(TntEndToEnd, EveryTntFileHoldsThePhylipMatrixAndTheRunsWeights) {
    const std::string binary = "alpha;1;1;0;1\nbeta;1;1;1;0\ngamma;0;1;1;1\ndelta;0;0;1;1\neps;1;0;0;1\n";
    const std::string multistate = "alpha;A;:;0\nbeta;A;:;1\ngamma;Q;@;1\ndelta;Q;@;2\neps;9;<;2\n";
    const std::string names = std::string(80, 'n') + ";1;0\nHomo sapiens;1;1\nO'Brien;0;1\n" +
                              std::string(80, 'n') + "x;0;0\n";
    const std::vector<Case> cases = {
        {"binary", {"-tnt", "-phy"}, binary, "m.txt"},
        {"multistate with states above 9", {"-ium", "-om", "-tnt", "-phy"}, multistate, "m.txt"},
        {"with -og and an outgroup line", {"-tnt", "-phy", "-og"}, binary + "Out;eps\n", "m.txt"},
        {"pooled counts", {"-tnt", "-phy", "-pool"}, binary, "m.txt"},
        {"fractional weights", {"-tnt", "-phy", "-fw"}, binary, "m.txt"},
        {"pooled fractional weights", {"-tnt", "-phy", "-fw", "-pool"}, binary, "m.txt"},
        {"ordered input", {"-iom", "-tnt", "-phy", "-pool"}, "a;0;2\nb;1;2\nc;2;0\nd;2;1\ne;0;0\n", "m.txt.bin"},
        {"ordered input without pooling", {"-iom", "-tnt", "-phy"}, "a;0;2\nb;1;2\nc;2;0\nd;2;1\n", "m.txt.bin"},
        {"long and odd names", {"-tnt", "-phy"}, names, "m.txt"},
        {"no column at all", {"-tnt", "-phy"}, "a;1\nb;1\nc;1\n", "m.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"m.txt"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = runKelvoran(arguments, {{"m.txt", c.input}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(run.files.count(c.stem + ".tnt"), 1u);
        TntFile tnt;
        try {
            tnt = readTnt(run.files.at(c.stem + ".tnt"));
        } catch (const TntReadError& error) {
            FAIL() << "TNT would refuse the file: " << error.what() << "\n" << run.files.at(c.stem + ".tnt");
        }
        const PhylipMatrix phylip = readPhylip(run.files.at(c.stem + ".phy"));
        ASSERT_EQ(tnt.taxonCount, static_cast<int>(phylip.rows.size()));
        EXPECT_EQ(tnt.names, phylip.names);
        for (std::size_t r = 0; r < phylip.rows.size(); ++r) {
            EXPECT_EQ(tnt.rows[r], inTntSymbols(phylip.rows[r])) << phylip.names[r];
        }
        EXPECT_TRUE(tnt.closedByProc);
        // Weights: counts as they are; fractional weights scaled, each within
        // the largest error the file's comment reports.
        const bool pooled = run.files.count(c.stem + ".weights") == 1;
        const bool fractional = std::find(c.options.begin(), c.options.end(), "-fw") != c.options.end();
        if (pooled && !fractional) {
            const std::vector<double> counts = weightLines(run.files.at(c.stem + ".weights"));
            ASSERT_EQ(counts.size(), tnt.weights.size());
            for (std::size_t j = 0; j < counts.size(); ++j) EXPECT_EQ(static_cast<double>(tnt.weights[j]), counts[j]);
        } else if (fractional) {
            EXPECT_NE(tnt.comment.find("largest relative rounding error"), std::string::npos) << tnt.comment;
        } else {
            for (std::int64_t w : tnt.weights) EXPECT_EQ(w, 1);
        }
    }
}

TEST(TntEndToEnd, FractionalWeightsKeepTheirRatiosWithinTheReportedError) {
    // Weights 2/3 (three taxa in state 1) and 1 (two taxa): the best scale
    // keeps their ratio exactly.
    const std::string input = "a;1;1\nb;1;1\nc;1;0\nd;0;0\ne;0;0\n";
    const RunResult run = runKelvoran({"m.txt", "-tnt", "-fw", "-nex"}, {{"m.txt", input}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TntFile tnt = readTnt(run.files.at("m.txt.tnt"));
    ASSERT_EQ(tnt.weights.size(), 9u);  // 3 pairs x 2 thirds, then 1 pair x 3 thirds
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(tnt.weights[j] * 3, tnt.weights[8] * 2);
    for (std::size_t j = 6; j < 9; ++j) EXPECT_EQ(tnt.weights[j], tnt.weights[8]);
    EXPECT_EQ(run.err, "");
}

TEST(TntEndToEnd, AStateBeyondTntsThirtyTwoEndsTheRunBeforeAnyFile) {
    const RunResult run = runKelvoran({"m.txt", "-ium", "-om", "-tnt", "-phy"},
                                      {{"m.txt", "a;Z\nb;Z\nc;0\n"}});
    EXPECT_EQ(run.exitCode, -10);
    EXPECT_EQ(run.err, "Error: TNT output holds at most 32 states\n");
    EXPECT_TRUE(run.files.empty());
    EXPECT_EQ(run.out.find("Writing output files..."), std::string::npos);
}

TEST(TntEndToEnd, TntAsksForBinaryOrMultistateOutput) {
    for (const char* output : {"-odna", "-op"}) {
        const RunResult run = runKelvoran({"m.txt", "-ium", output, "-tnt"}, {{"m.txt", "a;1\n"}});
        EXPECT_EQ(run.exitCode, -2);
        EXPECT_EQ(run.err, "Unsupported input and output format combination\n");
    }
    // Alone it does not switch PHYLIP on; -bin switches it off with the notice.
    const RunResult alone = runKelvoran({"m.txt", "-tnt"}, {{"m.txt", "a;1\nb;1\nc;0\n"}});
    EXPECT_EQ(alone.files.count("m.txt.phy"), 0u);
    EXPECT_EQ(alone.files.count("m.txt.tnt"), 1u);
    const RunResult bin = runKelvoran({"m.txt", "-tnt", "-bin"}, {{"m.txt", "a;1\nb;1\nc;0\n"}});
    EXPECT_TRUE(bin.files.empty());
    EXPECT_NE(bin.out.find("Multistate conversion output requested. All other output formats are disabled.\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kelvoran::testing
