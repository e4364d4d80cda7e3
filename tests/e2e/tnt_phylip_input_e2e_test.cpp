// TNT and PHYLIP matrices as input, end to end: each fixture converts as its
// hand-made NEXUS twin does, our own .tnt and .phy files read back to the
// statement matrix they hold, generated files of many shapes convert as
// their semicolon equivalents do, and files that cannot be read end with
// their message and write nothing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/report.h"
#include "input/input_file.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

std::string fixture(const std::string& path) { return readFile(std::string(KELVORAN_SOURCE_DIR) + "/tests/fixtures/" + path); }

// Standard output from the line after "Source file: ..." on.
std::string afterSourceLine(const std::string& out) {
    const std::size_t source = out.find("Source file: ");
    return source == std::string::npos ? out : out.substr(out.find('\n', source) + 1);
}

TEST(TntPhylipInput, EachFixtureConvertsLikeItsNexusTwin) {
    const std::vector<std::string> fixtures = {"tnt/sequential",   "tnt/interleaved",  "tnt/dna",
                                               "phylip/relaxed",   "phylip/strict",    "phylip/interleaved",
                                               "phylip/protein"};
    for (const std::string& name : fixtures) {
        SCOPED_TRACE(name);
        const std::string extension = name.starts_with("tnt") ? ".tnt" : ".phy";
        const std::vector<std::string> arguments = {"m", "-phy", "-nex"};
        const RunResult read = runKelvoran(arguments, {{"m", fixture(name + extension)}});
        const RunResult twin = runKelvoran(arguments, {{"m", fixture(name + ".nex")}});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        ASSERT_EQ(twin.exitCode, 0) << twin.err;
        EXPECT_NE(read.out.find("Input kind from the file: "), std::string::npos);
        EXPECT_EQ(afterSourceLine(read.out), afterSourceLine(twin.out));
        EXPECT_EQ(read.files, twin.files);
    }
}

TEST(TntPhylipInput, TypesAndExclusionsOfCcodeAreReadAsNexusOnes) {
    // ccode +1 3.5 -2 ]4: ordered 2, 4, 5, 6 and excluded 5 as our options count.
    const RunResult run = runKelvoran({"m", "-csv"}, {{"m", fixture("tnt/sequential.tnt")}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Characters excluded: 1\nInput kind from the file: -imixed\nOrdered characters: 3"),
              std::string::npos)
        << run.out;
    // A kind given: the file's types are not used, and said so.
    const RunResult given = runKelvoran({"m", "-ium"}, {{"m", fixture("tnt/sequential.tnt")}});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    EXPECT_NE(given.err.find("Warning: ordered characters declared in the file are not used"), std::string::npos);
}

// The cells of our .phy file: per row, what follows the 75-character name.
std::vector<std::string> phylipRows(const std::string& phy) {
    std::istringstream lines(phy);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line.substr(76));
    }
    return rows;
}

std::vector<std::string> cellsAsOurSymbols(const Matrix& m) {
    std::vector<std::string> rows;
    for (const std::vector<std::int8_t>& row : m.rows) {
        std::string text;
        for (std::int8_t state : row) text += state < 0 ? '?' : kStateSymbols[static_cast<std::size_t>(state)];
        rows.push_back(text);
    }
    return rows;
}

TEST(TntPhylipInput, OurOwnTntAndPhylipFilesReadBackAsTheStatementMatrix) {
    const std::string multistate = "a;0;1;2;3\nb;0;1;1;2\nc;1;2;2;3\nd;2;2;0;1\ne;1;0;3;3\nf;2;1;0;0\n";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-ium", "-om"}, {"-ium", "-om", "-fw"}, {"-ium", "-ob", "-mus"}}) {
        TemporaryFolder folder;
        writeFile(folder.file("m.txt"), multistate);
        std::vector<std::string> arguments = {"m.txt", "-tnt", "-phy"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult run = runKelvoran(arguments, {{"m.txt", multistate}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> statements = phylipRows(run.files.at("m.txt.phy"));
        for (const std::string name : {"m.txt.tnt", "m.txt.phy"}) {
            SCOPED_TRACE(name);
            writeFile(folder.file(name), run.files.at(name));
            std::ostringstream out, err;
            StreamReport report(out, err);
            const SourceMatrix read = readSource(MatrixSource{folder.file(name), InputType::Binary, {}, false}, report);
            EXPECT_EQ(cellsAsOurSymbols(read.matrix), statements);
            EXPECT_EQ(read.matrix.names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
        }
    }
}

// A random matrix of 0-3 and "?" as a semicolon file, a TNT file (rows, or
// blocks after "&") and a PHYLIP file (sequential or interleaved).
struct GeneratedFiles {
    std::string text, tnt, phylip;
};

GeneratedFiles generate(std::mt19937& random) {
    const int taxa = 4 + static_cast<int>(random() % 9);
    const int characters = 1 + static_cast<int>(random() % 40);
    std::vector<std::string> rows(static_cast<std::size_t>(taxa));
    for (std::string& row : rows) {
        for (int c = 0; c < characters; ++c) row += "0123?"[random() % 5];
    }
    GeneratedFiles files;
    const int width = 1 + static_cast<int>(random() % static_cast<unsigned>(characters));
    files.tnt = "xread\n'generated'\n" + std::to_string(characters) + " " + std::to_string(taxa) + "\n";
    files.phylip = std::to_string(taxa) + " " + std::to_string(characters) + "\n";
    for (int start = 0; start < characters; start += width) {
        if (width < characters) files.tnt += "&[num]\n";
        for (int t = 0; t < taxa; ++t) {
            const std::string name = "taxon_" + std::to_string(t);
            files.tnt += name + " " + rows[static_cast<std::size_t>(t)].substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width)) + "\n";
            if (start == 0) files.phylip += (name + "          ").substr(0, 10);
            files.phylip += rows[static_cast<std::size_t>(t)].substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width)) + "\n";
        }
        files.phylip += "\n";
    }
    files.tnt += ";\nproc/;\n";
    for (int t = 0; t < taxa; ++t) {
        files.text += "taxon_" + std::to_string(t);
        for (char cell : rows[static_cast<std::size_t>(t)]) files.text += std::string(";") + cell;
        files.text += "\n";
    }
    return files;
}

TEST(TntPhylipInput, GeneratedFilesConvertAsTheirSemicolonEquivalents) {
    std::mt19937 random(20261213);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const GeneratedFiles files = generate(random);
        const RunResult text = runKelvoran({"m", "-ium"}, {{"m", files.text}});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        for (const std::string& other : {files.tnt, files.phylip}) {
            const RunResult run = runKelvoran({"m", "-ium"}, {{"m", other}});
            ASSERT_EQ(run.exitCode, 0) << run.err << other;
            EXPECT_NE(run.files.at("m.phy").rfind("0 0", 0), 0u);
            EXPECT_EQ(run.files, text.files) << other;
        }
    }
}

// TNT writes states 10 to 31 as letters of either case, alone and in
// polymorphic groups: "a" is "A", state 10; "[ab]" is missing as "[AB]" is.
TEST(TntPhylipInput, StateLettersOfEitherCaseAreTheSameState) {
    const std::string upper = "nstates 32;\nxread\n3 4\nt1 AB[AB]\nt2 A0[A]\nt3 BB1\nt4 0BA\n;\n";
    const std::string lower = "nstates 32;\nxread\n3 4\nt1 ab[ab]\nt2 a0[a]\nt3 bB1\nt4 0bA\n;\n";
    const std::string text = "t1;10;11;?\nt2;10;0;10\nt3;11;11;1\nt4;0;11;10\n";
    const RunResult expected = runKelvoran({"m", "-iint", "-csv"}, {{"m", text}});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    for (const std::string& file : {upper, lower}) {
        const RunResult run = runKelvoran({"m", "-iint", "-csv"}, {{"m", file}});
        ASSERT_EQ(run.exitCode, 0) << run.err << file;
        EXPECT_EQ(run.files, expected.files) << file;
    }
}

// A blank line after one line per taxon makes the file interleaved, even
// where a sequential reading fits it too: read sequentially, this file would
// be taxa A, G and A of other cells.
TEST(TntPhylipInput, ABlankLineAfterTheFirstBlockMakesTheFileInterleaved) {
    const std::string phylip = "3 3\nA C\nT C\nG C\n\nAG\nA G\nAT\n";
    const RunResult expected = runKelvoran({"m", "-idna", "-csv"}, {{"m", "A;C;A;G\nT;C;A;G\nG;C;A;T\n"}});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    const RunResult run = runKelvoran({"m", "-idna", "-csv"}, {{"m", phylip}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.files, expected.files);
}

TEST(TntPhylipInput, FilesThatCannotBeReadEndWithTheirMessageAndReplaceNothing) {
    struct Case {
        std::string file;
        std::string err;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"xread\n3 2\na 010\nb 01\n;\n", "Cannot read TNT file: taxon 'b' has 2 characters, NCHAR is 3 (line 5, column 1)\n", -12},
        {"xread\n3 3\na 010\nb 011\n;\n", "Cannot read TNT file: the matrix ends after 2 of 3 taxa (NTAX) (line 5, column 1)\n", -12},
        {"nstates 2;\nxread\n3 2\na 010\nb 012\n;\n",
         "Cannot read TNT file: state '2' is beyond nstates 2 (taxon 'b', character 3) (line 5, column 5)\n", -12},
        {"mxram 10;\nfoo;\nxread\n", "Cannot read TNT file: unknown command 'foo' before xread (line 2, column 1)\n", -12},
        // A first command that is TNT's makes the file a TNT file, whatever follows.
        {"piwe=;\nxread\n2 2\na 01\nb 10\n;\n",
         "Cannot read TNT file: TNT command 'piwe' is not read before xread (only mxram, nstates and taxname are) (line 1, "
         "column 1)\n",
         -12},
        {"xread;\n2 2\na 01\nb 10\n;\n",
         "Cannot read TNT file: expected the number of characters (NCHAR) after xread, found ';' (line 1, column 6)\n", -12},
        {"xread\n3 2\n&[num]\na 010\nb 011\n&[dna]\na ACG\nb ACG\n;\n",
         "Cannot read TNT file: block 2 (&[dna]) is of another kind than the blocks before it (&[num]); the matrix "
         "must be of one kind (line 6, column 1)\n",
         -12},
        {"xread\n2 2\n&[cont]\na 0.5 1\nb 1 2\n;\n",
         "Cannot read TNT file: block 1 (&[cont]) holds continuous characters, which are not read (line 3, column 1)\n", -12},
        {"xread\n'never closed\n2 2\n", "Cannot read TNT file: the title not closed (line 2, column 1)\n", -12},
        {"xread\n2 2\na 01\nb 10\n;\nccode +2;\n",
         "Cannot read TNT file: ccode character 2 is beyond the matrix of 2 characters (numbered from 0) (line 6, column "
         "8)\n",
         -12},
        // A number past any matrix is named as written, without leading zeros.
        {"xread\n2 2\na 01\nb 10\n;\nccode +18446744073709551616;\n",
         "Cannot read TNT file: ccode character 18446744073709551616 is beyond the matrix of 2 characters (numbered from "
         "0) (line 6, column 8)\n",
         -12},
        {"xread\n2 2\na 01\nb 10\n;\nccode ]0.000123456789012345678901234;\n",
         "Cannot read TNT file: ccode character 123456789012345678901234 is beyond the matrix of 2 characters (numbered "
         "from 0) (line 6, column 8)\n",
         -12},
        // A declared width past the limit is named as written, not as a long row.
        {"xread\n9223372036854775808 2\na 01\nb 10\n;\n",
         "Too many characters: 9223372036854775808\nMaximum number of characters is 100000\n", -5},
        {"2 000100001\na 01\nb 10\n", "Too many characters: 100001\nMaximum number of characters is 100000\n", -5},
        {"2 4\nab 0101\nef 110\n", "Cannot read PHYLIP file: taxon 'ef' has 3 characters, the first line says 4 (line 3, column 1)\n", -12},
        {"3 2\na 01\nb 10\n", "Cannot read PHYLIP file: the file ends after 2 of 3 taxa (line 4, column 1)\n", -12},
        // A first line naming too few taxa: text is left once every taxon has
        // its sites, also where strict names taking whole lines would fit it.
        {"2 6\na 010101\nb 010101\nc 010101\nd 010101\n",
         "Cannot read PHYLIP file: text after the last site of the last taxon (line 4)\n", -12},
        {"2 6\na 010101\n1 01010\n1\n010101\n\n",
         "Cannot read PHYLIP file: text after the last site of the last taxon (line 5)\n", -12},
        {"2 3\na 010\nb 011\n\na 010\nb 011\n",
         "Cannot read PHYLIP file: text after the last site of the last taxon (line 5)\n", -12},
        {"2 2\na .1\nb 10\n", "Cannot read PHYLIP file: '.' (the first taxon's state) in the first taxon (line 2, column 3)\n", -12},
        {"2 2\na 0Z\nb 10\n", "Cannot read PHYLIP file: 'Z' is not a state (taxon 'a', character 2) (line 2, column 4)\n", -12},
        // No NEXUS, TNT or PHYLIP file, and no separator on the first line with text.
        {"<!DOCTYPE html>\n<html><body>a;b</body></html>\n",
         "Cannot read input file: no matrix found in what looks like HTML or XML; the formats read are NEXUS, TNT, PHYLIP "
         "and text with ';' or ',' between fields (line 1, column 1)\n",
         -13},
        {"\n\n>seq1\nACGT\n>seq2\nACGA\n",
         "Cannot read input file: no matrix found in what looks like FASTA; the formats read are NEXUS, TNT, PHYLIP and "
         "text with ';' or ',' between fields (line 3, column 1)\n",
         -13},
        {"mxram 100;\nnstates 8;\n",
         "Cannot read input file: no matrix found in TNT commands without xread (line 1, column 1)\n", -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TemporaryFolder folder;
        const RunResult run = runKelvoran({"m", "-phy"}, {{"m", c.file}}, [](const std::string& dir) {
            writeFile(dir + "/m.phy", "kept");
        });
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.files, (std::map<std::string, std::string>{{"m.phy", "kept"}}));
    }
}

}  // namespace
}  // namespace kelvoran::testing
