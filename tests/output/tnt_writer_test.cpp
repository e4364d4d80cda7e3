// The TNT writer read back by the independent TNT reader: rows and their
// symbols, names, weights and their scale, the settings TNT needs before the
// data, and the bytes of a small file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/row_source.h"
#include "output/output_names.h"
#include "core/failure.h"
#include "output/tnt_writer.h"
#include "support/tnt_reader.h"

namespace kelvoran {
namespace {

using testing::readTnt;
using testing::TntFile;

// Rows held as strings of our symbols. refillRow rewrites only the cells that
// differ from the previous row, as the statement sources do, so a writer that
// changes the buffer between rows gets wrong rows back.
class StringRows : public RowSource {
public:
    // A negative column count, the default, takes the width from the first row, or 0 when there
    // are no rows. Passing a count lets a test build rows with no columns, or no rows at all with
    // a nonzero width.
    explicit StringRows(std::vector<std::string> rows, std::int64_t columns = -1)
        : rows_(std::move(rows)), columns_(columns >= 0 ? columns : rows_.empty() ? 0 : rows_[0].size()) {}
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    std::int64_t columnCount() const override { return columns_; }
    // Counts the passes, so a test can tell whether the writer read the rows once or made an extra
    // pass to count states first.
    void beginPass() override { ++passes; }
    void fillRow(int r, char* destination) override {
        rows_[static_cast<std::size_t>(r)].copy(destination, static_cast<std::size_t>(columns_));
    }
    // Writes only the cells that differ from row r-1. A writer that translates or otherwise
    // changes the buffer in place therefore reads back rows that mix old and new cells.
    void refillRow(int r, char* destination) override {
        const std::string& previous = rows_[static_cast<std::size_t>(r - 1)];
        const std::string& row = rows_[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (row[j] != previous[j]) destination[j] = row[j];
        }
    }
    int passes = 0;

private:
    std::vector<std::string> rows_;
    std::int64_t columns_;
};

// The pieces are joined into text, while pieceSizes keeps the size of each call to the sink so the
// test can check how big the pieces are.
struct Written {
    std::string text;
    std::vector<std::size_t> pieceSizes;
    std::string warnings;
};

// A null weights pointer leaves every column at TNT's default weight. A stateCount of 0 makes
// writeTnt count the states itself; the test at 562 sees this as two passes instead of one.
Written writeFile(RowSource& rows, const std::vector<std::string>& names, const TntWeights* weights = nullptr,
                  int stateCount = 0) {
    Written written;
    std::ostringstream warnings;
    writeTnt(
        [&](std::string_view piece) {
            written.text += piece;
            written.pieceSizes.push_back(piece.size());
        },
        rows, names, weights, warnings, stateCount);
    written.warnings = warnings.str();
    return written;
}

// The lambda captures the vector by copy, so weightOf stays valid after this function returns.
// Columns are looked up by index, with columnCount as their number.
TntWeights weightsOf(std::vector<double> values, bool fractional) {
    TntWeights weights;
    weights.fractional = fractional;
    weights.columnCount = static_cast<std::int64_t>(values.size());
    weights.weightOf = [values](std::int64_t j) { return values[static_cast<std::size_t>(j)]; };
    return weights;
}

std::vector<std::string> namesFor(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = "t";
        name += std::to_string(i);
        names.push_back(name);
    }
    return names;
}

// Our symbols of states 0 to 31 and TNT's for the same states, written out.
constexpr std::string_view kOurSymbols = "0123456789:<=>@ABCDEFGHIJKLMNOPQ";
// The position in each string is the state number. For example, our ':' is at position 10 and so
// is TNT's 'A'.
constexpr std::string_view kTntSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// Our symbols mapped to TNT's by state number, independently of tntSymbol.
std::string asTnt(const std::string& ours) {
    std::string tnt;
    for (char c : ours) tnt += c == '?' ? '?' : kTntSymbols[kOurSymbols.find(c)];
    return tnt;
}

TEST(TntSymbols, EveryStateAndMissing) {
    for (std::size_t v = 0; v < kOurSymbols.size(); ++v) {
        EXPECT_EQ(tntSymbol(kOurSymbols[v]), kTntSymbols[v]) << "state " << v;
    }
    // States 32 and above have no TNT symbol.
    for (char beyond : std::string("RSTUVWXYZ")) EXPECT_EQ(tntSymbol(beyond), 0) << beyond;
    // Spot checks: ':' is state 10 and becomes 'A', 'A' is state 15 and becomes 'F', and 'Q' is
    // state 31 and becomes 'V', TNT's highest symbol.
    EXPECT_EQ(tntSymbol(':'), 'A');
    EXPECT_EQ(tntSymbol('A'), 'F');
    EXPECT_EQ(tntSymbol('Q'), 'V');
    EXPECT_EQ(tntSymbol('?'), '?');
    for (char notOurs : std::string(";a-[ ")) EXPECT_EQ(tntSymbol(notOurs), 0) << notOurs;
}

// The fractional weights {1, 0.5, 0.5, 0, 1} are scaled by 2 to {2, 1, 1, 0, 2}. Columns 0 and 4
// get "ccode /2". Columns 1 and 2 keep the default weight 1, so no command is written for them.
// Column 3, with weight 0, is switched off with "ccode ]" rather than given weight 0. Because the
// state count 16 is passed in, nstates is 16, and "01:A?" is written as "01AF?".
TEST(TntWriter, SmallWeightedFileByteForByte) {
    StringRows rows({"01:A?", "1?<=0", "00000"});
    const TntWeights weights = weightsOf({1, 0.5, 0.5, 0, 1}, true);
    const Written written = writeFile(rows, {"Aa", "Bb", "Out"}, &weights, 16);
    EXPECT_EQ(written.text,
              "mxram 128;\r\n"
              "nstates num 16;\r\n"
              "xread\r\n"
              "'KELVORAN three-item statement matrix; weights multiplied by 2 and rounded to integers, "
              "largest relative rounding error 0%'\r\n"
              "5 3\r\n"
              "Aa 01AF?\r\n"
              "Bb 1?BC0\r\n"
              "Out 00000\r\n"
              ";\r\n"
              "ccode ] 3;\r\n"
              "ccode /2 0 4;\r\n"
              "proc/;\r\n");
    EXPECT_EQ(written.warnings, "");
}

// nstates is the smallest of 8, 16 and 32 that holds the highest state. A highest state up to 7
// gives 8, 8 to 15 gives 16, and 16 to 31 gives 32. For example, 'B' is state 16, which forces 32.
// When no weights are given, every column reads back with weight 1.
TEST(TntWriter, BinaryAndMultistateRowsReadBack) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int nstates;
    };
    const std::vector<Case> cases = {
        {"binary with missing", {"0101?", "1?100", "00000"}, 8},
        {"states up to 7", {"0717?", "62345"}, 8},
        {"state 8 needs 16", {"0817?", "62345"}, 16},
        {"our : and A are TNT's A and F", {":A?01", "@><=9"}, 16},
        {"state 16 needs 32", {"B0?", "0:A"}, 32},
        {"highest state 31", {"Q?P", "0:A"}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringRows rows(c.rows);
        const auto names = namesFor(static_cast<int>(c.rows.size()));
        const TntFile file = readTnt(writeFile(rows, names).text);
        EXPECT_EQ(file.nstates, c.nstates);
        EXPECT_EQ(file.characterCount, static_cast<std::int64_t>(c.rows[0].size()));
        EXPECT_EQ(file.taxonCount, static_cast<int>(c.rows.size()));
        EXPECT_EQ(file.names, names);
        ASSERT_EQ(file.rows.size(), c.rows.size());
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(file.rows[r], asTnt(c.rows[r]));
        EXPECT_EQ(file.commands, (std::vector<std::string>{"mxram", "nstates", "xread", "proc"}));
        EXPECT_TRUE(file.closedByProc);
        EXPECT_EQ(file.weights, std::vector<std::int64_t>(c.rows[0].size(), 1));
    }
}

// With no state count the writer reads the rows twice, once to count states and once to write
// them; a given count saves the first pass. Symbols are checked either way, so 'R' (state 32)
// throws even when 32 states are declared.
TEST(TntWriter, GivenStateCountSkipsTheCountingPassAndStillChecksSymbols) {
    StringRows counted({"0:1", "A?0"});
    writeFile(counted, namesFor(2));
    EXPECT_EQ(counted.passes, 2);
    StringRows given({"0:1", "A?0"});
    const TntFile file = readTnt(writeFile(given, namesFor(2), nullptr, 16).text);
    EXPECT_EQ(given.passes, 1);
    EXPECT_EQ(file.nstates, 16);
    EXPECT_EQ(file.rows[1], "F?0");

    StringRows beyond({"0R1", "000"});  // our "R" is state 32
    EXPECT_THROW(writeFile(beyond, namesFor(2), nullptr, 32), Failure);
    StringRows beyondCounted({"0R1", "000"});
    EXPECT_THROW(writeFile(beyondCounted, namesFor(2)), Failure);
}

// The width is 2 × 262144 + 12345 = 536633 columns. Row 1 differs from row 0 at cells 5 and
// 300000. Row 2 is patched against row 1, so it restores those two cells and changes only its last
// cell to ':'.
TEST(TntWriter, WideRowsGoOutInPiecesAndComeBackWhole) {
    // Wider than two pieces, not a multiple of the piece, states above 9, and
    // rows that differ in only a few cells so that refillRow rewrites little.
    const std::size_t columns = 2 * 256 * 1024 + 12345;
    std::string base(columns, '0');
    for (std::size_t j = 0; j < columns; ++j) base[j] = kStateSymbols[(j * 7 + j / 1000) % 20];
    std::vector<std::string> rowText = {base, base, base};
    rowText[1][5] = '?';
    rowText[1][300000] = 'D';
    rowText[2][columns - 1] = ':';
    StringRows rows(rowText);
    const Written written = writeFile(rows, {"first", "second", "third"}, nullptr, 20);
    // Every piece handed to the sink stays within 256 KiB plus 64 bytes, however wide the rows
    // are.
    for (std::size_t size : written.pieceSizes) EXPECT_LE(size, 256u * 1024 + 64);
    const TntFile file = readTnt(written.text);
    ASSERT_EQ(file.rows.size(), 3u);
    // EXPECT_TRUE on == reports a mismatch without printing both half-megabyte rows.
    for (std::size_t r = 0; r < 3; ++r) EXPECT_TRUE(file.rows[r] == asTnt(rowText[r])) << "row " << r;
}

// With no columns, the names are still written, each followed by an empty row. With no rows, the
// column count of 4 still comes from the source, and the weights come back as counts.
TEST(TntWriter, ZeroColumnsAndZeroRows) {
    StringRows noColumns({"", "", ""}, 0);
    const TntFile narrow = readTnt(writeFile(noColumns, {"a", "b", "Out"}).text);
    EXPECT_EQ(narrow.characterCount, 0);
    EXPECT_EQ(narrow.names, (std::vector<std::string>{"a", "b", "Out"}));
    EXPECT_EQ(narrow.rows, (std::vector<std::string>{"", "", ""}));

    StringRows noRows({}, 4);
    const TntWeights weights = weightsOf({1, 2, 2, 1}, false);
    const TntFile empty = readTnt(writeFile(noRows, {}, &weights).text);
    EXPECT_EQ(empty.characterCount, 4);
    EXPECT_EQ(empty.taxonCount, 0);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.weights, (std::vector<std::int64_t>{1, 2, 2, 1}));
}

// Blanks, quotes, ';', ',', '&', '[' and ']' each become '_'. The tab is shown as \x09 in the
// warning. The padding of three spaces is dropped without a warning. The empty name is the eighth
// taxon, counting from 1, so it is written as taxon_8, and its warning comes after all the
// renaming warnings.
TEST(TntNames, TntRulesWithTheUsualWarnings) {
    struct Case {
        std::string held;
        std::string written;
        std::string warning;  // "" when the name is written as read
    };
    const std::vector<Case> cases = {
        {"Homo_sapiens", "Homo_sapiens", ""},
        {"Pan troglodytes", "Pan_troglodytes", "Pan troglodytes -> Pan_troglodytes"},
        {"it's", "it_s", "it's -> it_s"},
        {"a;b,c", "a_b_c", "a;b,c -> a_b_c"},
        {"&start", "_start", "&start -> _start"},
        {"[x]", "_x_", "[x] -> _x_"},
        {"tab\there", "tab_here", "tab\\x09here -> tab_here"},
        {"", "taxon_8", ""},
        {"Out", "Out", ""},
    };
    std::vector<std::string> held;
    std::string expectedWarnings;
    for (const Case& c : cases) {
        held.push_back(c.held + "   ");
        if (!c.warning.empty()) expectedWarnings += "Warning: taxon name changed for output: " + c.warning + "\n";
    }
    expectedWarnings += "Warning: taxon 8 has no name; written as taxon_8\n";
    std::ostringstream warnings;
    // The file name is the one that duplicate-name warnings mention, as the next test shows.
    const std::vector<std::string> names = namesForFile(NameStyle::Tnt, RowNames{held, false}, "m.tnt", warnings);
    ASSERT_EQ(names.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names[i], cases[i].written) << cases[i].held;
    EXPECT_EQ(warnings.str(), expectedWarnings);

    // The names read back as written.
    StringRows rows(std::vector<std::string>(names.size(), "01"));
    EXPECT_EQ(readTnt(writeFile(rows, names).text).names, names);
}

// "A B" becomes "A_B" and then collides with the next name, so the later one gets "_2". "C  "
// collides only once its trailing blanks are dropped. The warnings number the taxa from 1.
TEST(TntNames, RepeatedNamesAreMadeUniqueAndReported) {
    std::ostringstream warnings;
    const std::vector<std::string> held = {"A B", "A_B", "C", "C  "};
    const auto names = namesForFile(NameStyle::Tnt, RowNames{held, false}, "m.tnt", warnings);
    EXPECT_EQ(names, (std::vector<std::string>{"A_B", "A_B_2", "C", "C_2"}));
    EXPECT_EQ(warnings.str(),
              "Warning: taxon name changed for output: A B -> A_B\n"
              "Warning: taxa 1 and 2 have the same name in m.tnt\n"
              "Warning: taxa 3 and 4 have the same name in m.tnt\n");
    StringRows rows(std::vector<std::string>(names.size(), "01"));
    EXPECT_EQ(readTnt(writeFile(rows, names).text).names, names);
}

// Names are never cut short. When the longest name is over 32 characters, "taxname +N;" raises
// TNT's limit to exactly that length, N. Otherwise no command is written and the reader keeps its
// limit of 32.
TEST(TntNames, LongNamesStayWholeAndRaiseTheNameLength) {
    const std::string longest(75, 'x');
    const std::string thirtyThree = std::string(32, 'y') + "z";
    for (const auto& names : {std::vector<std::string>{"short", std::string(32, 'n')},
                              std::vector<std::string>{"short", thirtyThree},
                              std::vector<std::string>{longest, thirtyThree}}) {
        std::size_t maxLength = 0;
        for (const auto& n : names) maxLength = std::max(maxLength, n.size());
        StringRows rows({"01", "10"});
        const Written written = writeFile(rows, names);
        const TntFile file = readTnt(written.text);
        EXPECT_EQ(file.names, names);
        const bool raised = maxLength > 32;
        std::string command = "taxname +";
        command += std::to_string(maxLength);
        command += ';';
        EXPECT_EQ(written.text.find(command) != std::string::npos, raised);
        EXPECT_EQ(file.nameLength, raised ? static_cast<int>(maxLength) : 32);
    }
}

// The scale and the error the file's comment states.
struct StatedScale {
    // 0 and -1 mean that the key was not found in the comment.
    double scale = 0;
    double errorPercent = -1;
};

// strtod stops at the first character that is not part of a number. For example, "2 and rounded"
// yields 2, and "0%" yields 0.
StatedScale statedScale(const std::string& comment) {
    StatedScale stated;
    const std::string scaleKey = "multiplied by ";
    const std::string errorKey = "rounding error ";
    const auto s = comment.find(scaleKey);
    const auto e = comment.find(errorKey);
    if (s != std::string::npos) stated.scale = std::strtod(comment.c_str() + s + scaleKey.size(), nullptr);
    if (e != std::string::npos) stated.errorPercent = std::strtod(comment.c_str() + e + errorKey.size(), nullptr);
    return stated;
}

// Counts up to 1000 go out unscaled. Columns 6 to 8 all have count 7, so they are written as the
// range "6.8".
TEST(TntWeights, CountsGoAsTheyAre) {
    const std::vector<double> counts = {1, 3, 3, 1, 2, 1000, 7, 7, 7, 1};
    StringRows rows({"0101010101", "1010101010", "0000000000"});
    const TntWeights weights = weightsOf(counts, false);
    const Written written = writeFile(rows, namesFor(3), &weights);
    const TntFile file = readTnt(written.text);
    for (std::size_t j = 0; j < counts.size(); ++j) EXPECT_EQ(file.weights[j], static_cast<std::int64_t>(counts[j]));
    EXPECT_NE(file.comment.find("weights are column counts"), std::string::npos);
    EXPECT_NE(written.text.find("ccode /7 6.8;"), std::string::npos) << "consecutive columns as a range";
    EXPECT_EQ(written.warnings, "");
}

// Where some scale makes every weight an integer, the stated scale is exactly that one and the
// error is 0. Quarters need 4, thirds need 3, and 0.2 needs 5. Otherwise, the stated error must
// match the largest relative error recomputed from the written weights, and each written weight
// must stay within 1 to 1000.
TEST(TntWeights, ScaledWeightsMatchTheStatedScaleAndError) {
    struct Case {
        const char* what;
        std::vector<double> weights;
        bool fractional;
        double exactScale;  // 0: not exact
    };
    const std::vector<Case> cases = {
        {"halves and quarters", {1, 0.5, 0.25, 0.75}, true, 4},
        {"thirds", {1, 1.0 / 3, 2.0 / 3}, true, 3},
        {"all equal", {0.2, 0.2}, true, 5},
        {"inexact", {1, 0.123456, 0.987654, 0.5}, true, 0},
        {"counts beyond TNT's range", {5000, 1, 2500}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringRows rows({std::string(c.weights.size(), '0'), std::string(c.weights.size(), '1')});
        const TntWeights weights = weightsOf(c.weights, c.fractional);
        const Written written = writeFile(rows, namesFor(2), &weights);
        const TntFile file = readTnt(written.text);
        const StatedScale stated = statedScale(file.comment);
        ASSERT_GT(stated.scale, 0) << file.comment;
        if (c.exactScale > 0) {
            EXPECT_DOUBLE_EQ(stated.scale, c.exactScale);
            EXPECT_EQ(stated.errorPercent, 0);
        }
        // The error the comment states is the largest one in the file.
        double largest = 0;
        for (std::size_t j = 0; j < c.weights.size(); ++j) {
            EXPECT_GE(file.weights[j], 1);
            EXPECT_LE(file.weights[j], 1000);
            largest = std::max(largest, std::fabs(file.weights[j] / stated.scale - c.weights[j]) / c.weights[j]);
        }
        // The tolerance is 0.001 percentage points or 0.1% of the stated figure, whichever is
        // larger, since the comment prints a rounded number.
        EXPECT_NEAR(largest * 100, stated.errorPercent, std::max(1e-3, stated.errorPercent * 1e-3));
        // A warning is written exactly when some weight is off by more than 1%.
        EXPECT_EQ(written.warnings.empty(), largest <= 0.01) << written.warnings;
    }
}

TEST(TntWeights, BeyondTntsRangeWorkedByHand) {
    struct Case {
        const char* what;
        std::vector<double> weights;
        bool fractional;
        double scale;
        std::vector<std::int64_t> written;
    };
    const std::vector<Case> cases = {
        // 5000 must come down to at most 1000: scale 0.2 keeps 5000 and 2500
        // exact, and 1 cannot go below 1 (an error of 400 %, the least any
        // scale gives it).
        {"counts above 1000", {5000, 1, 2500}, false, 0.2, {1000, 1, 500}},
        // One count above the range is enough to scale them all.
        {"one count of 1001", {1001, 1001, 1}, false, 1000.0 / 1001, {1000, 1000, 1}},
        // Fractional sums above 1000: every even K keeps both exact, and the
        // smallest wins.
        {"large fractional sums", {1500.5, 750.25}, true, 2 / 1500.5, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TntWeights weights = weightsOf(c.weights, c.fractional);
        const TntWeightScale scale = chooseTntWeightScale(weights);
        ASSERT_TRUE(scale.scaled);
        EXPECT_DOUBLE_EQ(scale.scale, c.scale);
        for (std::size_t j = 0; j < c.weights.size(); ++j) EXPECT_EQ(scale.integerWeight(c.weights[j]), c.written[j]);
    }

    // More distinct weights than the scale search holds apart: every column
    // is still within range and above 0.
    std::vector<double> many;
    // The weights run from 0.37 to 37000. The largest maps to 1000, and the smallest would fall
    // below one unit at that scale, so it is held at 1.
    for (int j = 1; j <= 100000; ++j) many.push_back(j * 0.37);
    const TntWeights manyWeights = weightsOf(many, true);
    const TntWeightScale manyScale = chooseTntWeightScale(manyWeights);
    ASSERT_TRUE(manyScale.scaled);
    EXPECT_EQ(manyScale.integerWeight(many.back()), 1000);
    EXPECT_EQ(manyScale.integerWeight(many.front()), 1);
}

// 0.0004 times even the largest allowed multiple, 1000, is 0.4, which is raised to 1.
TEST(TntWeights, NoWeightVanishesAndZeroDeactivates) {
    // 0.0004 of the largest weight is below one unit at any scale TNT takes:
    // written as 1 rather than 0, with a warning about the error.
    const TntWeights weights = weightsOf({1, 0.0004, 0, 1}, true);
    StringRows rows({"0101", "1010"});
    const Written written = writeFile(rows, namesFor(2), &weights);
    const TntFile file = readTnt(written.text);
    EXPECT_EQ(file.weights[1], 1);
    EXPECT_TRUE(file.active[1]);
    EXPECT_FALSE(file.active[2]) << "weight 0 adds nothing to a tree's length";
    EXPECT_TRUE(file.active[0] && file.active[3]);
    // A rfind at position 0 that returns 0 checks that the warnings begin with "Warning: ". The
    // newline count then checks that there is just one warning line.
    EXPECT_EQ(written.warnings.rfind("Warning: ", 0), 0u) << written.warnings;
    EXPECT_EQ(std::count(written.warnings.begin(), written.warnings.end(), '\n'), 1);
}

// That gives 9000 columns with weights 3, 2, 3, 2, … per block. Blocks 0 and 2 (columns 0-2 and
// 6-8) share weight 3, so they appear together as "/3 0.2 6.8". Keeping each line at 120
// characters or fewer forces the commands onto more than two lines.
TEST(TntWeights, ManyColumnsKeepCommandLinesShort) {
    // Blocks of three equal weights, alternating: every block is a range.
    std::vector<double> values;
    for (int block = 0; block < 3000; ++block) values.insert(values.end(), 3, block % 2 ? 2.0 : 3.0);
    StringRows rows({std::string(values.size(), '0'), std::string(values.size(), '1')});
    const TntWeights weights = weightsOf(values, false);
    const Written written = writeFile(rows, namesFor(2), &weights);
    const TntFile file = readTnt(written.text);
    for (std::size_t j = 0; j < values.size(); ++j) ASSERT_EQ(file.weights[j], values[j]) << j;
    std::istringstream lines(written.text.substr(written.text.find("ccode")));
    std::string line;
    int ccodeLines = 0;
    while (std::getline(lines, line)) {
        // Only lines that start with "ccode" are measured; the text after the first "ccode" also
        // holds other commands.
        if (line.rfind("ccode", 0) != 0) continue;
        ++ccodeLines;
        EXPECT_LE(line.size(), 120u) << line.substr(0, 40);
    }
    EXPECT_GT(ccodeLines, 2);
    EXPECT_NE(written.text.find("ccode /3 0.2 6.8"), std::string::npos);
}

TEST(TntWriter, MemoryAskedForHoldsTheMatrix) {
    StringRows small({"01", "10"});
    EXPECT_EQ(readTnt(writeFile(small, namesFor(2)).text).mxram, 128);
    // TNT keeps each cell as a set of states, a bit per state in 1, 2 or 4
    // bytes: whatever the formula, the memory asked for must hold the matrix
    // (with its tree's state sets, more), never fall below TNT's own 128 MB,
    // and grow with every dimension.
    auto cellBytes = [](int nstates) { return nstates <= 8 ? 1.0 : nstates <= 16 ? 2.0 : 4.0; };
    const std::vector<int> rowCounts = {1, 2, 99, 1000, 5001};
    const std::vector<std::int64_t> columnCounts = {1, 2, 223696, 223697, 1000000, 40000000};
    const std::vector<int> stateCounts = {2, 8, 9, 16, 17, 32};
    for (int rows : rowCounts) {
        for (std::int64_t columns : columnCounts) {
            // Reset for each pair of row and column counts, so this check covers growth across
            // state counts only.
            long long previous = 0;
            for (int nstates : stateCounts) {
                SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", " + std::to_string(nstates));
                const long long asked = tntMemoryMegabytes(rows, columns, nstates);
                // The product is taken in double, so the largest case, 5001 × 40000000 × 4 bytes,
                // is computed without integer overflow.
                const double matrixBytes = static_cast<double>(rows) * static_cast<double>(columns) * cellBytes(nstates);
                EXPECT_GE(static_cast<double>(asked) * 1024 * 1024, matrixBytes);
                EXPECT_GE(asked, 128);
                EXPECT_GE(asked, previous);
                EXPECT_GE(tntMemoryMegabytes(rows + 1, columns, nstates), asked);
                EXPECT_GE(tntMemoryMegabytes(rows, columns + 1, nstates), asked);
                previous = asked;
            }
        }
    }
}

// The reader is the test's judge: it must refuse what TNT refuses.
TEST(TntReader, RefusesWhatTntRefuses) {
    // The reader accepts '-' in a row and the column range "0.1" in ccode. Each bad text below
    // must be refused with TntReadError, not with some other exception.
    const std::string good = "nstates num 8;\nxread\n'c'\n3 2\na 01?\nb 10-\n;\nccode /2 0.1;\nproc/;\n";
    ASSERT_NO_THROW(readTnt(good));
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"short row", "xread\n3 2\na 01\nb 100\n;\n"},
        {"missing taxon", "xread\n3 2\na 011\n;\n"},
        {"symbol beyond nstates", "nstates num 8;\nxread\n3 1\na 081\n;\n"},
        {"long name", "xread\n1 1\n" + std::string(33, 'n') + " 0\n;\n"},
        {"nstates after data", "xread\n1 1\na 0\n;\nnstates num 8;\n"},
        {"column outside", "xread\n2 1\na 01\n;\nccode /2 2;\n"},
        {"weight too big", "xread\n2 1\na 01\n;\nccode /1001 0;\n"},
        {"unknown command", "xread\n2 1\na 01\n;\nfoo;\n"},
        {"text after proc", "xread\n2 1\na 01\n;\nproc/;\nxread\n"},
    };
    for (const auto& [what, text] : bad) EXPECT_THROW(readTnt(text), testing::TntReadError) << what;
}

}  // namespace
}  // namespace kelvoran
