// "-pool" through the built program: console report, exit code and every file
// written, compared byte for byte with matrices worked out by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

using Rows = NamedRows;
using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string text(const Lines& list) { return consoleLines(list); }
std::string phylip(const Rows& rows) { return phylipFile(rows); }
// A pooled run's NEXUS file: the matrix, then always the weights block.
std::string nexus(const Rows& rows, const std::string& symbolList, const std::string& weights) {
    return nexusFile(rows, symbolList, weights);
}
std::string csv(const std::string& header, const Rows& rows) { return csvFile(header, rows); }

const std::string kBinarySymbols = " 0 1";

// The report of one conversion of statements, from "Source file: " to its
// "Done.".
struct Report {
    int characters;
    int taxa;
    int statements;
    int outputTaxa;
    std::string lastStatementColumn;
    int pooled;
    Lines reduction = {};  // "-mus" lines
    Lines weighting = {};  // after "Conversion successful. "
    std::string file = "m.txt";
};

Lines reportLines(const Report& r) {
    const Lines head = {"Source file: " + r.file,
                        "Source matrix dimensions: characters: " + std::to_string(r.characters) +
                            ", taxa: " + std::to_string(r.taxa),
                        "Output matrix dimensions: characters: " + std::to_string(r.statements) +
                            ", taxa: " + std::to_string(r.outputTaxa),
                        "Reserving memory for the output matrix",
                        "Converting...",
                        "result header",
                        r.lastStatementColumn};
    return head + r.reduction +
           Lines{"Pooling identical statement columns...",
                 "Count of pooled statement columns: " + std::to_string(r.pooled), "Conversion successful. "} +
           r.weighting + Lines{"Writing output files...", "Done."};
}

// Ordered input: the recoding run, then the pooled second run on "m.txt.bin".
Lines orderedReport(int characters, int taxa, int binaryColumns, const std::string& sourceColumns, Report second) {
    second.file = "m.txt.bin";
    return Lines{"Source file: m.txt",
                 "Source matrix dimensions: characters: " + std::to_string(characters) +
                     ", taxa: " + std::to_string(taxa),
                 "Output matrix dimensions: characters: " + std::to_string(binaryColumns) +
                     ", taxa: " + std::to_string(taxa),
                 "Reserving memory for the output matrix",
                 "Converting ordered multistate to binary...",
                 "source column numbers",
                 sourceColumns,
                 "Conversion successful. ",
                 "Writing output files..."} +
           reportLines(second) + Lines{"Done."};
}

struct Case {
    std::string name;
    Lines arguments;
    std::string input;
    Lines report;  // after the banner
    std::map<std::string, std::string> files;
    std::string err = "";
};

void expectRun(const Case& c) {
    SCOPED_TRACE(c.name);
    const RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kBanner + text(c.report));
    EXPECT_EQ(run.err, c.err);
    expectFiles(run.files, c.files);
}

// Four taxa, four binary characters:
//   c1 = 1 1 0 0: A,B in state 1 against C and D:  col 0 (A,B|C), col 1 (A,B|D)
//   c2 = 1 1 0 0: the same two statements:          col 2 = col 0, col 3 = col 1
//   c3 = 1 1 0 1: A,B,D against C, by first taxon:  col 4 (A,B|C) = col 0,
//                                                   col 5 (A,D|C), col 6 (B,D|C)
//   c4 = 0 1 1 0: B,C against A and D:              col 7 (B,C|A), col 8 (B,C|D)
// lastStatementColumn "1 3 6 8 ". Pooled: cols 0 (c1, c2, c3: weight 3), 1 (c1, c2:
// 2), 5, 6, 7, 8 (1 each), of characters 1, 1, 3, 3, 4, 4.
//   col 0: A1 B1 C0 D?   col 1: A1 B1 C? D0   col 5: A1 B? C0 D1
//   col 6: A? B1 C0 D1   col 7: A0 B1 C1 D?   col 8: A? B1 C1 D0
const std::string kRepeats = "A,1,1,1,0\nB,1,1,1,1\nC,0,0,0,1\nD,0,0,1,0\n";
const Rows kPooled = {{"A", "111?0?"}, {"B", "11?111"}, {"C", "0?0011"}, {"D", "?011?0"}};
const Lines kCounts = {"3", "2", "1", "1", "1", "1"};
const Report kRepeatsRun{4, 4, 9, 4, "1 3 6 8 ", 6};

TEST(PoolingEndToEnd, RepeatedStatementsAcrossCharacters) {
    Rows withOut = kPooled;
    withOut.push_back({"Out", "000000"});  // binary output: the third taxon's "0" in every column
    Report og = kRepeatsRun;
    og.outputTaxa = 5;
    Report mus = kRepeatsRun;
    mus.reduction = {"Count of unique output statements: 9", "Reserving memory for the unique statement matrix"};
    const std::vector<Case> cases = {
        {"PHYLIP and the weights file",
         {"m.txt", "-pool"},
         kRepeats,
         reportLines(kRepeatsRun),
         {{"m.txt.phy", phylip(kPooled)}, {"m.txt.weights", weightsFile(kCounts)}}},
        {"-og: the Out row is written and takes part",
         {"m.txt", "-pool", "-og"},
         kRepeats,
         reportLines(og),
         {{"m.txt.phy", phylip(withOut)}, {"m.txt.weights", weightsFile(kCounts)}}},
        {"NEXUS gets the counts as its weights block",
         {"m.txt", "-pool", "-nex"},
         kRepeats,
         reportLines(kRepeatsRun),
         {{"m.txt.nex", nexus(kPooled, kBinarySymbols, weightEntries(kCounts))},
          {"m.txt.weights", weightsFile(kCounts)}}},
        {"CSV header: the character of each group's first column",
         {"m.txt", "-pool", "-csv", "-phy"},
         kRepeats,
         reportLines(kRepeatsRun),
         {{"m.txt.phy", phylip(kPooled)},
          {"m.txt.result.csv", csv("1,1,3,3,4,4,", kPooled)},
          {"m.txt.weights", weightsFile(kCounts)}}},
        // A direct run repeats no statement within a character, so "-mus"
        // keeps all nine columns and the pooling merges as before.
        {"-mus removes nothing, pooling still merges; no CSV",
         {"m.txt", "-pool", "-mus", "-csv", "-phy"},
         kRepeats,
         reportLines(mus),
         {{"m.txt.phy", phylip(kPooled)}, {"m.txt.weights", weightsFile(kCounts)}},
         "Warning: CSV output is not written with -mus\n"},
    };
    for (const Case& c : cases) expectRun(c);
}

// Three hundred more taxa, all missing: no statement changes, but the program
// can no longer keep a table of every (pair, third taxon) and finds repeats
// by key instead.
TEST(PoolingEndToEnd, RepeatsFoundAmongManyTaxa) {
    std::string input = kRepeats;
    Rows rows = kPooled;
    for (int t = 0; t < 300; ++t) {
        std::string name = "x";
        name += std::to_string(t);
        input += name;
        input += ",?,?,?,?\n";
        rows.push_back({name, "??????"});
    }
    Report run = kRepeatsRun;
    run.taxa = 304;
    run.outputTaxa = 304;
    expectRun({"304 taxa",
               {"m.txt", "-pool"},
               input,
               reportLines(run),
               {{"m.txt.phy", phylip(rows)}, {"m.txt.weights", weightsFile(kCounts)}}});
}

// Unordered multistate, three characters over the same partition:
//   c1 = 0 0 1 1, c2 = 2 2 1 1, c3 = 0 0 1 1.
// Each gives, by first taxon, (A,B|C), (A,B|D), (C,D|A), (C,D|B): lastStatementColumn
// "3 7 11 ". With the states written, c2's columns hold 2 where c1's hold 0:
//   c1: A 0 0 0 ?  B 0 0 ? 0  C 1 ? 1 1  D ? 1 1 1
//   c2: A 2 2 2 ?  B 2 2 ? 2  C 1 ? 1 1  D ? 1 1 1
// so only c3 merges, into c1 (weights 2, 2, 2, 2, 1, 1, 1, 1). Binary output
// makes all three the same four columns, of weight 3.
TEST(PoolingEndToEnd, StatesKeepColumnsApartOnlyWhenWritten) {
    const std::string input = "A,0,2,0\nB,0,2,0\nC,1,1,1\nD,1,1,1\n";
    const Report run{3, 4, 12, 4, "3 7 11 ", 8};
    Report binary = run;
    binary.pooled = 4;
    const std::vector<Case> cases = {
        {"-om",
         {"m.txt", "-ium", "-om", "-pool"},
         input,
         reportLines(run),
         {{"m.txt.phy", phylip({{"A", "000?222?"}, {"B", "00?022?2"}, {"C", "1?111?11"}, {"D", "?111?111"}})},
          {"m.txt.weights", weightsFile({"2", "2", "2", "2", "1", "1", "1", "1"})}}},
        {"binary output",
         {"m.txt", "-ium", "-pool"},
         input,
         reportLines(binary),
         {{"m.txt.phy", phylip({{"A", "110?"}, {"B", "11?0"}, {"C", "0?11"}, {"D", "?011"}})},
          {"m.txt.weights", weightsFile({"3", "3", "3", "3"})}}},
    };
    for (const Case& c : cases) expectRun(c);
}

// Binary characters with fractional weights (4 taxa):
//   c1 = 1 1 0 0: n = 2, f = (4 - 2)(2 - 1) = 2, A = 2 * 2 / 2 = 2, B = 2: weight 1.
//     cols 0 (A,B|C), 1 (A,B|D)
//   c2 = 1 1 1 0: n = 3, f = 1 * 2 = 2, A = 3, B = 2: weight 2/3 (float
//     0.666666686534881591796875). cols 2 (A,B|D) = col 1, 3 (A,C|D), 4 (B,C|D)
//   c3 = 1 1 0 ?: a missing entry: the mean, (1 + 2/3) / 2 in float
//     = 0.833333373069763183593750. col 5 (A,B|C) = col 0
// Sums in double: col 0: 1 + 0.8333333730... = 1.8333333730... -> "1.83333";
// col 1: 1 + 0.6666666865... -> "1.66667"; cols 3, 4: "0.666667".
const std::string kMissing = "A,1,1,1\nB,1,1,1\nC,0,1,0\nD,0,0,?\n";
const Rows kMissingPooled = {{"A", "111?"}, {"B", "11?1"}, {"C", "0?11"}, {"D", "?000"}};
const Lines kSums = {"1.83333", "1.66667", "0.666667", "0.666667"};

TEST(PoolingEndToEnd, FractionalWeightsAreSummed) {
    Report weighted{3, 4, 6, 4, "1 4 5 ", 4};
    weighted.weighting = {"Calculating fractional weights..."};
    // Every character has a missing entry: no weights, so the counts.
    Report disabled{2, 5, 4, 5, "1 3 ", 2};
    disabled.weighting = {"Calculating fractional weights...",
                          "All characters contain '?', fractional weighting will be disabled."};
    const std::vector<Case> cases = {
        {"NEXUS and weights file",
         {"m.txt", "-pool", "-nex", "-fw"},
         kMissing,
         reportLines(weighted),
         {{"m.txt.nex", nexus(kMissingPooled, kBinarySymbols, weightEntries(kSums))},
          {"m.txt.weights", weightsFile(kSums)}}},
        {"without -nex the weights are still computed",
         {"m.txt", "-pool", "-fw"},
         kMissing,
         reportLines(weighted),
         {{"m.txt.phy", phylip(kMissingPooled)}, {"m.txt.weights", weightsFile(kSums)}}},
        {"weighting disabled: the counts",
         {"m.txt", "-pool", "-fw"},
         "A,1,1\nB,1,1\nC,0,0\nD,0,0\nE,?,?\n",
         reportLines(disabled),
         {{"m.txt.phy", phylip({{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}, {"E", "??"}})},
          {"m.txt.weights", weightsFile({"2", "2"})}}},
    };
    for (const Case& c : cases) expectRun(c);
}

TEST(PoolingEndToEnd, NoStatementAtAll) {
    const Rows empty = {{"A", ""}, {"B", ""}};
    expectRun({"zero columns: empty weights file and entries",
               {"m.txt", "-pool", "-phy", "-nex"},
               "A,1\nB,0\n",
               reportLines({1, 2, 0, 2, "-1 ", 0}),
               {{"m.txt.phy", phylip(empty)},
                {"m.txt.nex", nexus(empty, kBinarySymbols, "")},
                {"m.txt.weights", ""}},
               "Warning: no statement: the output matrices have no columns\n"});
}

// Ordered input: c0 = 1 1 0 0 recodes to one binary column, c1 = 2 2 0 0 to
// two, all three reading 1 1 0 0; source columns "0 1 1 ".
// Second run: every binary column gives (t0,t1|t2) and (t0,t1|t3):
//   cols 0, 1 (ordered 0), 2, 3 and 4, 5 (ordered 1); lastStatementColumn "1 5 -1 ".
// Pooled: cols 0 and 1, weight 3 each.
// "-mus" first drops cols 2 and 3 (equal to 4 and 5 of the same ordered
// character); pooling then merges 4 and 5 into 0 and 1: weight 2 each.
TEST(PoolingEndToEnd, OrderedInputPoolsInTheSecondRun) {
    const std::string input = "t0,1,2\nt1,1,2\nt2,0,0\nt3,0,0\n";
    const std::string recoded = commaRows({{"t0", "111"}, {"t1", "111"}, {"t2", "000"}, {"t3", "000"}});
    const Rows pooled = {{"t0", "11"}, {"t1", "11"}, {"t2", "0?"}, {"t3", "?0"}};
    const Report second{3, 4, 6, 4, "1 5 -1 ", 2};
    Report reduced = second;
    reduced.reduction = {"Count of unique output statements: 4", "Reserving memory for the unique statement matrix",
                         "-mus: Removing column: 2 source statement: 1 matching column: 4",
                         "-mus: Removing column: 3 source statement: 1 matching column: 5"};
    const std::vector<Case> cases = {
        {"-iom",
         {"m.txt", "-iom", "-pool"},
         input,
         orderedReport(2, 4, 3, "0 1 1 ", second),
         {{"m.txt.bin", recoded},
          {"m.txt.bin.phy", phylip(pooled)},
          {"m.txt.bin.weights", weightsFile({"3", "3"})}}},
        {"-iom -mus: the weights count what the reduction kept",
         {"m.txt", "-iom", "-mus", "-pool"},
         input,
         orderedReport(2, 4, 3, "0 1 1 ", reduced),
         {{"m.txt.bin", recoded},
          {"m.txt.bin.phy", phylip(pooled)},
          {"m.txt.bin.weights", weightsFile({"2", "2"})}}},
        {"-bin: only the intermediate file, no weights file",
         {"m.txt", "-iom", "-bin", "-pool"},
         input,
         orderedReport(2, 4, 3, "0 1 1 ", second),
         {{"m.txt.bin", recoded}}},
    };
    for (const Case& c : cases) expectRun(c);
}

}  // namespace
}  // namespace kelvoran::testing
