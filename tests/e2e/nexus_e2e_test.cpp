// NEXUS input end to end: each fixture converts to the files its semicolon
// equivalent gives, a file that cannot be read ends with -12 and writes
// nothing, and "-outgroup=" names the outgroup of either kind of file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

// Reads a fixture by its full path under KELVORAN_SOURCE_DIR, so the tests find their fixtures in
// the source tree wherever they are run from.
std::string fixture(const std::string& name) {
    return readFile(std::string(KELVORAN_SOURCE_DIR) + "/tests/fixtures/nexus/" + name);
}

// A CSV file with each name's blanks written as "_": a NEXUS name may hold
// blanks where its semicolon equivalent writes "_".
std::string blanksInNamesAsUnderscores(const std::string& csv) {
    // Works on a copy, one line at a time: the name is the text before the line's first comma, or
    // the rest of the text when no comma is found.
    std::string text = csv;
    std::size_t line = 0;
    while (line < text.size()) {
        // std::min turns a missing comma (npos) into the end of the text, so the last name is
        // still handled.
        const std::size_t nameEnd = std::min(text.find(',', line), text.size());
        // Trailing blanks before the comma are stepped back over first, so "Homo sapiens  ,1"
        // becomes "Homo_sapiens  ,1": only blanks inside the name change.
        std::size_t last = nameEnd;
        while (last > line && text[last - 1] == ' ') --last;  // the padding stays
        for (std::size_t i = line; i < last; ++i) {
            if (text[i] == ' ') text[i] = '_';
        }
        // The next line is searched for from the name's end; with no newline left, the loop ends
        // at the text's size.
        const std::size_t next = text.find('\n', nameEnd);
        line = next == std::string::npos ? text.size() : next + 1;
    }
    return text;
}

// Each fixture is run twice with the same arguments, once as its semicolon text and once as NEXUS,
// and everything the two runs give must agree.
TEST(NexusEndToEnd, EachFixtureConvertsLikeItsSemicolonEquivalent) {
    struct Fixture {
        std::string name;
        std::string kind;
        std::string output;
    };
    const std::vector<Fixture> fixtures = {
        {"charstatelabels", "-ium", "-om"}, {"comments", "-ium", "-ob"},   {"gaps", "-idna", "-odna"},
        {"interleaved", "-idna", "-ob"},    {"letter_symbols", "-ium", "-om"}, {"matchchar", "-idna", "-op"},
        {"mixed", "-idna", "-ob"},          {"morphobank", "-ium", "-om"},  {"polymorphism", "-ium", "-ob"},
        {"quoted_names", "-ium", "-ob"},    {"respectcase", "-iint", "-om"}, {"taxa_order", "-ium", "-ob"},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        // Every output format is asked for, with -fw and -og, so one run compares all writers at
        // once.
        std::vector<std::string> arguments = {"m.txt", f.kind, f.output, "-phy", "-nex", "-csv", "-fw", "-og"};
        // "-tnt" is added only for the -ob and -om outputs.
        if (f.output == "-ob" || f.output == "-om") arguments.push_back("-tnt");
        // Both inputs go in under the same name "m.txt", so the output file names and the "Source
        // file" line can match byte for byte.
        const RunResult text = runKelvoran(arguments, {{"m.txt", fixture(f.name + ".txt")}});
        const RunResult nexus = runKelvoran(arguments, {{"m.txt", fixture(f.name + ".nex")}});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        ASSERT_EQ(nexus.exitCode, 0) << nexus.err;
        EXPECT_EQ(nexus.out, text.out);
        // Equal counts, with each of the text run's files present in the NEXUS run, mean the two
        // runs wrote the same set of names.
        ASSERT_EQ(nexus.files.size(), text.files.size());
        for (const auto& [name, bytes] : text.files) {
            ASSERT_EQ(nexus.files.count(name), 1u) << name;
            if (name.ends_with(".csv")) {
                // Only the NEXUS run's CSV is rewritten, because the semicolon equivalents already
                // spell blanks as "_".
                EXPECT_EQ(blanksInNamesAsUnderscores(nexus.files.at(name)), bytes) << name;
            } else if (name.ends_with(".nex") && f.name == "quoted_names") {
                // The NEXUS file quotes the names that hold punctuation, so
                // that its readers read them as the input meant them.
                std::string expected = bytes;
                // Each plain name in the text run's NEXUS file is replaced by its quoted form,
                // with an inner apostrophe doubled as NEXUS quoting requires (O''Brien''s). If a
                // name is not found, find returns npos and std::string::replace throws
                // std::out_of_range, which fails the test.
                for (const auto& [plain, quoted] : std::vector<std::pair<std::string, std::string>>{
                         {"O_Brien_s_frog", "'O''Brien''s frog'"},
                         {"sp.__cf._alba___1998_", "'sp. (cf. alba) {1998}'"},
                         {"bracket__not_a_comment____", "'bracket [not a comment] =:'"}}) {
                    expected.replace(expected.find(padded(plain)), padded(plain).size(), padded(quoted));
                }
                EXPECT_EQ(nexus.files.at(name), expected) << name;
            } else {
                EXPECT_EQ(nexus.files.at(name), bytes) << name;
            }
        }
    }
}

// Each case must end with -12, a single line on stderr starting with the fixed prefix, standard
// output stopping at the "Source file" line, and no file written.
TEST(NexusEndToEnd, AFileThatCannotBeReadEndsWithMinusTwelveAndWritesNothing) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string reason;  // the whole message after "Cannot read NEXUS file: ", when given
    };
    // The binary case gives its string an explicit length of 18, so the embedded zero byte and the
    // bytes after it stay in the input; a C string would end at the zero.
    const std::vector<Case> cases = {
        {"only the header", "#NEXUS\n", ""},
        {"no characters block", "#NEXUS\nbegin taxa; dimensions ntax=2; taxlabels a b; end;\n", ""},
        {"unclosed comment", "#NEXUS\nbegin data; [ dimensions ntax=1 nchar=1;\n", ""},
        {"transposed matrix",
         "#NEXUS\nbegin data; dimensions ntax=2 nchar=2; format transpose; matrix a 01 b 10; end;\n", ""},
        {"a mixed block that breaks the reference parser",
         "#NEXUS\nbegin data; dimensions ntax=2 nchar=3; format datatype=mixed(standard:1-2,dna:3);"
         "format transpose;matrix a 01A b 10C; end;\n",
         ""},
        {"binary garbage after the header", std::string("#NEXUS\n\x01\xff\xfe\x00\x7f begin", 18), ""},
        // Failures that name the fault behind them.
        {"a stray apostrophe in a label, found four lines on",
         "#NEXUS\nbegin taxa;\ndimensions ntax=6;\ntaxlabels\nHomo\nSmith's_frog\nRana\n'Bufo marinus'\nHyla\n"
         "'Xenopus laevis'\n;\nend;\n",
         "a quoted word runs on from line 6 to line 8, then at line 10: TAXLABELS lists more than NTAX labels; a "
         "quote may be unbalanced on line 6; a name with punctuation must be quoted ('Smith''s_frog') (line 6, column 6)"},
        {"a closing quote missing in the matrix",
         "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format symbols=\"01\";\nmatrix\n'Homo sapiens 01\n"
         "Pan 10\n'Gorilla' 11\n;\nend;\n",
         "a quoted word runs on from line 4 to line 6, then at line 6: symbol 'G' is not declared (taxon "
         "'Homo sapiens 01\\x0APan 10\\x0A', character 1); a quote may be unbalanced on line 4 (line 4, column 1)"},
        {"a misspelt command stepped over",
         "#NEXUS\nbegin taxa;\ndimension ntax=2;\ntaxlabels a b;\nend;\n",
         "TAXLABELS before DIMENSIONS NTAX; the block's unknown command 'dimension' (line 3, column 1) may be "
         "DIMENSIONS (line 4, column 1)"},
        {"a name with parentheses unquoted",
         "#NEXUS\nbegin data; dimensions ntax=2 nchar=2; format symbols=\"01\";\nmatrix\nArtibeus_(Artibeus) 01\n"
         "Carollia 10\n;\nend;\n",
         "unexpected 'A' inside '()'; a name with punctuation must be quoted ('Artibeus_(Artibeus)') (line 4, column 11)"},
    };
    for (const auto& [what, bytes, reason] : cases) {
        SCOPED_TRACE(what);
        const RunResult run = runKelvoran({"m.txt", "-nex", "-csv"}, {{"m.txt", bytes}});
        EXPECT_EQ(run.exitCode, -12);
        // rfind from position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(run.err.rfind("Cannot read NEXUS file: ", 0), 0u) << run.err;
        // Exactly one newline means the whole diagnosis, with its line and column, stays on one
        // line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // An empty reason checks only the prefix and the line count; a given reason must match the
        // whole message.
        if (!reason.empty()) {
            EXPECT_EQ(run.err, "Cannot read NEXUS file: " + reason + "\n");
        }
        // The run stops right after it names its source, before any dimensions are reported.
        EXPECT_TRUE(run.out.ends_with("Source file: m.txt\n")) << run.out;
        EXPECT_TRUE(run.files.empty());
    }
}

TEST(NexusEndToEnd, QuotedNamesWithSeparatorsAreWrittenSafely) {
    // A quoted NEXUS name may hold ";" and ",", which would end a TNT name or
    // a CSV field: those files write them as "_"; the NEXUS file quotes them.
    const std::string nexus = "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format symbols=\"01\";\n"
                              "matrix 'a;b' 10 'c,d' 11 'e f' 01; end;\n";
    // Asks for CSV and TNT, where ";" and "," would split a name, as well as NEXUS, where quoting
    // can keep them.
    const RunResult run = runKelvoran({"m.txt", "-nex", "-csv", "-tnt"}, {{"m.txt", nexus}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only the two names holding separators draw a warning; 'e f' changes in no way that is
    // reported.
    EXPECT_EQ(run.err,
              "Warning: taxon name changed for output: a;b -> a_b\n"
              "Warning: taxon name changed for output: c,d -> c_d\n");
    // Neither file may hold the raw separator names, and the changed form must be present.
    for (const char* file : {"m.txt.result.csv", "m.txt.tnt"}) {
        const std::string& text = run.files.at(file);
        EXPECT_EQ(text.find("a;b"), std::string::npos) << file;
        EXPECT_EQ(text.find("c,d"), std::string::npos) << file;
        EXPECT_NE(text.find("a_b"), std::string::npos) << file;
    }
    // Quoted, the NEXUS file can hold them, and its readers read the names the input meant.
    for (const char* name : {"'a;b'", "'c,d'", "e_f"}) {
        EXPECT_NE(run.files.at("m.txt.nex").find(padded(name)), std::string::npos) << name;
    }
    // The CSV keeps the blank of "e f" as it is.
    EXPECT_NE(run.files.at("m.txt.result.csv").find(padded("e f")), std::string::npos);
}

TEST(NexusEndToEnd, AByteOrderMarkStartsEitherKindOfFile) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = "alpha;1;0\nbeta;1;1\ngamma;0;1\n";
    // A BOM in front of a semicolon file must change nothing: same exit, output and files.
    const RunResult plain = runKelvoran({"m.txt"}, {{"m.txt", text}});
    const RunResult marked = runKelvoran({"m.txt"}, {{"m.txt", bom + text}});
    EXPECT_EQ(marked.exitCode, 0);
    EXPECT_EQ(marked.out, plain.out);
    EXPECT_EQ(marked.files, plain.files);

    const std::string nexus = "#NEXUS\nbegin data; dimensions ntax=3 nchar=2; format symbols=\"01\";\n"
                              "matrix alpha 10 beta 11 gamma 01; end;\n";
    // The NEXUS run with a BOM is compared to the plain semicolon run, since both hold the same
    // matrix.
    const RunResult nexusMarked = runKelvoran({"m.txt"}, {{"m.txt", bom + nexus}});
    EXPECT_EQ(nexusMarked.exitCode, 0) << nexusMarked.err;
    EXPECT_EQ(nexusMarked.files, plain.files);
}

TEST(NexusEndToEnd, OutgroupOptionNamesTheOutgroupOfEitherKindOfFile) {
    const std::string text = "Homo sapiens;1;0;1\nPan;1;1;0\nGorilla;0;1;1\nPongo;0;0;0\n";
    const std::string withOutLine = text + "Out;Pongo\n";
    const std::string nexus = "#NEXUS\nbegin data; dimensions ntax=4 nchar=3; format symbols=\"01\";\n"
                              "matrix 'Homo sapiens' 101 Pan 110 Gorilla 011 Pongo 000; end;\n";
    const std::string announced = "\"Out\" taxon specified: Pongo, number: 4\n"
                                  "Only characters with valid \"Out\" taxon will be printed.\n";
    // The reference run names its outgroup by an "Out;Pongo" line in the file.
    const RunResult byLine = runKelvoran({"m.txt"}, {{"m.txt", withOutLine}});
    ASSERT_EQ(byLine.exitCode, 0);

    const RunResult byOption = runKelvoran({"m.txt", "-outgroup=Pongo"}, {{"m.txt", text}});
    EXPECT_EQ(byOption.exitCode, 0);
    EXPECT_EQ(byOption.out, byLine.out);
    // Pongo is announced as number 4, its row in the matrix.
    EXPECT_NE(byOption.out.find(announced), std::string::npos);
    EXPECT_EQ(byOption.files, byLine.files);

    // The same option on NEXUS input must give the same files as the "Out" line in the text file.
    const RunResult fromNexus = runKelvoran({"m.txt", "-outgroup=Pongo"}, {{"m.txt", nexus}});
    EXPECT_EQ(fromNexus.exitCode, 0) << fromNexus.err;
    EXPECT_EQ(fromNexus.files, byLine.files);

    struct Case {
        std::string what;
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string err;
    };
    // -7 means an outgroup name was not found or was given twice; -2 means an unsupported option.
    // In NEXUS input "_" matches a blank, but in text input it does not, and suggestions list the
    // nearest names first. When -outgroup= is given more than once, the last one is used.
    const std::vector<Case> cases = {
        {"NEXUS: \"_\" matches a blank", {"m.txt", "-outgroup=Homo_sapiens"}, nexus, 0, ""},
        {"text: the name must match exactly", {"m.txt", "-outgroup=Homo_sapiens"}, text, -7,
         "\"Out\" taxon specified by user: Homo_sapiens not found in the input file.\n"
         "Did you mean Homo sapiens?\n"},
        {"no such taxon", {"m.txt", "-outgroup=Hylobates"}, nexus, -7,
         "\"Out\" taxon specified by user: Hylobates not found in the input file.\n"},
        {"the genus alone", {"m.txt", "-outgroup=homo"}, nexus, -7,
         "\"Out\" taxon specified by user: homo not found in the input file.\nDid you mean Homo sapiens?\n"},
        {"slips of a letter, nearest first", {"m.txt", "-outgroup=Pong"}, text + "Pongo abelii;0;0;1\n", -7,
         "\"Out\" taxon specified by user: Pong not found in the input file.\n"
         "Did you mean Pongo or Pongo abelii?\n"},
        {"a short name is not replaced whole", {"m.txt", "-outgroup=Pa"}, text, -7,
         "\"Out\" taxon specified by user: Pa not found in the input file.\nDid you mean Pan?\n"},
        {"named twice", {"m.txt", "-outgroup=Pan"}, withOutLine, -7,
         "Outgroup named twice: by the file and by -outgroup=\n"},
        {"the later option wins", {"m.txt", "-outgroup=Pan", "-outgroup=Pongo"}, text, 0,
         "Warning: taxon name changed for output: Homo sapiens -> Homo_sapiens\n"},
        {"an empty name is no option", {"m.txt", "-outgroup="}, text, -2,
         "Unsupported option: -outgroup=\nDid you mean -outgroup=NAME? (kelvoran --help lists every option)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        // Every failing case must leave no file behind.
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.files.empty());
        }
    }
}

}  // namespace
}  // namespace kelvoran::testing

namespace kelvoran::testing {
namespace {

// The file's ordered characters are said to be unused (a kind was given)
// only when one of the characters taking part is ordered.
TEST(NexusEndToEnd, UnusedOrderedCharactersAreSaidOnlyWhenOneIsChosen) {
    // Character 2 is declared ordered by the assumptions block ("ctype ord: 2").
    const std::string file =
        "#NEXUS\nbegin data; dimensions ntax=4 nchar=3; format symbols=\"012\";\n"
        "matrix a 010 b 121 c 102 d 011; end;\nbegin assumptions; ctype ord: 2; end;\n";
    const std::string warning =
        "Warning: ordered characters declared in the file are not used; every character is read as the input kind "
        "says\n";
    // The warning is expected only when an input kind is given and character 2 is among those
    // used: "-chars=1,3" and "-exclude=2" leave it out, "-chars=2-3" keeps it, and a run with no
    // kind never warns.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"m.nex", "-ium"}, true},
        {{"m.nex", "-ium", "-chars=1,3"}, false},
        {{"m.nex", "-ium", "-exclude=2"}, false},
        {{"m.nex", "-ium", "-chars=2-3"}, true},
        {{"m.nex"}, false},
    };
    for (const auto& [arguments, warned] : cases) {
        // The last argument tells the cases apart in the trace.
        SCOPED_TRACE(arguments.back());
        const RunResult run = runKelvoran(arguments, {{"m.nex", file}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, warned ? warning : "");
    }
}

}  // namespace
}  // namespace kelvoran::testing
