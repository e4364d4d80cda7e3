// NEXUS files as they are published: the features they use converting to the
// files of a hand-made semicolon equivalent, the input kind taken from the
// file, character selection, and mixed ordered/unordered input held against
// the runs of each character alone.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

std::string fixture(const std::string& name) {
    return readFile(std::string(KELVORAN_SOURCE_DIR) + "/tests/fixtures/nexus/" + name);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Standard output without the lines only one way of giving the kind prints.
std::string withoutKindLines(const std::string& out) {
    std::string kept;
    for (const std::string& line : linesOf(out)) {
        if (line.starts_with("Input kind from the file: ") || line.starts_with("Ordered characters: ")) continue;
        kept += line + "\n";
    }
    return kept;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case converts a NEXUS fixture with its own options and its semicolon equivalent with the
// options that say the same thing by hand. Both runs use one list of output options, and the test
// expects the same standard output and the same files.
TEST(PublishedNexus, EachFeatureConvertsLikeItsHandMadeEquivalent) {
    struct Case {
        std::string fixture;
        std::vector<std::string> nexusOptions;  // besides the output options
        std::vector<std::string> textOptions;
        std::vector<std::string> output;
    };
    // Output options shared by every case whose matrix is multistate; the DNA and typed cases name
    // their own lists.
    const std::vector<std::string> multistate = {"-om", "-phy", "-nex", "-csv", "-tnt", "-fw", "-og"};
    const std::vector<Case> cases = {
        {"digits_without_symbols", {}, {"-ium"}, multistate},
        {"format_defaults", {}, {"-ium"}, multistate},
        {"dna_lower_symbols", {}, {"-idna"}, {"-odna", "-phy", "-nex", "-csv", "-fw", "-og"}},
        {"types_and_exclusions", {}, {"-imixed", "-ordered=1,2 4 8", "-exclude=2,6,8"}, {"-phy", "-nex", "-csv", "-tnt", "-og"}},
        {"types_and_exclusions", {"-mus", "-pool"}, {"-imixed", "-ordered=1-2,4,8", "-exclude=2 6 8", "-mus", "-pool"}, {"-phy", "-tnt"}},
        {"mixed_parts", {"-chars=1-3"}, {"-ium", "-chars=1-3"}, multistate},
        // The equivalent of a file's own types, given on the command line of the same file.
        {"types_and_exclusions", {"-fw"}, {"-ordered=1-2 4 .", "-fw"}, {"-phy", "-nex"}},
    };
    for (const Case& c : cases) {
        // The fixture alone would not tell apart the three types_and_exclusions cases, so the
        // trace adds the last text option: "-exclude=2,6,8", "-pool" or "-fw".
        SCOPED_TRACE(c.fixture + " " + (c.textOptions.empty() ? "" : c.textOptions.back()));
        // Only the last case has exactly two text options ending in "-fw" ({"-ordered=1-2 4 .",
        // "-fw"}). Its equivalent is the same .nex file with its types given on the command line,
        // not a .txt fixture.
        const bool sameFile = c.textOptions.size() == 2 && c.textOptions[1] == "-fw";
        const std::string equivalent = sameFile ? fixture(c.fixture + ".nex") : fixture(c.fixture + ".txt");
        // The NEXUS text is stored under the name m.txt, the same name as its equivalent, so both
        // runs derive the same output file names and expectFiles can pair them.
        const RunResult nexus = runKelvoran(with(with({"m.txt"}, c.nexusOptions), c.output),
                                            {{"m.txt", fixture(c.fixture + ".nex")}});
        const RunResult text = runKelvoran(with(with({"m.txt"}, c.textOptions), c.output), {{"m.txt", equivalent}});
        // ASSERT returns from the whole test, so one failing run skips the cases after it.
        ASSERT_EQ(nexus.exitCode, 0) << nexus.err;
        ASSERT_EQ(text.exitCode, 0) << text.err;
        // Only the NEXUS run prints the kind and ordered-character lines, so both outputs are
        // stripped of them before being compared.
        EXPECT_EQ(withoutKindLines(nexus.out), withoutKindLines(text.out));
        expectFiles(nexus.files, text.files);
    }
}

TEST(PublishedNexus, TheKindComesFromTheFile) {
    // No DATATYPE is given and the cells hold only 0, 1 and ?, which is the case expected to be
    // reported as -ib.
    const std::string binary =
        "#NEXUS\nbegin data; dimensions ntax=4 nchar=2; format missing=?;\nmatrix a 01 b 11 c 0? d 10; end;\n";
    const std::string protein =
        "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format datatype=protein;\nmatrix a AC b AD c CD; end;\n";
    const std::string dna = "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format datatype=dna;\nmatrix a AC b AG c CG; end;\n";
    // The MrBayes block orders character 2, whose cells hold 0, 1 and 2. The file is therefore
    // expected to read as mixed, with one ordered character recoded into two binary characters.
    const std::string ordered =
        "#NEXUS\nbegin data; dimensions ntax=4 nchar=2;\nmatrix a 02 b 12 c 21 d 20; end;\n"
        "begin mrbayes; ctype ordered: 2; end;\n";
    struct Case {
        std::string label;
        std::string file;
        std::vector<std::string> options;
        int exitCode;
        std::string outContains;  // "" when nothing in particular
        std::string err;          // standard error exactly
    };
    // Every case checks the exit code and the exact standard error. It also checks one expected
    // piece of standard output, when outContains is not empty.
    const std::vector<Case> cases = {
        {"0 and 1 only: binary", binary, {}, 0, "Input kind from the file: -ib\n", ""},
        {"protein", protein, {"-op"}, 0, "Input kind from the file: -ip\n", ""},
        {"DNA", dna, {}, 0, "Input kind from the file: -idna\n", ""},
        {"an explicit kind against DATATYPE", dna, {"-ib"}, 0, "", "Warning: input kind -ib given for a file of DATATYPE=DNA\n"},
        {"a combination the file's kind does not take, after the kind line", dna, {"-om"}, -2,
         "Input kind from the file: -idna\n", "Unsupported input and output format combination\n"},
        {"weights and an ordered character", ordered, {"-fw", "-nex"}, 0,
         "Input kind from the file: -imixed\nOrdered characters: 1, recoded into 2 binary characters\n"
         "Fractional weighting cannot be done for ordered multistate characters, will be removed\n",
         ""},
        {"-om and an ordered character", ordered, {"-om"}, -2, "", "Unsupported input and output format combination\n"},
        {"mixed data whose kept characters are of two kinds", fixture("mixed_parts.nex"), {}, -12, "",
         "Cannot read NEXUS file: the matrix is MIXED (STANDARD:1-3, DNA:4-6); choose the characters of one kind "
         "with -chars= or give an input kind\n"},
        {"mixed data kept to its DNA", fixture("mixed_parts.nex"), {"-exclude=1-3"}, 0, "Input kind from the file: -idna\n", ""},
        {"a type other than ordered and unordered", "#NEXUS\nbegin data; dimensions ntax=3 nchar=1; matrix a 0 b 1 c 2; end;\n"
         "begin paup; ctype dollo.up: 1; end;", {}, -12, "",
         "Cannot read NEXUS file: character type 'dollo.up' is not supported (only ordered and unordered) (line 3, column 19)\n"},
        {"the same file with a kind given", "#NEXUS\nbegin data; dimensions ntax=3 nchar=1; matrix a 0 b 1 c 2; end;\n"
         "begin paup; ctype dollo.up: 1; end;", {"-ium"}, 0, "",
         "Warning: no statement: the output matrices have no columns\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The input is named m.nex, so the output names checked below start with m.nex.
        const RunResult run = runKelvoran(with({"m.nex"}, c.options), {{"m.nex", c.file}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (!c.outContains.empty()) {
            EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
        }
        // Warnings about cells read as missing are dropped before the exact comparison, since
        // files with ? cells, such as the binary one, may print them.
        std::string err;
        for (const std::string& line : linesOf(run.err)) {
            if (line.find("cells read as missing") == std::string::npos) err += line + "\n";
        }
        EXPECT_EQ(err, c.err);
        // A failed run is expected to leave no PHYLIP output behind.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.files.count("m.nex.phy"), 0u);
        }
    }
    // A text file keeps binary as its default kind, refused before it is read.
    const RunResult text = runKelvoran({"m.txt", "-om"}, {{"m.txt", "a,0\nb,1\n"}});
    // The text input is refused with -2, and "Source file" never appears in its output, which
    // shows the refusal came before the file was read.
    EXPECT_EQ(text.exitCode, -2);
    EXPECT_EQ(text.out.find("Source file"), std::string::npos);
}

TEST(PublishedNexus, SelectedCharactersKeepTheirNumbers) {
    const std::string matrix = "a,0,1,1,0\nb,1,1,0,0\nc,1,0,1,1\nd,0,0,1,1\n";
    const RunResult all = runKelvoran({"m.txt", "-csv"}, {{"m.txt", matrix}});
    // "-chars=1-3 4" selects all four characters and "-exclude=2" then removes character 2. Source
    // numbering is kept, so character 2 shows as -1 in the result header.
    const RunResult some = runKelvoran({"m.txt", "-csv", "-exclude=2", "-chars=1-3 4"}, {{"m.txt", matrix}});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    ASSERT_EQ(some.exitCode, 0) << some.err;
    EXPECT_NE(some.out.find("Source matrix dimensions: characters: 3, taxa: 4\nCharacters excluded: 1\n"), std::string::npos);
    // Characters 1 and 4 give 2 statements each, 3 gives 3, 2 none once excluded.
    EXPECT_NE(all.out.find("result header\n1 3 6 8 \n"), std::string::npos) << all.out;
    EXPECT_NE(some.out.find("result header\n1 -1 4 6 \n"), std::string::npos) << some.out;
    const std::string header = linesOf(some.files.at("m.txt.result.csv")).front();
    // The CSV header after its first 76 characters lists the source character of each statement
    // column: 1 twice, 3 three times, 4 twice. The trailing "\r" comes from the file's line
    // ending.
    EXPECT_EQ(header.substr(76), "1,1,3,3,3,4,4,\r");

    struct Bad {
        std::vector<std::string> options;
        std::string err;
    };
    // Each bad selection must fail with -2, the exact message and no files. A number too large to
    // hold is reported as beyond the matrix, 0 is not taken as a character, and a lone comma is an
    // empty list.
    for (const Bad& bad : std::vector<Bad>{
             {{"-chars=9"}, "-chars=9: character 9 is beyond the matrix of 4 characters\n"},
             {{"-exclude=2-5"}, "-exclude=2-5: character 5 is beyond the matrix of 4 characters\n"},
             {{"-chars=3-1"}, "-chars=3-1: the range 3-1 runs backwards\n"},
             {{"-chars=skull"}, "-chars=skull: no character set named 'skull'\n"},
             {{"-ordered=x-2"}, "-ordered=x-2: 'x-2' is not a character, a range or a set name\n"},
             {{"-chars=99999999999999999999999"},
              "-chars=99999999999999999999999: character 99999999999999999999999 is beyond the matrix of 4 characters\n"},
             {{"-chars=1-3\\0"}, "-chars=1-3\\0: bad step in '1-3\\0'\n"},
             {{"-chars=0"}, "-chars=0: '0' is not a character, a range or a set name\n"},
             {{"-chars=,"}, "-chars=,: the list is empty\n"},
             {{"-ium", "-ordered=1"}, "-ordered= is for mixed input (-imixed) only\n"},
         }) {
        SCOPED_TRACE(bad.options.front());
        const RunResult run = runKelvoran(with({"m.txt"}, bad.options), {{"m.txt", matrix}});
        EXPECT_EQ(run.exitCode, -2);
        EXPECT_EQ(run.err, bad.err);
        EXPECT_TRUE(run.files.empty() || run.files.size() == 0u);
    }
}

// An ordered character steps once from each declared symbol to the next: with
// SYMBOLS "0-9 A-B" the states 8 9 A B are four states in a row, as 0 1 2 3
// are, and give the same statements (read with the text format's values, A
// lay six steps past 9). The same with the whole file ordered (-iom) and
// with letters alone.
TEST(PublishedNexus, AnOrderedCharacterStepsOncePerDeclaredSymbol) {
    // Builds a NEXUS file of five taxa and two characters. Character 1 takes its cells from states
    // and character 2 is always 0 1 0 0 1. The type statement is placed in an ASSUMPTIONS block,
    // and an empty string leaves that block empty.
    auto file = [](const std::string& symbols, const std::string& states, const std::string& types) {
        std::string text = "#NEXUS\nbegin data; dimensions ntax=5 nchar=2; format symbols=\"" + symbols + "\";\nmatrix\n";
        const std::string taxa = "abcde";
        // states must hold at least five symbols, one per taxon.
        for (std::size_t t = 0; t < taxa.size(); ++t) text += std::string(1, taxa[t]) + " " + states[t] + "01001"[t] + "\n";
        return text + ";\nend;\nbegin assumptions; " + types + " end;\n";
    };
    // Orders character 1 only.
    const std::string ordered = "typeset * t = ord: 1;";
    struct Case {
        std::string label;
        std::string symbols, states, types;
        std::vector<std::string> options;
    };
    // Each states string sits at the same steps along its symbol list as 0 1 2 3 0. For example,
    // with symbols 0-9 A-B, "89AB8" is positions 8, 9, 10, 11, 8. With symbols 0-F, "9abc9" is 9,
    // 10, 11, 12, 9, with lower case matched to upper.
    const std::vector<Case> cases = {
        {"across 9 and A", "0123456789AB", "89AB8", ordered, {}},
        {"the whole file ordered", "0123456789AB", "89AB8", "", {"-iom"}},
        {"letters first", "ABCD01", "ABCDA", ordered, {}},
        {"lower-case cells of upper-case symbols", "0123456789ABCDEF", "9abc9", ordered, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult read = runKelvoran(with({"m.nex"}, c.options), {{"m.nex", file(c.symbols, c.states, c.types)}});
        // The reference file uses symbols "0123" and states "01230". It gets the ordered typeset
        // unless the case orders the whole file with -iom.
        const RunResult counted =
            runKelvoran(with({"m.nex"}, c.options), {{"m.nex", file("0123", "01230", c.types.empty() ? "" : ordered)}});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        ASSERT_EQ(counted.exitCode, 0) << counted.err;
        // Ordering the whole file with -iom writes the recoded run's PHYLIP file, m.nex.bin.phy.
        // The typeset cases write m.nex.phy.
        const std::string phylip = c.options.empty() ? "m.nex.phy" : "m.nex.bin.phy";
        ASSERT_EQ(read.files.count(phylip), 1u);
        EXPECT_EQ(read.files.at(phylip), counted.files.at(phylip));
        // Every output-dimension line of the symbol-list run must also appear in the reference
        // run's output.
        for (const std::string& line : linesOf(read.out)) {
            if (line.starts_with("Output matrix dimensions")) {
                EXPECT_NE(counted.out.find(line), std::string::npos) << line;
            }
        }
    }
}

// The step of a range: "1-.\\2" takes every second character from the first,
// the same as naming them one by one.
TEST(PublishedNexus, TheStepOfARangeIsHonoured) {
    // Six binary characters for five taxa, enough for the stepped and the named selections to
    // differ.
    const std::string matrix = "a,0,1,1,0,1,0\nb,1,1,0,0,1,1\nc,1,0,1,1,0,0\nd,0,0,1,1,0,1\ne,1,1,1,0,0,0\n";
    // In C++ this is "1-.\2": from character 1 to the last, written ".", taking every second one,
    // so 1, 3 and 5 are kept and three are excluded.
    const RunResult stepped = runKelvoran({"m.txt", "-csv", "-chars=1-.\\2"}, {{"m.txt", matrix}});
    const RunResult named = runKelvoran({"m.txt", "-csv", "-chars=1,3,5"}, {{"m.txt", matrix}});
    // "2-6\2" keeps 2, 4 and 6, the other half. Its files must differ, which shows the stepped run
    // did not just keep everything.
    const RunResult others = runKelvoran({"m.txt", "-csv", "-chars=2-6\\2"}, {{"m.txt", matrix}});
    ASSERT_EQ(stepped.exitCode, 0) << stepped.err;
    EXPECT_NE(stepped.out.find("Characters excluded: 3\n"), std::string::npos) << stepped.out;
    EXPECT_EQ(stepped.out, named.out);
    EXPECT_EQ(stepped.files, named.files);
    EXPECT_NE(others.files, named.files);
}

// NEXUS spellings found in published files: a quoted type name, a set whose
// quoted name holds a blank (chosen with "_" for it), and empty lists, which
// declare nothing and are said.
TEST(PublishedNexus, QuotedTypeAndSetNamesAndEmptyLists) {
    // The quoted type 'ord' orders character 3, and 'skull bones' names characters 1 and 3. The
    // empty TYPESET and EXSET lists are expected to give warnings only.
    const std::string file =
        "#NEXUS\nbegin data; dimensions ntax=4 nchar=3; format symbols=\"012\"; matrix\n"
        "a 110\nb 121\nc 002\nd 001\n;\nend;\nbegin assumptions;\nctype 'ord': 3;\n"
        "charset 'skull bones' = 1 3;\ntypeset * t = unord: ;\nexset * none = ;\nend;\n";
    // "Skull_Bones" differs from the set's name in case and has "_" for the blank, yet it must
    // select characters 1 and 3.
    const RunResult run = runKelvoran({"m.nex", "-chars=Skull_Bones"}, {{"m.nex", file}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "Warning: typeset has an empty list of characters (line 12, column 22)\n"
              "Warning: exset has an empty list of characters (line 13, column 16)\n");
    // Character 2 is the one excluded. Character 3 has states 0, 1 and 2, so it is recoded into
    // two binary characters.
    EXPECT_NE(run.out.find("Characters excluded: 1\nInput kind from the file: -imixed\nOrdered characters: 1, recoded into 2"),
              std::string::npos)
        << run.out;
}

// A program's own keywords ("exclude constant") name no characters we know:
// that command is left out with a warning, the file still converts, and the
// exclusions we can read still apply.
TEST(PublishedNexus, AProgramsExcludeWeCannotReadIsLeftOutWithAWarning) {
    // "exclude constant" names no set in the file; "exclude 3" names a real character.
    const std::string file =
        "#NEXUS\nbegin data; dimensions ntax=4 nchar=3; format symbols=\"01\"; matrix\n"
        "a 110\nb 111\nc 001\nd 000\n;\nend;\nbegin paup;\nexclude constant;\nexclude 3;\nend;\n";
    const RunResult run = runKelvoran({"m.nex"}, {{"m.nex", file}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Warning: EXCLUDE is not applied: no character set named 'constant' (line 10, column 8)\n");
    EXPECT_NE(run.out.find("Characters excluded: 1\n"), std::string::npos) << run.out;
    // The excluded character 3 shows as -1 in the result header, so the readable EXCLUDE was
    // applied.
    EXPECT_NE(run.out.find("result header\n1 3 -1 \n"), std::string::npos) << run.out;
}

TEST(PublishedNexus, ControlBytesInATaxonNameAreReplacedWithAWarning) {
    // The literal is split after "\x01", since "\x01b" in one literal would be read as a single
    // longer hex escape and the b would be lost.
    const std::string file = std::string("#NEXUS\nbegin data; dimensions ntax=3 nchar=1;\nmatrix 'a\x01") +
                             "b' 0 c 1 d 1; end;\n";
    const RunResult run = runKelvoran({"m.nex", "-ib"}, {{"m.nex", file}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Warning: taxon name changed for output: "), std::string::npos);
    // The control byte in the name is expected to become "_", written in the padded form of the
    // PHYLIP name column.
    EXPECT_NE(run.files.at("m.nex.phy").find(padded("a_b")), std::string::npos);
}

// ---- mixed input against the runs of each character alone ----

struct RandomMatrix {
    // Taxon names, in the order they are written as rows.
    std::vector<std::string> names;
    std::vector<std::vector<int>> states;  // -1 missing
    int characters = 0;
    bool outgroup = false;  // the last taxon named by an "Out" line

    // Writes one semicolon-style row per taxon, with "?" for a missing state. Given a character
    // index, it writes only that column, keeping the same taxa and outgroup line, so one character
    // can be run alone.
    std::string text(int onlyCharacter = -1) const {
        std::string out;
        for (std::size_t t = 0; t < names.size(); ++t) {
            out += names[t];
            for (int c = 0; c < characters; ++c) {
                if (onlyCharacter >= 0 && c != onlyCharacter) continue;
                const int s = states[t][static_cast<std::size_t>(c)];
                out += ',';
                out += s < 0 ? std::string("?") : std::to_string(s);
            }
            out += "\n";
        }
        // The outgroup line names the last taxon.
        if (outgroup) out += "Out," + names.back() + "\n";
        return out;
    }
};

// PHYLIP rows: name -> cells.
std::vector<std::string> phylipRows(const std::string& phylip) {
    // Skips the first line and keeps each row's cells after column 76, with any trailing "\r"
    // removed. A row of 76 characters or fewer yields "".
    std::vector<std::string> rows;
    const std::vector<std::string> lines = linesOf(phylip);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string row = lines[i].size() > 76 ? lines[i].substr(76) : "";
        if (!row.empty() && row.back() == '\r') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// Splits the CSV header after column 76 at commas. "1,1,3,\r" gives "1", "1", "3", and the "\r"
// left after the trailing comma is dropped.
std::vector<std::string> csvNumbers(const std::string& csv) {
    std::vector<std::string> numbers;
    std::string header = linesOf(csv).front();
    std::istringstream cells(header.substr(76));
    for (std::string cell; std::getline(cells, cell, ',');) {
        if (cell != "\r") numbers.push_back(cell);
    }
    return numbers;
}

// For random matrices, mixed input must give, per taxon, the PHYLIP cells of each character run
// alone under its own kind, joined in character order. The CSV numbers must match as well, and
// pooling must keep each distinct column once.
TEST(MixedInput, EachCharacterGivesTheStatementsOfItsOwnKind) {
    // A fixed seed makes the 24 rounds the same on every run.
    std::mt19937 random(20240611);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 24; ++round) {
        RandomMatrix m;
        // Between 3 and 8 taxa and between 1 and 5 characters.
        const int taxa = 3 + below(6);
        m.characters = 1 + below(5);
        for (int t = 0; t < taxa; ++t) {
            m.names.push_back(std::string("t").append(std::to_string(t)));
            std::vector<int> row;
            // About one cell in ten is missing. Character c has 2 + c % 3 states, so characters 1
            // to 4 allow 2, 3, 4 and 2 states.
            for (int c = 0; c < m.characters; ++c) row.push_back(below(10) == 0 ? -1 : below(2 + c % 3));
            m.states.push_back(row);
        }
        m.outgroup = below(3) == 0;
        std::vector<bool> ordered;
        std::string list;
        for (int c = 0; c < m.characters; ++c) {
            ordered.push_back(below(2) == 0);
            // The list is 1-based and ends with a comma, for example "1,3,", and it stays empty
            // when nothing is ordered.
            if (ordered.back()) list.append(std::to_string(c + 1)).append(",");
        }
        std::vector<std::string> flags;
        if (below(2) == 0) flags.push_back("-og");
        const bool mus = below(3) == 0;
        if (mus) flags.push_back("-mus");
        SCOPED_TRACE(m.text() + "ordered " + list + (mus ? " -mus" : ""));

        // The CSV output, and so the number check, is left out when -mus is given.
        const std::vector<std::string> files = mus ? std::vector<std::string>{"-phy", "-tnt"}
                                                   : std::vector<std::string>{"-phy", "-csv", "-tnt"};
        std::vector<std::string> mixedOptions = {"m.txt", "-imixed"};
        if (!list.empty()) mixedOptions.push_back("-ordered=" + list);
        const RunResult mixed = runKelvoran(with(with(mixedOptions, flags), files), {{"m.txt", m.text()}});
        ASSERT_EQ(mixed.exitCode, 0) << mixed.err;

        // -og is always pushed first, so checking flags[0] is enough. With it, each PHYLIP file is
        // expected to hold one row more than there are taxa.
        std::vector<std::string> expectedRows(static_cast<std::size_t>(taxa + (flags.empty() || flags[0] != "-og" ? 0 : 1)));
        std::vector<std::string> expectedNumbers;
        for (int c = 0; c < m.characters; ++c) {
            // Each character is run alone as ordered (-iom) or unordered (-ium) input, matching
            // its place in the -ordered list.
            const std::string kind = ordered[static_cast<std::size_t>(c)] ? "-iom" : "-ium";
            const RunResult alone =
                runKelvoran(with(with({"m.txt", kind}, flags), files), {{"m.txt", m.text(c)}});
            ASSERT_EQ(alone.exitCode, 0) << alone.err;
            // Ordered input writes its statements from the second run, named after the recoded file.
            const std::string base = ordered[static_cast<std::size_t>(c)] ? "m.txt.bin" : "m.txt";
            const std::vector<std::string> rows = phylipRows(alone.files.at(base + ".phy"));
            // The single-character run must write as many rows as the mixed run is expected to.
            ASSERT_EQ(rows.size(), expectedRows.size());
            for (std::size_t r = 0; r < rows.size(); ++r) expectedRows[r] += rows[r];
            if (!mus) {
                // Each statement column of the single-character run adds that character's 1-based
                // number to the expected CSV header.
                for (std::size_t k = 0; k < csvNumbers(alone.files.at(base + ".result.csv")).size(); ++k) {
                    expectedNumbers.push_back(std::to_string(c + 1));
                }
            }
        }
        EXPECT_EQ(phylipRows(mixed.files.at("m.txt.phy")), expectedRows);
        if (!mus) {
            EXPECT_EQ(csvNumbers(mixed.files.at("m.txt.result.csv")), expectedNumbers);
        }
        // Mixed input writes its statements under the input's own names and leaves no .bin file.
        EXPECT_EQ(mixed.files.count("m.txt.bin"), 0u);
        ASSERT_EQ(mixed.files.count("m.txt.tnt"), 1u);

        // Pooled: the distinct columns of the same statements, each once.
        const RunResult pooled = runKelvoran(with(with(mixedOptions, flags), {"-phy", "-pool"}), {{"m.txt", m.text()}});
        ASSERT_EQ(pooled.exitCode, 0) << pooled.err;
        // Each column is read down all rows, bounded by the first row's length, and the columns
        // are gathered as a multiset.
        auto columnsOf = [](const std::vector<std::string>& rows) {
            std::multiset<std::string> columns;
            for (std::size_t j = 0; !rows.empty() && j < rows[0].size(); ++j) {
                std::string column;
                for (const std::string& row : rows) column += row[j];
                columns.insert(column);
            }
            return columns;
        };
        const std::multiset<std::string> all = columnsOf(expectedRows);
        const std::multiset<std::string> pooledColumns = columnsOf(phylipRows(pooled.files.at("m.txt.phy")));
        // Pooling must keep the distinct columns of the unpooled statements, no more and no fewer.
        EXPECT_EQ(std::set<std::string>(pooledColumns.begin(), pooledColumns.end()),
                  std::set<std::string>(all.begin(), all.end()));
        // The pooled file must hold each distinct column once, with no repeats.
        EXPECT_EQ(pooledColumns.size(), std::set<std::string>(all.begin(), all.end()).size());
    }
}

}  // namespace
}  // namespace kelvoran::testing
