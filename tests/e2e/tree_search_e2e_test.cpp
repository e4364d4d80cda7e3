// "-tree" through the built program: the console lines, the three files and
// how the option meets the others.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Two characters: (A,B) against C and D, then (C,D) against A and B; only
// ((A,B),(C,D)) holds all four statements.
const std::string kTwoPairs = "A,1,0\nB,1,0\nC,0,1\nD,0,1\n";

// The cores the program run from this process may use (its CPU affinity).
int usableCoresOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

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

// Every file of a run names each taxon alike: a tree file makes names unique,
// fills empty ones and replaces control characters as the matrix files do,
// and writes a NEXUS file's names so that a reader gets the input's names back.
TEST(TreeSearchEndToEnd, TreeFilesNameTheTaxaAsTheMatrixFilesDo) {
    struct Case {
        const char* what;
        std::string input;
        std::string tree;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"text names: a duplicate numbered, quoted where Newick needs it",
         "a b,1,0\nC_1,1,0\nC_1,0,1\nD,0,1\n", "(('a b','C_1'),('C_1_2',D));",
         "Warning: taxa 2 and 3 have the same name in m.txt.tre\n"
         "Warning: taxa 2 and 3 have the same name in m.txt.con.tre\n"
         "Warning: taxon name changed for output: a b -> a_b\n"
         "Warning: taxa 2 and 3 have the same name in m.txt.phy\n"},
        {"NEXUS names: an empty one, and a tab and a line break that make two equal",
         "#NEXUS\nbegin data; dimensions ntax=4 nchar=2; format symbols=\"01\";\n"
         "matrix '' 10 S._alpinus 10 'tab\there' 01 'tab\nhere' 01; end;\n",
         "((taxon_1,S._alpinus),('tab_here','tab_here_2'));",
         "Warning: taxon 1 has no name; written as taxon_1\n"
         "Warning: taxon name changed for output: tab\\x09here -> tab_here\n"
         "Warning: taxon name changed for output: tab\\x0ahere -> tab_here\n"
         "Warning: taxa 3 and 4 have the same name in m.txt.tre\n"
         "Warning: taxa 3 and 4 have the same name in m.txt.con.tre\n"
         "Warning: taxa 3 and 4 have the same name in m.txt.phy\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran({"m.txt", "-tree", "-phy"}, {{"m.txt", c.input}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.files.at("m.txt.tre"), c.tree + "\r\n");
        EXPECT_EQ(run.files.at("m.txt.con.tre"), c.tree + "\r\n");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(TreeSearchEndToEnd, FilesFollowTheOtherOutputs) {
    const RunResult run = runKelvoran({"m.txt", "-tree=heuristic", "-phy", "-replicates=4"}, {{"m.txt", kTwoPairs}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Searching trees (heuristic, 4 replicates)...\nBest score: 4 of 4 (fit 1.0000)\n"
                           "Best trees found: 1 (best score hit by 4 of 4 replicates)\nStrict consensus: 2 clusters\n"
                           "Writing output files...\n"),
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
              "character,statements,total,held,fit\r\n1,6,4,1.33333333,0.3333\r\n2,3,2,0.666666667,0.3333\r\n");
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
    // A number option refused says what it takes; other refusals name the option meant.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-replicates=0", "-replicates takes 1 to 1000000\n"},
        {"-replicates=1000001", "-replicates takes 1 to 1000000\n"},
        {"-replicates=-1", "-replicates takes 1 to 1000000\n"},
        {"-maxtrees=0", "-maxtrees takes 1 to 100000\n"},
        {"-maxtrees=100001", "-maxtrees takes 1 to 100000\n"},
        {"-maxtrees=x", "-maxtrees takes 1 to 100000\n"},
        {"-seed=18446744073709551616", "-seed takes 0 to 18446744073709551615\n"},
        {"-ratchet=100001", "-ratchet takes 0 to 100000\n"},
        {"-seed=", "Did you mean -seed=N? (kelvoran --help lists every option)\n"},
        {"-tree=fast", "Did you mean -tree[=exact|heuristic]? (kelvoran --help lists every option)\n"},
    };
    for (const auto& [option, range] : cases) {
        const RunResult run = runKelvoran({"m.txt", option}, {{"m.txt", kTwoPairs}});
        EXPECT_EQ(run.exitCode, -2) << option;
        std::string expected = "Unsupported option: ";
        expected += option;
        expected += '\n';
        expected += range;
        EXPECT_EQ(run.err, expected);
    }
    for (const char* largest : {"-seed=18446744073709551615", "-maxtrees=100000", "-ratchet=0"}) {
        const RunResult run = runKelvoran({"m.txt", "-tree", largest}, {{"m.txt", kTwoPairs}});
        EXPECT_EQ(run.exitCode, 0) << largest << run.err;
    }
}

// Two trees score exactly 20/3 with -fw: ((t0,t3),(t1,t2),t4)'s two
// resolutions by the same fractions summed in different orders. Single
// precision judged them unequal; both are optimal, and the consensus keeps
// the one cluster they share.
TEST(TreeSearchEndToEnd, FractionalTiesAreTies) {
    const RunResult run = runKelvoran({"m.txt", "-tree", "-fw"},
                                      {{"m.txt", "t0,1,1,0,1\nt1,1,1,1,0\nt2,1,1,0,0\nt3,0,1,1,1\nt4,1,0,1,0\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Optimal trees: 2\nStrict consensus: 1 clusters\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.files.at("m.txt.con.tre").find('\n'), run.files.at("m.txt.con.tre").size() - 1);
}

TEST(TreeSearchEndToEnd, TheTreeLimitIsToldAndBoundsTheFiles) {
    // One character: (A,B) against the rest; every tree with the cluster
    // {A,B} holds it all, 105 of them.
    const std::string matrix = "A,1\nB,1\nC,0\nD,0\nE,0\nF,0\n";
    const RunResult run = runKelvoran({"m.txt", "-tree=heuristic", "-maxtrees=5"}, {{"m.txt", matrix}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Best trees found: 5 (the limit -maxtrees; more trees of this score exist)\n"),
              std::string::npos)
        << run.out;
    const std::string& trees = run.files.at("m.txt.tre");
    EXPECT_EQ(std::count(trees.begin(), trees.end(), '\n'), 5);
}

// Memory runs out at every stage of an exact search in turn (the address
// space narrowed step by step): the run completes as without a limit or ends
// with -10 and its message, never with a signal once it has started.
// Under an address-space limit growing from 8 MB, every run of arguments on
// the matrix either completes as it does unlimited or ends -10 naming the
// stage that ran out of memory; at least one run ends that way.
[[maybe_unused]] void expectMemoryFailuresEndCleanly(const std::vector<std::string>& arguments, const std::string& matrix) {
    const RunResult reference = runKelvoran(arguments, {{"m.txt", matrix}});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    int ranOut = 0;
    for (unsigned long long bytes = 8ull << 20; bytes < (1ull << 30); bytes = bytes * 3 / 2) {
        SCOPED_TRACE(bytes);
        const RunResult run = runKelvoran(arguments, {{"m.txt", matrix}}, nullptr, RunLimits{bytes});
        if (run.exitCode == 0) {
            EXPECT_EQ(run.out, reference.out);
            EXPECT_EQ(run.files, reference.files);
            continue;
        }
        // Below some limit the program cannot even be loaded.
        if (run.exitCode != -10 && run.out.find("Source matrix dimensions: ") == std::string::npos) continue;
        ++ranOut;
        EXPECT_EQ(run.exitCode, -10) << run.err;
        EXPECT_TRUE(saysOutOfMemory(run.err)) << run.err;
    }
    EXPECT_GT(ranOut, 0);
}

// taxa rows of characters random 0/1 states, the same for every run.
[[maybe_unused]] std::string randomBinaryMatrix(int taxa, int characters) {
    std::string matrix;
    unsigned state = 18;
    for (int t = 0; t < taxa; ++t) {
        matrix.append(1, 't').append(std::to_string(t));
        for (int c = 0; c < characters; ++c) {
            state = state * 1103515245u + 12345u;
            matrix.append((state >> 16) % 3 == 0 ? ",1" : ",0");
        }
        matrix += '\n';
    }
    return matrix;
}

TEST(TreeSearchEndToEnd, MemoryRunningOutInTheExactSearchEndsTheRunCleanly) {
#ifdef KELVORAN_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    expectMemoryFailuresEndCleanly({"m.txt", "-tree=exact"}, randomBinaryMatrix(18, 24));
#endif
}

// Many statements, pooled and searched: memory can run out in each stage.
TEST(TreeSearchEndToEnd, MemoryRunningOutInAPooledConversionEndsTheRunCleanly) {
#ifdef KELVORAN_TEST_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    expectMemoryFailuresEndCleanly({"m.txt", "-pool", "-tree"}, randomBinaryMatrix(60, 300));
#endif
}

}  // namespace
}  // namespace kelvoran::testing

namespace kelvoran::testing {
namespace {

// A run without a single statement has no tree to find: every tree holds all
// of nothing. It writes the statement files asked for, then ends with -15
// instead of reporting thousands of optimal trees and an empty consensus.
TEST(TreeSearchEndToEnd, NoStatementToSearchEndsAfterTheStatementFiles) {
    const std::string reason = "Error: no statement to search: no character has two taxa sharing a state that a "
                               "third taxon lacks";
    const std::string binaryHint = " (binary input: only state 1 groups taxa; -imixed reads every state)";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
        std::set<std::string> files;
    };
    // State 1 in one taxon only; under -imixed the 0s of B and C would group.
    const std::string lonely = "A,1\nB,0\nC,0\nD,?\n";
    const std::vector<Case> cases = {
        {"binary, trees only", {"m.txt", "-tree"}, lonely, reason + binaryHint + "\n", {}},
        {"binary, with support and picture", {"m.txt", "-tree", "-phy", "-bootstrap=5", "-svg"}, lonely,
         "Warning: no statement: the output matrices have no columns\n" + reason + binaryHint + "\n", {"m.txt.phy"}},
        {"every state read", {"m.txt", "-tree", "-imixed", "-nex"}, "A,1\nB,0\nC,2\n",
         "Warning: no statement: the output matrices have no columns\n" + reason + "\n", {"m.txt.nex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}});
        EXPECT_EQ(run.exitCode, -15);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out.find("Searching trees"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Done."), std::string::npos) << run.out;
        std::set<std::string> written;
        for (const auto& [name, bytes] : run.files) written.insert(name);
        EXPECT_EQ(written, c.files);
    }
    // A statement or more: the search runs as ever.
    EXPECT_EQ(runKelvoran({"m.txt", "-tree"}, {{"m.txt", "A,1\nB,1\nC,0\n"}}).exitCode, 0);
}

// More threads than cores only slow the run (and a cancel with it); the
// console says once that the request was lowered.
TEST(TreeSearchEndToEnd, ThreadsBeyondTheCoresAreLoweredToThem) {
    const int cores = usableCoresOfThisProcess();
    const std::string lowered = "-threads=1024 lowered to " + std::to_string(cores) + ", the cores usable\n";
    const RunResult many = runKelvoran({"m.txt", "-tree", "-threads=1024", "-bootstrap=3"}, {{"m.txt", kTwoPairs}});
    EXPECT_EQ(many.exitCode, 0) << many.err;
    const std::size_t at = many.out.find(lowered);
    EXPECT_NE(at, std::string::npos) << many.out;
    EXPECT_EQ(many.out.find(lowered, at + 1), std::string::npos) << "said once";
    const RunResult one = runKelvoran({"m.txt", "-tree", "-threads=1", "-bootstrap=3"}, {{"m.txt", kTwoPairs}});
    EXPECT_EQ(one.out.find("lowered"), std::string::npos) << one.out;
    EXPECT_EQ(one.files, many.files);
}

}  // namespace
}  // namespace kelvoran::testing
