/*
 * End-to-end tests of how the program writes taxon names into its output files. Each test runs it
 * through runKelvoran on in-memory input text and checks the files it returns, its standard error
 * and its exit code. The tests cover characters unsafe for PHYLIP and NEXUS becoming underscores,
 * names cut to 75 characters, clashing names made unique in each file, and unnamed taxa getting a
 * name. They also cover CSV cells guarded against spreadsheet formulas and whole names kept in
 * NEXUS and TNT files. Runs with -iom write a recoded ".bin" matrix that a second run reads, so
 * those tests check both stages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/newick_reader.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Two characters that give every taxon a non-empty row.
std::string matrixWithNames(const std::vector<std::string>& names) {
    // Each line is a name followed by comma-separated states. The rows cycle with i % 4, so a
    // fifth taxon gets ",1,1" again, as in the test with five names.
    std::string text;
    const char* rows[] = {",1,1\n", ",1,0\n", ",0,1\n", ",0,0\n"};
    for (std::size_t i = 0; i < names.size(); ++i) text += names[i] + rows[i % 4];
    return text;
}

// Skips the header line and then row taxon lines, each ended by CR LF, and returns the next 75
// characters, the name field the tests compare with padded. For row 0 the loop runs once and
// passes only the header "4 4".
std::string phylipNameOf(const std::string& phylip, int row) {
    std::size_t start = 0;
    for (int i = 0; i <= row; ++i) start = phylip.find("\r\n", start) + 2;
    return phylip.substr(start, 75);
}

// Each written name keeps its length, with one underscore per replaced character: the tab and both
// parentheses of the second name give "Pan__troglodytes_". The CSV file keeps every name as given.
TEST(OutputNames, UnsafeCharactersBecomeUnderscoresInPhylipAndNexusOnly) {
    const std::vector<std::string> names = {"Homo sapiens", "Pan\t(troglodytes)", "Gorilla [g]", "a'b\"c`d:e=f*g/h\\i<j>k{l}"};
    RunResult run = runKelvoran({"m.txt", "-phy", "-nex", "-csv"}, {{"m.txt", matrixWithNames(names)}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> written = {"Homo_sapiens", "Pan__troglodytes_", "Gorilla__g_", "a_b_c_d_e_f_g_h_i_j_k_l_"};
    // A control character is shown escaped.
    const std::vector<std::string> shown = {"Homo sapiens", "Pan\\x09(troglodytes)", "Gorilla [g]", names[3]};
    std::string warnings;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // One warning comes per changed name, in taxon order, showing the original and then the
        // written form.
        warnings += "Warning: taxon name changed for output: " + shown[i] + " -> " + written[i] + "\n";
        // Each name is checked in all three files: the padded name field in PHYLIP, the padded
        // name before a blank in NEXUS, and the padded original before a comma in CSV.
        EXPECT_EQ(phylipNameOf(run.files["m.txt.phy"], static_cast<int>(i)), padded(written[i]));
        EXPECT_NE(run.files["m.txt.nex"].find(padded(written[i]) + " "), std::string::npos) << written[i];
        EXPECT_NE(run.files["m.txt.result.csv"].find(padded(names[i]) + ","), std::string::npos) << names[i];
    }
    EXPECT_EQ(run.err, warnings);
    // Standard output must end with the closing "Done." line.
    EXPECT_EQ(run.out.substr(run.out.size() - 6), "Done.\n");
}

// A run with no options writes only the PHYLIP file. The trailing blanks of "Alpha   " are dropped
// with no warning, and "_", "-" and "." are kept. The header "4 4" counts four taxa and four
// columns, two for each input character.
TEST(OutputNames, SafeNamesAndTrailingBlanksAreWrittenUnchanged) {
    RunResult run = runKelvoran({"m.txt"}, {{"m.txt", matrixWithNames({"Alpha   ", "Beta_2", "Gamma-3.x", "D"})}});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    const std::string expected = "4 4\r\n" + padded("Alpha") + " 1111\r\n" + padded("Beta_2") + " 110?\r\n" +
                                 padded("Gamma-3.x") + " 0?11\r\n" + padded("D") + " ?0?0\r\n";
    EXPECT_EQ(run.files["m.txt.phy"], expected);
}

// Names are cut to 75 characters, so the two 76-character names both become the stem. The later
// name of a clashing pair gets "_2", cut to 73 characters first so that it stays 75 long. The
// warnings come after the name change, NEXUS before CSV, with taxa numbered from 1.
TEST(OutputNames, NamesEqualAfterTheCutOrTheReplacementAreMadeUniqueInEachFile) {
    const std::string stem(75, 'x');
    // With -og the files hold a sixth taxon, whose name clashes with the fifth once "Out " loses
    // its trailing blank.
    RunResult run = runKelvoran({"m.txt", "-nex", "-csv", "-og"},
                                {{"m.txt", matrixWithNames({stem + "1", stem + "2", "a b", "a_b", "Out "})}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "Warning: taxon name changed for output: a b -> a_b\n"
              "Warning: taxa 1 and 2 have the same name in m.txt.nex\n"
              "Warning: taxa 3 and 4 have the same name in m.txt.nex\n"
              "Warning: taxa 5 and 6 have the same name in m.txt.nex\n"
              "Warning: taxa 1 and 2 have the same name in m.txt.result.csv\n"
              "Warning: taxa 5 and 6 have the same name in m.txt.result.csv\n");
    const std::string& nexus = run.files["m.txt.nex"];
    const std::vector<std::string> nexusNames = {stem, stem.substr(0, 73) + "_2", "a_b", "a_b_2", "Out", "Out_2"};
    for (const std::string& name : nexusNames) EXPECT_NE(nexus.find("\r\n" + padded(name) + " "), std::string::npos) << name;
    const std::string& csv = run.files["m.txt.result.csv"];
    // The CSV file keeps "a b" apart from "a_b", so only the cut names and "Out" clash there, as
    // the warnings show.
    for (const std::string& name : {stem.substr(0, 73) + "_2", std::string("a b"), std::string("a_b"), std::string("Out_2")}) {
        EXPECT_NE(csv.find("\r\n" + padded(name) + ","), std::string::npos) << name;
    }
}

// The two long names are 82 characters, so they clash only where names are cut: in PHYLIP and CSV.
// NEXUS quotes them whole, and TNT writes them whole after a taxname line giving 82. "a+b" is
// quoted in NEXUS and changed nowhere, and the empty quoted name becomes "taxon_4" in every file,
// with its own warning.
TEST(OutputNames, NexusNamesStayWholeInNexusAndTntFilesAndEmptyNamesGetTheirRow) {
    const std::string l80(80, 'L');
    const std::string input = "#NEXUS\nbegin data; dimensions ntax=4 nchar=2; format symbols=\"01\";\nmatrix\n'" + l80 +
                              "-x' 11\n'" + l80 + "-y' 10\n'a+b' 01\n'' 00\n;\nend;\n";
    RunResult run = runKelvoran({"m.nex", "-phy", "-nex", "-csv", "-tnt"}, {{"m.nex", input}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string cut = std::string(75, 'L');
    const std::string cut2 = std::string(73, 'L') + "_2";
    // The CSV header row gives, for each of the four columns, the input character it came from: 1,
    // 1, 2, 2.
    expectFiles(run.files,
                {{"m.nex.phy", "4 4\r\n" + cut + " 1111\r\n" + cut2 + " 110?\r\n" + padded("a+b") + " 0?11\r\n" +
                                   padded("taxon_4") + " ?0?0\r\n"},
                 {"m.nex.nex", "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=4 nchar=4;\r\nFORMAT SYMBOLS=\" 0 1\" MISSING=? "
                               "GAP=-;\r\nMatrix\r\n'" + l80 + "-x' 1111\r\n'" + l80 + "-y' 110?\r\n" + padded("'a+b'") +
                                   " 0?11\r\n" + padded("taxon_4") + " ?0?0\r\n;\r\nEnd;\r\n"},
                 {"m.nex.result.csv", padded("character") + ",1,1,2,2,\r\n" + cut + ",1,1,1,1,\r\n" + cut2 +
                                          ",1,1,0,?,\r\n" + padded("a+b") + ",0,?,1,1,\r\n" + padded("taxon_4") +
                                          ",?,0,?,0,\r\n"},
                 {"m.nex.tnt", "mxram 128;\r\nnstates num 8;\r\ntaxname +82;\r\nxread\r\n'KELVORAN three-item "
                               "statement matrix'\r\n4 4\r\n" + l80 + "-x 1111\r\n" + l80 + "-y 110?\r\na+b 0?11\r\n"
                               "taxon_4 ?0?0\r\n;\r\nproc/;\r\n"}});
    EXPECT_EQ(run.err,
              "Warning: taxon 4 has no name; written as taxon_4\n"
              "Warning: taxa 1 and 2 have the same name in m.nex.phy\n"
              "Warning: taxa 1 and 2 have the same name in m.nex.result.csv\n");
}

// The .bin matrix holds the 80-character name cut to 75, yet the second run's NEXUS and TNT files
// carry it whole, and standard error stays empty.
TEST(OutputNames, OrderedNexusInputKeepsWholeNamesForTheSecondRunsNexusFile) {
    const std::string l80(80, 'L');
    const std::string input = "#NEXUS\nbegin data; dimensions ntax=3 nchar=1; format symbols=\"012\";\nmatrix\n'" + l80 +
                              "' 2\nb 2\nc 0\n;\nend;\n";
    RunResult run = runKelvoran({"m.nex", "-iom", "-nex", "-tnt"}, {{"m.nex", input}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first 76 characters are the 75-character name field and the comma after it.
    EXPECT_EQ(run.files["m.nex.bin"].substr(0, 76), std::string(75, 'L') + ",");
    EXPECT_NE(run.files["m.nex.bin.nex"].find("\r\n" + l80 + " "), std::string::npos);
    EXPECT_NE(run.files["m.nex.bin.tnt"].find("\r\n" + l80 + " "), std::string::npos);
    EXPECT_EQ(run.err, "");
}

// Names with blanks change only for PHYLIP and NEXUS, so runs that write CSV alone stay silent.
TEST(OutputNames, NoWarningsWhenNeitherPhylipNorNexusIsWritten) {
    // The weights file of -pool holds no names either.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-csv"}, {"-csv", "-pool"}}) {
        std::vector<std::string> arguments = {"m.txt"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        RunResult run = runKelvoran(arguments, {{"m.txt", matrixWithNames({"a b", "c d", "e f"})}});
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
    }
}

// The .bin file keeps "Homo sapiens" as given. Each change is warned once, though only the second
// run's NEXUS file writes the changed names. "Gorilla" and "Pongo" need no change and give no
// warning.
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

// The lines of a file, without their CR LF.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    // Text after the last CR LF is dropped, and empty text gives no lines: "a\r\nb" gives just
    // "a".
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Names that together hold every printable ASCII character but those left
// out: letters and digits in one name, every other character alone between
// two letters and before a number (no blank at an end, no two names alike
// in any case), so that nothing else in its name makes the writer quote it.
std::vector<std::string> namesOfPrintableCharacters(const std::string& leftOut) {
    // The first entry starts empty and collects every letter and digit, while each other character
    // gets a name of its own.
    std::vector<std::string> names(1);
    for (char c = ' '; c <= '~'; ++c) {
        if (leftOut.find(c) != std::string::npos) continue;
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            names.front() += c;
        } else {
            // Appended: a chain of string + string trips a false warning of GCC 12.
            std::string name = "a";
            name += c;
            name += 'b';
            // The suffix is names.size(), so the first such name, for the blank, is "a b1", and
            // the numbers keep the names distinct. Of the 95 printable characters, 62 are letters
            // or digits and 33 are not, giving 34 names when nothing is left out.
            name += std::to_string(names.size());
            names.push_back(name);
        }
    }
    return names;
}

// Walks the tree depth first and collects the names of nodes without children. Names of inner
// nodes are ignored.
void collectLeaves(const test_support::NewickNode& node, std::vector<std::string>& leaves) {
    if (node.children.empty()) leaves.push_back(node.name);
    for (const auto& child : node.children) collectLeaves(child, leaves);
}

// Our own Newick reader reads every tree file's names back as the input
// gave them, from a text file (which cannot hold "," or ";") and from
// quoted NEXUS names.
TEST(OutputNames, TreeFilesGiveBackNamesOfEveryPrintableCharacter) {
    for (const bool nexus : {false, true}) {
        SCOPED_TRACE(nexus ? "NEXUS" : "text");
        std::vector<std::string> names = namesOfPrintableCharacters(nexus ? "" : ",;");
        std::string input;
        if (nexus) {
            input = "#NEXUS\nbegin data; dimensions ntax=";
            input += std::to_string(names.size());
            input += " nchar=6; format symbols=\"01\";\nmatrix\n";
        }
        for (std::size_t t = 0; t < names.size(); ++t) {
            std::string row;
            // Each taxon's six states are the bits of t + 1, lowest first: t = 0 gives 100000 and
            // t = 4 gives 101000. The rows, at most 34, are therefore distinct, and none is all
            // zeros.
            for (int c = 0; c < 6; ++c) row += ((t + 1) >> c & 1) != 0 ? "1" : "0";
            if (nexus) {
                std::string quoted;
                // Inside a quoted NEXUS name a single quote is written twice.
                for (char ch : names[t]) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
                input += "'" + quoted + "' " + row + "\n";
            } else {
                input += names[t];
                for (char state : row) input += std::string(",") + state;
                input += "\n";
            }
        }
        if (nexus) input += ";\nend;\n";
        const std::string file = nexus ? "m.nex" : "m.txt";
        RunResult run = runKelvoran({file, "-tree=heuristic"}, {{file, input}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Leaf order follows the tree shape, so both lists are sorted before they are compared.
        std::sort(names.begin(), names.end());
        // Every line of the tree file and of the consensus tree file must parse as a Newick tree
        // holding exactly the input names.
        for (const char* suffix : {".tre", ".con.tre"}) {
            const std::vector<std::string> lines = linesOf(run.files[file + suffix]);
            ASSERT_FALSE(lines.empty()) << suffix;
            for (const std::string& line : lines) {
                const auto tree = test_support::readNewick(line);
                ASSERT_TRUE(tree.has_value()) << line;
                std::vector<std::string> leaves;
                collectLeaves(*tree, leaves);
                std::sort(leaves.begin(), leaves.end());
                EXPECT_EQ(leaves, names) << line;
            }
        }
    }
}

// The cells of one CSV line, unquoted.
std::vector<std::string> csvCells(const std::string& line) {
    // Commas outside quotes start a new cell and quote marks are dropped, except a doubled quote
    // inside a quoted cell, which gives one: "a""b",c gives a"b and c. An empty line gives one
    // empty cell.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// True for a cell beginning with =, +, -, @, a tab, a CR or a double quote; an empty cell gives
// false.
bool startsAsFormula(const std::string& cell) {
    return !cell.empty() && std::string("=+-@\t\r\"").find(cell[0]) != std::string::npos;
}

// Names a spreadsheet would run start no name cell of a CSV file: the
// statement matrix's, and each name of the support table's groups.
TEST(OutputNames, NoCsvNameCellStartsAsAFormula) {
    // The first four names start with =, @, + and -, so the CSV file writes them behind a single
    // quote and warns; "e" is written as given.
    const std::vector<std::string> names = {"=cmd|' /C calc'!A0", "@SUM(A1)", "+c", "-d", "e"};
    std::string matrix;
    const char* rows[] = {",1,1,1,1\n", ",1,1,1,0\n", ",0,0,0,1\n", ",0,0,0,0\n", ",0,0,0,0\n"};
    for (std::size_t i = 0; i < names.size(); ++i) matrix += names[i] + rows[i];
    // With -tree and -bootstrap=20 the run also writes the support table checked below.
    RunResult run = runKelvoran({"m.txt", "-csv", "-tree", "-bootstrap=20"}, {{"m.txt", matrix}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> result = linesOf(run.files["m.txt.result.csv"]);
    // One header line and one line per taxon.
    ASSERT_EQ(result.size(), names.size() + 1);
    std::string warnings;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string guarded = i < 4 ? "'" + names[i] : names[i];
        EXPECT_EQ(csvCells(result[i + 1])[0], padded(guarded));
        if (guarded != names[i]) warnings += "Warning: taxon name changed for output: " + names[i] + " -> " + guarded + "\n";
    }
    EXPECT_EQ(run.err, warnings);
    const std::vector<std::string> support = linesOf(run.files["m.txt.support.csv"]);
    ASSERT_GT(support.size(), 1u);
    bool sawGuard = false;
    for (std::size_t i = 1; i < support.size(); ++i) {
        // The last cell of each support line holds its group's names joined by "|". Neither the
        // cell nor any name after a bar may start as a formula, and some group must hold the
        // guarded "'@SUM(A1)".
        const std::string cell = csvCells(support[i]).back();
        EXPECT_FALSE(startsAsFormula(cell)) << cell;
        for (std::size_t bar = cell.find('|'); bar != std::string::npos; bar = cell.find('|', bar + 1))
            EXPECT_FALSE(startsAsFormula(cell.substr(bar + 1))) << cell;
        sawGuard = sawGuard || cell.find("'@SUM(A1)") != std::string::npos;
    }
    EXPECT_TRUE(sawGuard) << run.files["m.txt.support.csv"];
}

// A NEXUS name with a line break no longer splits a row of the CSV file or
// of the recoded matrix, which then reads back with all its taxa.
TEST(OutputNames, LineBreaksInNamesKeepEachRowOnOneLine) {
    // The first name holds a line break inside its quotes, and ntax=4 counts it with c, d and e.
    const std::string input = "#NEXUS\nbegin data; dimensions ntax=4 nchar=1; format symbols=\"012\";\nmatrix\n"
                              "'a\nb' 2\nc 2\nd 0\ne 1\n;\nend;\n";
    RunResult run = runKelvoran({"m.nex", "-iom", "-csv"}, {{"m.nex", input}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The warning shows the line break escaped as \x0a.
    EXPECT_EQ(run.err, "Warning: taxon name changed for output: a\\x0ab -> a_b\n");
    const std::string& bin = run.files["m.nex.bin"];
    // Four line breaks mean one line per taxon in the .bin file; the CSV file has five, a header
    // line plus four.
    EXPECT_EQ(std::count(bin.begin(), bin.end(), '\n'), 4) << bin;
    EXPECT_EQ(bin.substr(0, 76), padded("a_b") + ",");
    const std::string& csv = run.files["m.nex.bin.result.csv"];
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;
    // Read back as a matrix, the .bin file must give all four taxa.
    const RunResult again = runKelvoran({"m.bin"}, {{"m.bin", bin}});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find(", taxa: 4\n"), std::string::npos) << again.out;
}

// The recoded matrix is read back by the second run, which guards the names
// in its own CSV file.
TEST(OutputNames, RecodedMatrixKeepsNamesItsCsvFileGuards) {
    // The .bin file keeps "=a" as given. The second run reads it back and guards both "=a" and
    // "@b" in its own CSV file with a leading single quote.
    RunResult run = runKelvoran({"m.txt", "-iom", "-csv"}, {{"m.txt", "=a,2\n@b,2\nc,0\nd,1\n"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.files["m.txt.bin"].substr(0, 76), padded("=a") + ",");
    EXPECT_NE(run.files["m.txt.bin.result.csv"].find("\r\n" + padded("'=a") + ","), std::string::npos);
    EXPECT_NE(run.files["m.txt.bin.result.csv"].find("\r\n" + padded("'@b") + ","), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::testing
