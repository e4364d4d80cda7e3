// "-strict": the files for strict readers, byte for byte, for hand-worked
// matrices; the files it leaves as they are; the states it cannot write.
#include <gtest/gtest.h>

#include <string>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

std::string nexusFile(const std::string& format, const std::string& rows, int taxa, int columns) {
    return "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=" + std::to_string(taxa) + " nchar=" + std::to_string(columns) +
           ";\r\nFORMAT " + format + " MISSING=? GAP=-;\r\nMatrix\r\n" + rows + ";\r\nEnd;\r\n";
}

const std::string kApes = "Homo sapiens,1,1\nHomo sapiens neanderthalensis,1,0\nGorilla-gorilla,0,1\nPan,0,0\n";

TEST(Strict, BinaryFilesWithShortNamesAndTheirMap) {
    RunResult run = runKelvoran({"m.txt", "-strict", "-phy", "-nex", "-csv", "-tnt"}, {{"m.txt", kApes}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    RunResult plain = runKelvoran({"m.txt", "-phy", "-nex", "-csv", "-tnt"}, {{"m.txt", kApes}});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    expectFiles(run.files,
                {{"m.txt.phy", "4 4\r\nHomo_sapie 1111\r\nHomo_sap_2 110?\r\nGorilla_go 0?11\r\nPan        ?0?0\r\n"},
                 {"m.txt.names",
                  "Homo_sapie\tHomo_sapiens\r\nHomo_sap_2\tHomo_sapiens_neanderthalensis\r\n"
                  "Gorilla_go\tGorilla_gorilla\r\nPan\tPan\r\n"},
                 {"m.txt.nex", nexusFile("DATATYPE=STANDARD SYMBOLS=\"01\"",
                                         padded("Homo_sapiens") + " 1111\r\n" +
                                             padded("Homo_sapiens_neanderthalensis") + " 110?\r\n" +
                                             padded("Gorilla_gorilla") + " 0?11\r\n" + padded("Pan") + " ?0?0\r\n",
                                         4, 4)},
                 // The CSV and TNT files are not for strict readers: as without -strict.
                 {"m.txt.result.csv", plain.files["m.txt.result.csv"]},
                 {"m.txt.tnt", plain.files["m.txt.tnt"]}});
    EXPECT_EQ(run.err,
              "Warning: taxon name changed for output: Homo sapiens -> Homo_sapiens\n"
              "Warning: taxon name changed for output: Homo sapiens neanderthalensis -> Homo_sapiens_neanderthalensis\n"
              "Warning: taxon name changed for output: Gorilla-gorilla -> Gorilla_gorilla\n");
    EXPECT_EQ(run.out, plain.out);
}

TEST(Strict, StatesBeyondNineAreLettersAndDnaIsDeclaredAsDna) {
    // One character: a and b share state 10 against c (0) and d (12).
    RunResult multistate = runKelvoran({"o.txt", "-iint", "-om", "-strict", "-phy", "-nex"},
                                       {{"o.txt", "a,10\nb,10\nc,0\nd,12\n"}});
    ASSERT_EQ(multistate.exitCode, 0) << multistate.err;
    expectFiles(multistate.files,
                {{"o.txt.phy", "4 2\r\na          AA\r\nb          AA\r\nc          0?\r\nd          ?C\r\n"},
                 {"o.txt.names", "a\ta\r\nb\tb\r\nc\tc\r\nd\td\r\n"},
                 {"o.txt.nex", nexusFile("DATATYPE=STANDARD SYMBOLS=\"0123456789ABC\"",
                                         padded("a") + " AA\r\n" + padded("b") + " AA\r\n" + padded("c") + " 0?\r\n" +
                                             padded("d") + " ?C\r\n",
                                         4, 2)}});
    EXPECT_EQ(multistate.err, "");

    RunResult dna = runKelvoran({"d.txt", "-idna", "-odna", "-strict", "-nex"}, {{"d.txt", "a;A\nb;A\nc;C\nd;G\n"}});
    ASSERT_EQ(dna.exitCode, 0) << dna.err;
    expectFiles(dna.files, {{"d.txt.nex", nexusFile("DATATYPE=DNA",
                                                    padded("a") + " AA\r\n" + padded("b") + " AA\r\n" + padded("c") +
                                                        " C?\r\n" + padded("d") + " ?G\r\n",
                                                    4, 2)}});
}

TEST(Strict, OrderedInputNamesItsMapAfterTheSecondRunsFiles) {
    RunResult run = runKelvoran({"m.txt", "-iom", "-strict"}, {{"m.txt", "Homo sapiens,2\nPan paniscus,2\nGorilla,0\nPongo,1\n"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.files.count("m.txt.bin.names"), 1u);
    EXPECT_EQ(run.files["m.txt.bin.names"],
              "Homo_sapie\tHomo_sapiens\r\nPan_panisc\tPan_paniscus\r\nGorilla\tGorilla\r\nPongo\tPongo\r\n");
    const std::string& phylip = run.files["m.txt.bin.phy"];
    EXPECT_EQ(phylip.substr(phylip.find('\n') + 1, 11), "Homo_sapie ");
}

TEST(Strict, StatesNoStrictReaderTakesEndTheRunBeforeAnyFile) {
    struct Case {
        std::string input;
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a;V\nb;V\nc;0\n", {"-ium", "-om"},
         "Error: -strict files hold at most 36 states (0-9, A-Z); the statements hold 37\n"},
        {"a;0\nb;0\nc;1\n", {"-iint", "-odna", "-nex"},
         "Error: -strict DNA/RNA output cannot hold the symbols 0 1 (DNA and RNA readers take the nucleotide codes only)\n"},
        {"a;J\nb;J\nc;A\n", {"-ip", "-op", "-csv", "-phy"},
         "Error: -strict protein output cannot hold the symbols J (protein readers take the amino acid codes only)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"m.txt", "-strict"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult run = runKelvoran(arguments, {{"m.txt", c.input}});
        EXPECT_EQ(run.exitCode, -10);
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(run.files.empty());
    }
    // Without a PHYLIP or NEXUS file nothing is written for strict readers.
    RunResult csvOnly = runKelvoran({"m.txt", "-strict", "-ium", "-om", "-csv"}, {{"m.txt", "a;V\nb;V\nc;0\n"}});
    EXPECT_EQ(csvOnly.exitCode, 0) << csvOnly.err;
    EXPECT_EQ(csvOnly.files.count("m.txt.result.csv"), 1u);
}

}  // namespace
}  // namespace kelvoran::testing
