// Bad input files through the built program: the message on standard error,
// the report on standard output up to the source file, the exit code, and no
// file written. Also: the three line-end conventions give identical outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Taxa that all agree: no statement, so the output stays small.
std::string taxa(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += 't';
        bytes += std::to_string(i);
        bytes += ",0,1\n";
    }
    return bytes;
}

// The second line has 200074 characters before its line feed.
std::string overlongSecondLine() {
    std::string first = "a";
    std::string second = std::string("b") + std::string(73, 'n');
    for (int i = 0; i < 100000; ++i) {
        first += ";0";
        second += ";1";
    }
    return first + "\n" + second + "\n";
}

TEST(ReaderEndToEnd, BadInputFilesStopWithTheirMessageAndCode) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string input;  // written as m.txt; a folder named "folder" is there too
        int exitCode;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"folder", {"folder"}, "x", -3, "Cannot open input file: folder\nReason: Is a directory\n"},
        {"missing file", {"missing.txt"}, "x", -3, "Cannot open input file: missing.txt\nReason: No such file or directory\n"},
        {"empty file", {"m.txt"}, "", -4, "Input file has too few lines\n"},
        {"one line without line end", {"m.txt"}, "a,0,1", -4, "Input file has too few lines\n"},
        {"line too long", {"m.txt"}, overlongSecondLine(), -5,
         "Taxon is longer than allowed maximum of 100000 symbols\n"},
        {"undecodable symbol", {"m.txt", "-ium"}, "a,0,1\nb,1,x\n", -6,
         "cannot decode character 'x', line: 1 position: 2\n"},
        {"gap in DNA", {"m.txt", "-idna"}, "a,A,C\nb,-,C\n", -6, "cannot decode character '-', line: 1 position: 1\n"},
        {"value above 25", {"m.txt"}, "a,0,1\nb,1,26\n", -7, "illegal value '26', line: 1 position: 2\n"},
        {"huge value", {"m.txt", "-iint"}, "a,0,99999999999999999999\n", -7,
         "illegal value '99999999999999999999', line: 0 position: 2\n"},
        {"outgroup not found", {"m.txt"}, "a,0,1\nb,1,0\nOut,c\n", -7,
         "\"Out\" taxon specified by user: c not found in the input file.\n"},
        {"lengths differ", {"m.txt"}, "a,0,1\nb,1,0\nc,1\n", -8, "Taxon lengths don't match: line 3\n"},
        {"decoding before lengths", {"m.txt"}, "a,0,1\nb,1,0,30\n", -7, "illegal value '30', line: 1 position: 3\n"},
        {"too many taxa", {"m.txt"}, taxa(5001), -9, "Too many taxa: 5002\nMaximum number of taxa is 5000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}}, [](const std::string& folder) {
            std::filesystem::create_directory(folder + "/folder");
        });
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, kBanner + "Source file: " + c.arguments[0] + "\n");
        EXPECT_EQ(run.files.size(), 0u);
    }
}

// A word that is no state of the kind reads as missing without a message;
// a matrix of which no cell is a state is then said to be one, once.
TEST(ReaderEndToEnd, AMatrixWithoutAnyStateUnderItsKindIsReported) {
    struct Case {
        std::string what;
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
    };
    const std::string dna = "Homo,A,C,G\nPan,A,?,T\nGorilla,C,C,G\n";
    const std::vector<Case> cases = {
        {"DNA read as binary", {"m.txt"}, dna,
         "Warning: no cell of the matrix is a state under -ib (first such cell 'A', taxon Homo, character 1); is the "
         "input kind right? (-idna, -ip)\nWarning: no statement: the output matrices have no columns\n"},
        {"a word after missing cells, as integers", {"m.txt", "-iint"}, "a,?,-\nb,.,x y\nc,?,?\n",
         "Warning: no cell of the matrix is a state under -iint (first such cell 'x y', taxon b, character 2); is the "
         "input kind right? (-idna, -ip)\nWarning: no statement: the output matrices have no columns\n"},
        {"only missing cells: nothing to say but the empty matrix", {"m.txt"}, "a,?,-\nb,.,?\nc,?,?\n",
         "Warning: no statement: the output matrices have no columns\n"},
        {"one state is enough", {"m.txt"}, "a,A,1\nb,A,C\nc,C,C\n", "Warning: no statement: the output matrices have no columns\n"},
        {"the right kind", {"m.txt", "-idna"}, dna, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.files.count("m.txt.phy"), 1u);
    }
    // The files are those of the run without the warning's cause being known.
    const RunResult asBinary = runKelvoran({"m.txt"}, {{"m.txt", dna}});
    const RunResult asMissing = runKelvoran({"m.txt"}, {{"m.txt", "Homo,?,?,?\nPan,?,?,?\nGorilla,?,?,?\n"}});
    EXPECT_EQ(asBinary.files, asMissing.files);
    EXPECT_EQ(asBinary.out, asMissing.out);
}

// The missing-cells warning of a NEXUS file counts the cells of the
// characters converted, and its parts add up to its total.
TEST(ReaderEndToEnd, MissingCellsAreCountedInTheCharactersConverted) {
    // Character 1: 2 gaps; 2: a polymorphic and an uncertain cell; 3: a "?";
    // 4: excluded by the file.
    const std::string nexus =
        "#NEXUS\nbegin data; dimensions ntax=3 nchar=4; format symbols=\"012\" gap=- missing=?;\n"
        "matrix a -(01)?? b -{12}1? c 0010; end;\nbegin assumptions; exset * four = 4; end;\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"m.nex"}, "Warning: 5 cells read as missing: 2 gaps, 1 polymorphic, 1 uncertain, 1 others\n"},
        {{"m.nex", "-chars=2-4"}, "Warning: 3 cells read as missing: 0 gaps, 1 polymorphic, 1 uncertain, 1 others\n"},
        {{"m.nex", "-exclude=2"}, "Warning: 3 cells read as missing: 2 gaps, 0 polymorphic, 0 uncertain, 1 others\n"},
        {{"m.nex", "-chars=4"}, ""},
    };
    for (const auto& [arguments, warning] : cases) {
        SCOPED_TRACE(arguments.back());
        const RunResult run = runKelvoran(arguments, {{"m.nex", nexus}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (warning.empty()) {
            EXPECT_EQ(run.err.find("cells read as missing"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), warning);
        }
    }
}

TEST(ReaderEndToEnd, OutgroupLineIsReportedBeforeTheDimensions) {
    RunResult run = runKelvoran({"m.txt"}, {{"m.txt", "a,0,1\nb,1,0\nc,1,1\nb,0,0\nOut,b\nignored\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("Output matrix")),
              kBanner +
                  "Source file: m.txt\n"
                  "\"Out\" taxon specified: b, number: 4\n"
                  "Only characters with valid \"Out\" taxon will be printed.\n"
                  "Source matrix dimensions: characters: 2, taxa: 4\n");
}

TEST(ReaderEndToEnd, FiveThousandTaxaAreConverted) {
    RunResult run = runKelvoran({"m.txt"}, {{"m.txt", taxa(5000)}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Source matrix dimensions: characters: 2, taxa: 5000\n"), std::string::npos);
    EXPECT_EQ(run.files.count("m.txt.phy"), 1u);
}

TEST(ReaderEndToEnd, LineEndConventionsGiveIdenticalFiles) {
    const std::vector<std::string> lines = {"alpha,0,1,?,1", "beta,1,0,1,1", "gamma,1,1,0,0", "delta,0,1,1,0",
                                            "Out,delta"};
    std::map<std::string, std::string> reference;
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        std::string bytes;
        for (const std::string& line : lines) bytes += line + lineEnd;
        RunResult run = runKelvoran({"m.txt", "-phy", "-nex", "-csv"}, {{"m.txt", bytes}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.files.size(), 3u);
        if (reference.empty()) {
            reference = run.files;
        } else {
            EXPECT_EQ(run.files, reference);
        }
    }
}

}  // namespace
}  // namespace kelvoran::testing
