// Whole conversions through the built program: console report, exit code and
// every file written, compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/expected_files.h"
#include "support/literal_oracle.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

namespace fs = std::filesystem;

using Rows = NamedRows;

// Thin aliases for the support builders, so each case below reads as data. The exact shape of
// every expected file is decided by those builders.
std::string lines(const std::vector<std::string>& list) { return consoleLines(list); }
std::string phylip(const Rows& rows) { return phylipFile(rows); }
// An empty weights string is passed on as std::nullopt, so the default argument and "" both
// describe a NEXUS file built without weights. A non-empty string is passed through as the weight
// entries.
std::string nexus(const Rows& rows, const std::string& symbolList, const std::string& weights = "") {
    return nexusFile(rows, symbolList, weights.empty() ? std::nullopt : std::optional<std::string>(weights));
}
std::string csv(const std::string& header, const Rows& rows) { return csvFile(header, rows); }
// The intermediate file of ordered input: no header line.
std::string intermediate(const Rows& rows) { return commaRows(rows); }

// Expected NEXUS symbol lists, with a space before each symbol. In the cases here, the binary list
// goes with binary output and the multistate list with -om, as in the case whose input state is K.
const std::string kBinarySymbols = " 0 1";
const std::string kMultistateSymbols = " 0 1 2 3 4 5 6 7 8 9 : < = > @ A B C D E F G H I J K";

// The report of a direct run, from "Source file: " to "Done.".
struct Report {
    // Parameters follow the fields in order, and both line lists default to empty. file is not a
    // parameter, so a report of the intermediate file is built first and then has file set to
    // "m.txt.bin".
    Report(std::vector<std::string> reader, int characters_, int taxa_, int statements_, int outputTaxa_,
           std::string statementEnd_, std::vector<std::string> afterHeader_ = {},
           std::vector<std::string> afterSuccess_ = {})
        : readerLines(std::move(reader)),
          characters(characters_),
          taxa(taxa_),
          statements(statements_),
          outputTaxa(outputTaxa_),
          lastStatementColumn(std::move(statementEnd_)),
          afterHeader(std::move(afterHeader_)),
          afterSuccess(std::move(afterSuccess_)) {}

    // Lines printed between "Source file: " and the dimensions line, such as the two outgroup
    // notices.
    std::vector<std::string> readerLines;
    // characters and taxa describe the source matrix. statements is the output column count and
    // outputTaxa the output row count, which is one more than taxa when -og adds the Out row (4
    // against 5 for kPairInput).
    int characters;
    int taxa;
    int statements;
    int outputTaxa;
    // In direct runs it holds one number per source character, each followed by a space. In the
    // gap case, "1 -1 4 " matches the last output column of characters 1 and 3, with -1 for
    // character 2, which yields no statement.
    std::string lastStatementColumn;
    std::vector<std::string> afterHeader;   // reduction lines
    std::vector<std::string> afterSuccess;  // weights lines
    // Defaults to the name the input is given; secondRun and secondRunWithoutColumns point it at
    // the intermediate file.
    std::string file = "m.txt";
};

// Assembles the expected console lines in the order the program prints them. done is false for
// runs that fail while writing: they print "Writing output files..." and stop without "Done.".
std::vector<std::string> reportLines(const Report& r, bool done = true) {
    std::vector<std::string> list = {"Source file: " + r.file};
    list.insert(list.end(), r.readerLines.begin(), r.readerLines.end());
    list.push_back("Source matrix dimensions: characters: " + std::to_string(r.characters) +
                   ", taxa: " + std::to_string(r.taxa));
    list.push_back("Output matrix dimensions: characters: " + std::to_string(r.statements) +
                   ", taxa: " + std::to_string(r.outputTaxa));
    list.push_back("Reserving memory for the output matrix");
    list.push_back("Converting...");
    list.push_back("result header");
    list.push_back(r.lastStatementColumn);
    list.insert(list.end(), r.afterHeader.begin(), r.afterHeader.end());
    list.push_back("Conversion successful. ");
    list.insert(list.end(), r.afterSuccess.begin(), r.afterSuccess.end());
    list.push_back("Writing output files...");
    if (done) list.push_back("Done.");
    return list;
}

// The first run of ordered input up to its "Writing output files...".
std::vector<std::string> orderedFirstRun(int characters, int taxa, int binaryColumns, int outputTaxa,
                                         const std::string& sourceColumns) {
    // The list ends at "Writing output files..." because the caller appends the second run's
    // report. sourceColumns gives the source column of each recoded column: for kOrderedInput, "0
    // 0 1 " says character 0 (states 0 to 2) became two columns and character 1 became one, so
    // binaryColumns is 3.
    return {"Source file: m.txt",
            "Source matrix dimensions: characters: " + std::to_string(characters) + ", taxa: " + std::to_string(taxa),
            "Output matrix dimensions: characters: " + std::to_string(binaryColumns) +
                ", taxa: " + std::to_string(outputTaxa),
            "Reserving memory for the output matrix",
            "Converting ordered multistate to binary...",
            "source column numbers",
            sourceColumns,
            "Conversion successful. ",
            "Writing output files..."};
}

// Concatenates two line lists. a is taken by value, so the caller's left operand is left
// unchanged. It is declared in this namespace, so the report splicing below finds it.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One complete run: the arguments, the text placed in m.txt, the console lines after the banner,
// every file expected by name, the exit code, the exact standard error, and an optional step that
// prepares the working folder first.
struct Case {
    Case(std::string name_, std::vector<std::string> arguments_, std::string input_, std::vector<std::string> report_,
         std::map<std::string, std::string> files_, int exitCode_ = 0, std::string err_ = "",
         void (*setup_)(const std::string& folder) = nullptr)
        : name(std::move(name_)),
          arguments(std::move(arguments_)),
          input(std::move(input_)),
          report(std::move(report_)),
          files(std::move(files_)),
          exitCode(exitCode_),
          err(std::move(err_)),
          setup(setup_) {}

    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    std::vector<std::string> report;  // after the banner
    // Keyed by output file name; the run must produce exactly these files with these contents.
    std::map<std::string, std::string> files;
    int exitCode = 0;
    std::string err;
    // A plain function pointer, so only lambdas without captures can be given, as in the
    // unwritable-output cases.
    void (*setup)(const std::string& folder) = nullptr;
};

// EXPECT is used rather than ASSERT, so a single run reports every mismatch: exit code, standard
// output, standard error, file count and each file's contents.
void expectRun(const Case& c) {
    // Cases run in loops, so the trace shows which case a failure belongs to.
    SCOPED_TRACE(c.name);
    RunResult run = runKelvoran(c.arguments, {{"m.txt", c.input}}, c.setup);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The banner is part of the comparison, so any change to it fails every case.
    EXPECT_EQ(run.out, kBanner + lines(c.report));
    EXPECT_EQ(run.err, c.err);
    // The count check makes any extra, unlisted output file a failure.
    EXPECT_EQ(run.files.size(), c.files.size());
    expectFiles(run.files, c.files);
}

// Expected on standard error, alongside exit code 0, whenever the output matrices have no columns.
const std::string kNoStatement = "Warning: no statement: the output matrices have no columns\n";

// One binary character: A and B share 1, while C and D hold 0. Each statement sets the pair
// sharing 1 against one holder of 0, so there are two statements, and the other 0 taxon is '?' in
// each column.
const std::string kPairInput = "A,1\nB,1\nC,0\nD,0\n";
// Character 2 is 0,1,1,0,1. The three taxa with 1 form three pairs, each set against t0 or t3,
// giving six columns. t4's '?' in character 1 keeps t4 out of both of that character's columns.
const std::string kMissingInput = "t0,1,0\nt1,1,1\nt2,0,1\nt3,0,0\nt4,?,1\n";
// States 0,0,1,1,2. The 0 pair against each of t2, t3 and t4, plus the 1 pair against each of t0,
// t1 and t4, gives six statements. State 2 belongs to a single taxon and forms no pair.
const std::string kMultistateInput = "t0,0\nt1,0\nt2,1\nt3,1\nt4,2\n";
// The last line names t4 as the outgroup. Character 1 has three taxa with 1 (three pairs) and two
// with 0, giving six columns. In character 2 only t1 departs from the outgroup's state 1, so no
// pair forms.
const std::string kOutgroupInput = "t0,1,1\nt1,1,0\nt2,0,1\nt3,1,1\nt4,0,1\nOut,t4\n";
const std::vector<std::string> kOutgroupReader = {"\"Out\" taxon specified: t4, number: 5",
                                                  "Only characters with valid \"Out\" taxon will be printed."};

TEST(ConversionEndToEnd, HandWorkedStatementMatrices) {
    const Rows pair = {{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}};
    const Rows missing = {
        {"t0", "110?0?0?"}, {"t1", "111111??"}, {"t2", "0?11??11"}, {"t3", "?0?0?0?0"}, {"t4", "????1111"}};
    const Rows outgroup = {{"t0", "1111??"}, {"t1", "11??11"}, {"t2", "0?0?0?"}, {"t3", "??1111"}, {"t4", "?0?0?0"}};
    const std::vector<Case> cases = {
        {"one pair against two third taxa",
         {"m.txt"},
         kPairInput,
         reportLines({{}, 1, 4, 2, 4, "1 "}),
         {{"m.txt.phy", phylip(pair)}}},
        {"the -og row carries the third symbol",
         {"m.txt", "-og"},
         kPairInput,
         reportLines({{}, 1, 4, 2, 5, "1 "}),
         {{"m.txt.phy", phylip({{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}, {"Out", "00"}})}}},
        {"a missing entry is never in a statement",
         {"m.txt"},
         kMissingInput,
         reportLines({{}, 2, 5, 8, 5, "1 7 "}),
         {{"m.txt.phy", phylip(missing)}}},
        {"multistate output repeats the states",
         {"m.txt", "-ium", "-om"},
         kMultistateInput,
         reportLines({{}, 1, 5, 6, 5, "5 "}),
         {{"m.txt.phy",
           phylip({{"t0", "0000??"}, {"t1", "000?0?"}, {"t2", "1??111"}, {"t3", "?1?111"}, {"t4", "??2??2"}})}}},
        {"multistate input, binary output",
         {"m.txt", "-ium"},
         kMultistateInput,
         reportLines({{}, 1, 5, 6, 5, "5 "}),
         {{"m.txt.phy",
           phylip({{"t0", "1110??"}, {"t1", "111?0?"}, {"t2", "0??111"}, {"t3", "?0?111"}, {"t4", "??0??0"}})}}},
        {"multistate output with -og",
         {"m.txt", "-ium", "-om", "-og"},
         kMultistateInput,
         reportLines({{}, 1, 5, 6, 6, "5 "}),
         {{"m.txt.phy", phylip({{"t0", "0000??"},
                                {"t1", "000?0?"},
                                {"t2", "1??111"},
                                {"t3", "?1?111"},
                                {"t4", "??2??2"},
                                {"Out", "112002"}})}}},
        {"outgroup line",
         {"m.txt"},
         kOutgroupInput,
         reportLines({kOutgroupReader, 2, 5, 6, 5, "5 -1 "}),
         {{"m.txt.phy", phylip(outgroup)}}},
        {"outgroup line with -og",
         {"m.txt", "-og"},
         kOutgroupInput,
         reportLines({kOutgroupReader, 2, 5, 6, 6, "5 -1 "}),
         {{"m.txt.phy", phylip(outgroup + Rows{{"Out", "000000"}})}}},
    };
    for (const Case& c : cases) expectRun(c);
}

// Four taxa: character 1 yields two statements, character 2 none, character 3
// three.
const std::string kGapInput = "A,1,0,1\nB,1,0,1\nC,0,0,0\nD,0,0,1\n";
const Rows kGapRows = {{"A", "1111?"}, {"B", "111?1"}, {"C", "0?000"}, {"D", "?0?11"}};

TEST(ConversionEndToEnd, AllThreeFilesInOrderWithHeaderGap) {
    Rows og = kGapRows;
    og.push_back({"Out", "00000"});
    // The CSV header gives each output column's source character, counted from 1: two columns from
    // character 1, three from character 3, none from character 2.
    expectRun({"phylip, nexus and csv",
               {"m.txt", "-phy", "-nex", "-csv"},
               kGapInput,
               reportLines({{}, 3, 4, 5, 4, "1 -1 4 "}),
               {{"m.txt.phy", phylip(kGapRows)},
                {"m.txt.nex", nexus(kGapRows, kBinarySymbols)},
                {"m.txt.result.csv", csv("1,1,3,3,3,", kGapRows)}}});
    // With -csv alone no PHYLIP file is written, and the Out row appears in the CSV as five zeros.
    expectRun({"csv alone, with -og",
               {"m.txt", "-csv", "-og"},
               kGapInput,
               reportLines({{}, 3, 4, 5, 5, "1 -1 4 "}),
               {{"m.txt.result.csv", csv("1,1,3,3,3,", og)}}});
}

TEST(ConversionEndToEnd, ZeroColumnMatrices) {
    const Rows empty = {{"A", ""}, {"B", ""}};
    // Two taxa with different states form no pair. The run still writes every requested file with
    // the taxon names and no columns, then warns.
    expectRun({"no statement: every file has zero columns",
               {"m.txt", "-phy", "-nex", "-csv"},
               "A,1\nB,0\n",
               reportLines({{}, 1, 2, 0, 2, "-1 "}),
               {{"m.txt.phy", phylip(empty)},
                {"m.txt.nex", nexus(empty, kBinarySymbols)},
                {"m.txt.result.csv", padded("character") + ",\r\n" + padded("A") + ",\r\n" + padded("B") + ",\r\n"}},
               0,
               kNoStatement});
    // The outgroup's state is the only shared one: no column, yet the
    // character has a valid weight (0), so the weights block stays and is empty.
    const Rows three = {{"t0", ""}, {"t1", ""}, {"t2", ""}};
    // The weighting line sits in the afterSuccess slot, so it is expected right after "Conversion
    // successful. ".
    expectRun({"weights block without entries",
               {"m.txt", "-nex", "-fw"},
               "t0,1\nt1,1\nt2,0\nOut,t0\n",
               reportLines({{"\"Out\" taxon specified: t0, number: 1",
                             "Only characters with valid \"Out\" taxon will be printed."},
                            1,
                            3,
                            0,
                            3,
                            "-1 ",
                            {},
                            {"Calculating fractional weights..."}}),
               {{"m.txt.nex", nexus(three, kBinarySymbols) + "Begin paup;\r\nweights ;\r\nEnd;\r\n"}},
               0,
               kNoStatement});
    // A lone newline yields zero taxa and zero characters, so the statement line is empty. With
    // -og the PHYLIP file still holds the Out row, and its count line reads 1 taxon, 0 characters.
    expectRun({"a file without taxa",
               {"m.txt", "-og"},
               "\n",
               reportLines({{}, 0, 0, 0, 1, ""}),
               {{"m.txt.phy", "1 0\r\n" + padded("Out") + " \r\n"}},
               0,
               kNoStatement});
}

// Each run writes NEXUS output for one character. The expected symbol list depends on the input
// and output kind flags.
TEST(ConversionEndToEnd, NexusSymbolListFollowsTheOutputKind) {
    struct SymbolCase {
        std::vector<std::string> arguments;
        std::string input;
        std::string list;
        Rows rows;
    };
    const std::vector<SymbolCase> cases = {
        {{"m.txt", "-nex"}, kPairInput, kBinarySymbols, {{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}}},
        {{"m.txt", "-nex", "-ium", "-om"}, "a,0\nb,0\nc,K\n", kMultistateSymbols, {{"a", "0"}, {"b", "0"}, {"c", "K"}}},
        {{"m.txt", "-nex", "-idna", "-odna"},
         "a,A\nb,A\nc,U\n",
         " A C G T U R Y S W K M B D H V",
         {{"a", "A"}, {"b", "A"}, {"c", "U"}}},
        {{"m.txt", "-nex", "-ip", "-op"},
         "a,W\nb,W\nc,Y\n",
         " A C D E F G H I K L M N P Q R S T V W Y",
         {{"a", "W"}, {"b", "W"}, {"c", "Y"}}},
    };
    for (const SymbolCase& c : cases) {
        // Only the pair input has four rows, and it yields two statements (last column 1). Each
        // three-taxon input has one pair against one taxon, so it yields a single statement (last
        // column 0).
        const int taxa = static_cast<int>(c.rows.size());
        // The case's symbol list doubles as its trace name.
        expectRun({c.list,
                   c.arguments,
                   c.input,
                   reportLines({{}, 1, taxa, taxa == 4 ? 2 : 1, taxa, taxa == 4 ? "1 " : "0 "}),
                   {{"m.txt.nex", nexus(c.rows, c.list)}}});
    }
}

// Five binary characters: weights 2/3, 1, 1/2, then two characters that take
// the mean (one allows no statement, one has a missing entry).
const std::string kWeightInput = "t0,1,1,1,1,1\nt1,1,1,1,0,0\nt2,1,0,1,0,?\nt3,0,0,1,0,0\nt4,0,0,0,0,1\n";

// Turns a test input into the expected output rows through oracle::buildStatements, so large
// statement matrices need not be written by hand.
Rows modelRows(const std::string& matrixText, int characters) {
    oracle::StatementInput in;
    in.characterCount = characters;
    std::vector<std::string> names;
    std::size_t start = 0;
    // In the inputs passed here, every line, the last one included, ends in '\n'.
    while (start < matrixText.size()) {
        std::size_t end = matrixText.find('\n', start);
        std::string line = matrixText.substr(start, end - start);
        start = end + 1;
        std::size_t comma = line.find(',');
        names.push_back(line.substr(0, comma));
        std::vector<std::int8_t> row;
        // States are single characters separated by commas, so every second character after the
        // name's comma is a state. '?' becomes -1 and a digit becomes its value: "t2,1,0,1,0,?"
        // gives 1,0,1,0,-1.
        for (std::size_t i = comma + 1; i < line.size(); i += 2) row.push_back(line[i] == '?' ? -1 : line[i] - '0');
        in.rows.push_back(row);
    }
    // Output rows come back in input order, so they are paired with the names by index.
    const oracle::StatementMatrix m = oracle::buildStatements(in);
    Rows rows;
    for (std::size_t r = 0; r < names.size(); ++r) rows.push_back({names[r], m.rows[r]});
    return rows;
}

TEST(ConversionEndToEnd, FractionalWeights) {
    // The five characters' rows come from the model; only the weights are spelled out here.
    const Rows weighted = modelRows(kWeightInput, 5);
    // Runs of equal weights, as value and column count: 6 columns for character 1 (1,1,1,0,0), 3
    // for character 2, 6 for character 3 and 2 for character 5. Character 4 gives none. 0.722 is
    // the mean of 2/3, 1 and 1/2, that is 13/18 rounded to three places.
    const std::string weights = weightRunEntries({{"0.667", 6}, {"1", 3}, {"0.5", 6}, {"0.722", 2}});
    const std::vector<std::string> weighting = {"Calculating fractional weights..."};
    const std::string nex = nexus(weighted, kBinarySymbols, weights);
    expectRun({"binary characters",
               {"m.txt", "-nex", "-fw"},
               kWeightInput,
               reportLines({{}, 5, 5, 17, 5, "5 8 14 -1 16 ", {}, weighting}),
               {{"m.txt.nex", nex}}});
    // All 17 columns are unique, so -mus prints its count and reserving lines and the NEXUS file
    // is unchanged. -csv is dropped with a warning, so the NEXUS file is the only file expected.
    expectRun(
        {"-mus keeps every column of a direct run",
         {"m.txt", "-nex", "-fw", "-mus", "-csv"},
         kWeightInput,
         reportLines({{},
                      5,
                      5,
                      17,
                      5,
                      "5 8 14 -1 16 ",
                      {"Count of unique output statements: 17", "Reserving memory for the unique statement matrix"},
                      weighting}),
         {{"m.txt.nex", nex}},
         0,
         "Warning: CSV output is not written with -mus\n"});

    // Thirteen statements; their rows come from the model, the weights are the point here.
    oracle::StatementInput in;
    // One character, with multistate input and output.
    in.characterCount = 1;
    in.binaryInput = false;
    in.binaryOutput = false;
    // The three taxa with 0 form three pairs, each set against three others (9). The pair with 1
    // is set against four others (4). That makes 13 statements, and "12 " is the last column.
    in.rows = {{0}, {0}, {0}, {1}, {1}, {2}};
    const oracle::StatementMatrix m = oracle::buildStatements(in);
    Rows six;
    for (int r = 0; r < 6; ++r) six.push_back({"t" + std::to_string(r), m.rows[static_cast<std::size_t>(r)]});
    // 10/13 rounds to 0.769 and is applied to all 13 columns.
    expectRun({"unordered multistate: 10/13",
               {"m.txt", "-ium", "-om", "-nex", "-fw"},
               "t0,0\nt1,0\nt2,0\nt3,1\nt4,1\nt5,2\n",
               reportLines({{}, 1, 6, 13, 6, "12 ", {}, weighting}),
               {{"m.txt.nex", nexus(six, kMultistateSymbols, weightRunEntries({{"0.769", 13}}))}}});

    // With t4 (state 2) as outgroup, each pair (t0,t1 with 0 and t2,t3 with 1) is set against t4
    // only. That gives two columns, each weighted 2/6 and written as 0.333.
    expectRun({"with an outgroup: 2/6",
               {"m.txt", "-ium", "-nex", "-fw"},
               "t0,0\nt1,0\nt2,1\nt3,1\nt4,2\nOut,t4\n",
               reportLines({kOutgroupReader, 1, 5, 2, 5, "1 ", {}, weighting}),
               {{"m.txt.nex", nexus({{"t0", "1?"}, {"t1", "1?"}, {"t2", "?1"}, {"t3", "?1"}, {"t4", "00"}},
                                    kBinarySymbols, "0.333: 1, 0.333: 2")}}});
}

TEST(ConversionEndToEnd, NoWeightsBlockWhenWeightingIsOff) {
    const Rows pair = {{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}};
    // Printed after the weighting line in both runs that hit it, and in both the NEXUS file is
    // expected without a weights block.
    const std::string disabled = "All characters contain '?', fractional weighting will be disabled.";
    const Rows allMissing = {{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}, {"E", "??"}};
    // Without -nex the weighting notice is printed and only the PHYLIP file is written, as in runs
    // that give no format flag.
    const std::vector<Case> cases = {
        {"-fw not given",
         {"m.txt", "-nex"},
         kPairInput,
         reportLines({{}, 1, 4, 2, 4, "1 "}),
         {{"m.txt.nex", nexus(pair, kBinarySymbols)}}},
        {"-fw without -nex",
         {"m.txt", "-fw"},
         kPairInput,
         reportLines({{},
                      1,
                      4,
                      2,
                      4,
                      "1 ",
                      {},
                      {"Fractional weights will not be calculated because NEXUS output is not requested."}}),
         {{"m.txt.phy", phylip(pair)}}},
        {"every character has a missing entry",
         {"m.txt", "-nex", "-fw"},
         "A,1\nB,1\nC,0\nD,0\nE,?\n",
         reportLines({{}, 1, 5, 2, 5, "1 ", {}, {"Calculating fractional weights...", disabled}}),
         {{"m.txt.nex", nexus(allMissing, kBinarySymbols)}}},
        {"no character allows a statement",
         {"m.txt", "-nex", "-fw"},
         "A,1\nB,1\n",
         reportLines({{}, 1, 2, 0, 2, "-1 ", {}, {"Calculating fractional weights...", disabled}}),
         {{"m.txt.nex", nexus({{"A", ""}, {"B", ""}}, kBinarySymbols)}},
         0,
         kNoStatement},
    };
    for (const Case& c : cases) expectRun(c);
}

// The single 0 taxon z stands against every pair of the 300 taxa sharing 1: 300·299/2 = 44850
// columns, all weighted 0.00667. That is why only the file's end and its dimensions line are
// checked.
TEST(ConversionEndToEnd, WeightOfAStateSharedByThreeHundredTaxa) {
    std::string input;
    // Builds the lines "t0,1" through "t299,1".
    for (int t = 0; t < 300; ++t) {
        input += 't';
        input += std::to_string(t);
        input += ",1\n";
    }
    input += "z,0\n";
    RunResult run = runKelvoran({"m.txt", "-nex", "-fw"}, {{"m.txt", input}});
    // ASSERT stops the test before the file is read if the run failed, and prints its standard
    // error.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& nex = run.files["m.txt.nex"];
    const std::string block = "Begin paup;\r\nweights " + weightRunEntries({{"0.00667", 300 * 299 / 2}}) + ";\r\nEnd;\r\n";
    // Guards the substr below, which would throw if the file were shorter than the block.
    ASSERT_GE(nex.size(), block.size());
    EXPECT_EQ(nex.substr(nex.size() - block.size()), block);
    EXPECT_NE(nex.find("Dimensions ntax=301 nchar=44850;\r\n"), std::string::npos);
}

// Ordered input: t0..t3 with c0 = 0, 1, 2, ? and c1 = 1, 0, 1, 1.
const std::string kOrderedInput = "t0,0,1\nt1,1,0\nt2,2,1\nt3,?,1\n";
const Rows kRecoded = {{"t0", "001"}, {"t1", "100"}, {"t2", "111"}, {"t3", "??1"}};
// From the recoded columns: column 0 (0,1,1,?) sets t1,t2 against t0. Column 1 has a single 1 and
// gives nothing. Column 2 (1,0,1,1) gives three pairs against t1. That makes four statements.
const Rows kOrderedStatements = {{"t0", "011?"}, {"t1", "1000"}, {"t2", "11?1"}, {"t3", "??11"}};

// The second run reads m.txt.bin as three characters by four taxa and makes four statements.
// outputTaxa is 5 only when -og adds the Out row.
Report secondRun(int outputTaxa, std::vector<std::string> afterHeader = {}) {
    Report r{{}, 3, 4, 4, outputTaxa, "0 3 -1 ", std::move(afterHeader)};
    r.file = "m.txt.bin";
    return r;
}

TEST(ConversionEndToEnd, OrderedMultistateRuns) {
    const auto first = orderedFirstRun(2, 4, 3, 4, "0 0 1 ");
    Rows og = kOrderedStatements;
    // The second run's rows carry the Out row, while m.txt.bin itself has none.
    og.push_back({"Out", "0000"});
    // With -fw, the removal notice comes before the first run's "Source file" line, and the NEXUS
    // file has no weights block.
    const std::vector<Case> cases = {
        {"recoding and second run",
         {"m.txt", "-iom"},
         kOrderedInput,
         first + reportLines(secondRun(4)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}, {"m.txt.bin.phy", phylip(kOrderedStatements)}}},
        {"-og: no Out row in the intermediate file",
         {"m.txt", "-iom", "-og"},
         kOrderedInput,
         orderedFirstRun(2, 4, 3, 5, "0 0 1 ") + reportLines(secondRun(5)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}, {"m.txt.bin.phy", phylip(og)}}},
        {"-mus: nothing repeats across ordered characters",
         {"m.txt", "-iom", "-mus"},
         kOrderedInput,
         first +
             reportLines(secondRun(
                 4, {"Count of unique output statements: 4", "Reserving memory for the unique statement matrix"})) +
             std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}, {"m.txt.bin.phy", phylip(kOrderedStatements)}}},
        {"-csv: header numbers the ordered characters",
         {"m.txt", "-iom", "-csv"},
         kOrderedInput,
         first + reportLines(secondRun(4)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}, {"m.txt.bin.result.csv", csv("1,2,2,2,", kOrderedStatements)}}},
        {"-bin: only the intermediate file",
         {"m.txt", "-iom", "-bin"},
         kOrderedInput,
         first + reportLines(secondRun(4)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}}},
        {"-fw is dropped with its notice",
         {"m.txt", "-iom", "-fw", "-nex"},
         kOrderedInput,
         std::vector<std::string>{
             "Fractional weighting cannot be done for ordered multistate characters, will be removed"} +
             first + reportLines(secondRun(4)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", intermediate(kRecoded)}, {"m.txt.bin.nex", nexus(kOrderedStatements, kBinarySymbols)}}},
    };
    for (const Case& c : cases) expectRun(c);
}

// No ordered character rises above 0: the second run keeps the taxa, with no
// characters, as a direct run of such a matrix does.
Report secondRunWithoutColumns(int taxa) {
    // Zero characters and zero statements, with the same taxa in and out.
    Report r{{}, 0, taxa, 0, taxa, "-1 "};
    r.file = "m.txt.bin";
    return r;
}

TEST(ConversionEndToEnd, OrderedReductionWithinEachOrderedCharacter) {
    // Recoded rows: t0 and t1 hold 2 → 11, t2 holds 0 → 00, and t3 holds 1 → 10.
    const Rows reduced = {{"t0", "1?11"}, {"t1", "?111"}, {"t2", "000?"}, {"t3", "11?0"}};
    const Rows recoded = {{"t0", "11"}, {"t1", "11"}, {"t2", "00"}, {"t3", "10"}};
    // The second run's report; "-mus" adds its count, its reserving line and
    // the removal lines.
    auto second = [](int characters, int taxa, int statements, std::string ends, int kept,
                     std::vector<std::string> removals) {
        // -mus reports how many columns are kept after removal, then its reserving line, then one
        // line per removed column.
        std::vector<std::string> reduction = {"Count of unique output statements: " + std::to_string(kept),
                                              "Reserving memory for the unique statement matrix"};
        Report r{{}, characters, taxa, statements, taxa, std::move(ends), reduction + removals};
        r.file = "m.txt.bin";
        return reportLines(r) + std::vector<std::string>{"Done."};
    };
    // Removal happens only among the columns of one ordered character. In the three-column case,
    // state 3 recodes to three equal columns, each giving t0,t1 against t2. Two of them are
    // removed, while character 1's identical statement stays, leaving two columns.
    const std::vector<Case> cases = {
        {"one ordered character, columns 0 and 3 equal",
         {"m.txt", "-iom", "-mus"},
         "t0,2\nt1,2\nt2,0\nt3,1\n",
         orderedFirstRun(1, 4, 2, 4, "0 0 ") +
             second(2, 4, 5, "4 -1 ", 4, {"-mus: Removing column: 0 source statement: 0 matching column: 3"}),
         {{"m.txt.bin", intermediate(recoded)}, {"m.txt.bin.phy", phylip(reduced)}}},
        {"an all-0 character before it",
         {"m.txt", "-iom", "-mus"},
         "t0,0,2\nt1,0,2\nt2,0,0\nt3,0,1\n",
         orderedFirstRun(2, 4, 2, 4, "1 1 ") +
             second(2, 4, 5, "-1 4 ", 4, {"-mus: Removing column: 0 source statement: 1 matching column: 3"}),
         {{"m.txt.bin", intermediate(recoded)}, {"m.txt.bin.phy", phylip(reduced)}}},
        {"three equal columns in one block; the same statement of another character stays",
         {"m.txt", "-iom", "-mus"},
         "t0,3,1\nt1,3,1\nt2,0,0\n",
         orderedFirstRun(2, 3, 4, 3, "0 0 0 1 ") +
             second(4, 3, 4, "2 3 -1 -1 ", 2,
                    {"-mus: Removing column: 0 source statement: 0 matching column: 1",
                     "-mus: Removing column: 1 source statement: 0 matching column: 2"}),
         {{"m.txt.bin", intermediate({{"t0", "1111"}, {"t1", "1111"}, {"t2", "0000"}})},
          {"m.txt.bin.phy", phylip({{"t0", "11"}, {"t1", "11"}, {"t2", "00"}})}}},
        {"no recoded column: the second run keeps its taxa",
         {"m.txt", "-iom", "-csv"},
         "t0,0\nt1,0\n",
         orderedFirstRun(1, 2, 0, 2, "") + reportLines(secondRunWithoutColumns(2)) + std::vector<std::string>{"Done."},
         {{"m.txt.bin", padded("t0") + ",\r\n" + padded("t1") + ",\r\n"},
          {"m.txt.bin.result.csv", padded("character") + ",\r\n" + padded("t0") + ",\r\n" + padded("t1") + ",\r\n"}},
         0,
         kNoStatement},
    };
    for (const Case& c : cases) expectRun(c);
}

// Puts a directory where the output file would go, so opening that file fails with "Is a
// directory".
void directoryNamed(const std::string& folder, const char* name) {
    fs::create_directory(folder + "/" + name);
}
// Links the output name to /dev/full: opening it succeeds, but writes fail with "No space left on
// device".
void fullDiskAt(const std::string& folder, const char* name) {
    fs::create_symlink("/dev/full", folder + "/" + name);
}

TEST(ConversionEndToEnd, UnwritableOutputEndsTheRun) {
    const Rows pair = {{"A", "11"}, {"B", "11"}, {"C", "0?"}, {"D", "?0"}};
    // These runs reach "Writing output files..." and stop there.
    const auto direct = reportLines({{}, 1, 4, 2, 4, "1 "}, false);
    const auto ordered = orderedFirstRun(2, 4, 3, 4, "0 0 1 ");
    // Every case expects exit code -11, two error lines and no files. A directory is found when
    // the outputs are opened, before any conversion, so the report stops at "Source file: m.txt"
    // even for the second run's PHYLIP file. A full disk shows up only while writing, after the
    // whole report.
    const std::vector<Case> cases = {
        {"a directory in the way of the PHYLIP file",
         {"m.txt"},
         kPairInput,
         {"Source file: m.txt"},
         {},
         -11,
         "Cannot write output file: m.txt.phy\nReason: Is a directory\n",
         [](const std::string& f) { directoryNamed(f, "m.txt.phy"); }},
        {"a full disk under the PHYLIP file",
         {"m.txt"},
         kPairInput,
         direct,
         {},
         -11,
         "Cannot write output file: m.txt.phy\nReason: No space left on device\n",
         [](const std::string& f) { fullDiskAt(f, "m.txt.phy"); }},
        {"a directory in the way of the NEXUS file: found before any work",
         {"m.txt", "-phy", "-nex", "-csv"},
         kPairInput,
         {"Source file: m.txt"},
         {},
         -11,
         "Cannot write output file: m.txt.nex\nReason: Is a directory\n",
         [](const std::string& f) { directoryNamed(f, "m.txt.nex"); }},
        {"a full disk under the NEXUS file",
         {"m.txt", "-nex"},
         kPairInput,
         direct,
         {},
         -11,
         "Cannot write output file: m.txt.nex\nReason: No space left on device\n",
         [](const std::string& f) { fullDiskAt(f, "m.txt.nex"); }},
        {"a directory in the way of the CSV file",
         {"m.txt", "-nex", "-csv"},
         kPairInput,
         {"Source file: m.txt"},
         {},
         -11,
         "Cannot write output file: m.txt.result.csv\nReason: Is a directory\n",
         [](const std::string& f) { directoryNamed(f, "m.txt.result.csv"); }},
        {"a full disk under the CSV file",
         {"m.txt", "-csv"},
         kPairInput,
         direct,
         {},
         -11,
         "Cannot write output file: m.txt.result.csv\nReason: No space left on device\n",
         [](const std::string& f) { fullDiskAt(f, "m.txt.result.csv"); }},
        {"a directory in the way of the intermediate file",
         {"m.txt", "-iom"},
         kOrderedInput,
         {"Source file: m.txt"},
         {},
         -11,
         "Cannot write output file: m.txt.bin\nReason: Is a directory\n",
         [](const std::string& f) { directoryNamed(f, "m.txt.bin"); }},
        {"a full disk under the intermediate file",
         {"m.txt", "-iom"},
         kOrderedInput,
         ordered,
         {},
         -11,
         "Cannot write output file: m.txt.bin\nReason: No space left on device\n",
         [](const std::string& f) { fullDiskAt(f, "m.txt.bin"); }},
        {"a directory in the way of the second run's PHYLIP file",
         {"m.txt", "-iom"},
         kOrderedInput,
         {"Source file: m.txt"},
         {},
         -11,
         "Cannot write output file: m.txt.bin.phy\nReason: Is a directory\n",
         [](const std::string& f) { directoryNamed(f, "m.txt.bin.phy"); }},
    };
    for (const Case& c : cases) expectRun(c);
}

}  // namespace
}  // namespace kelvoran::testing
