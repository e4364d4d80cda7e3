// The program's statement builder, row generator, ordered recoding and unique
// reduction against the literal model in support/literal_oracle, on many
// small random matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "core/kinds.h"
#include "core/column_map.h"
#include "core/column_selection.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/unique_reduction.h"
#include "support/literal_oracle.h"
#include "support/statement_scenarios.h"

namespace kelvoran {
namespace {

using namespace scenarios;
using oracle::StateRows;

// Draws a random matrix of the given kind: 0 to 12 taxa and 0 to 8 characters, so empty matrices
// come up too. Each character uses only the first stateCount entries of kind.states; with
// stateCount 1 every taxon shares one state unless it is missing. The "-og" row is drawn half the
// time, and an outgroup one time in three.
Scenario randomScenario(std::mt19937& random, const Kind& kind) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Scenario s;
    s.kind = kind;
    const int taxa = below(13);
    s.characterCount = below(9);
    // Few distinct states per character make pairs likely; sometimes all.
    const int missingPercent = below(3) * 10;
    for (int t = 0; t < taxa; ++t) s.rows.emplace_back(static_cast<std::size_t>(s.characterCount));
    for (int p = 0; p < s.characterCount; ++p) {
        // Between 1 and kind.states.size(), so the states of one character are always a prefix of
        // kind.states.
        const int stateCount = 1 + below(static_cast<int>(kind.states.size()));
        for (int t = 0; t < taxa; ++t) {
            std::int8_t value = kind.states[static_cast<std::size_t>(below(stateCount))];
            if (below(100) < missingPercent)
                value = kind.missing[static_cast<std::size_t>(below(static_cast<int>(kind.missing.size())))];
            s.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(p)] = value;
        }
    }
    s.outRow = below(2) == 0;
    // below takes a remainder by n, so it needs taxa > 0; an empty matrix never gets an outgroup
    // index.
    if (taxa > 0 && below(3) == 0) s.outgroupIndex = below(taxa);
    return s;
}


// Formats each model removal as the line the program's reduction prints, in the model's order, so
// that the captured output can be compared line by line.
std::vector<std::string> removalLines(const std::vector<oracle::Removal>& removals) {
    std::vector<std::string> lines;
    for (const oracle::Removal& r : removals) {
        lines.push_back("-mus: Removing column: " + std::to_string(r.column) + " source statement: " +
                        std::to_string(r.sourceCharacter) + " matching column: " + std::to_string(r.matchingColumn));
    }
    return lines;
}

// A last line without a line feed still counts, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Builds, generates the rows and reduces with the program, and checks every
// result against the model. Returns the model's matrix for further checks.
oracle::StatementMatrix expectSameStatements(Conversion& c, const oracle::StatementInput& in) {
    // The model's matrix is built first; every program result below is compared against it.
    const oracle::StatementMatrix expected = oracle::buildStatements(in);
    const StatementInput input = c.input();
    StateHistograms histograms = stateHistogramsOf(input);
    // The statement count is taken from the histograms before they are moved into layOutStatements
    // on the next line, so this order is required.
    EXPECT_EQ(countStatements(input, histograms), expected.columnCount);
    c.columns = layOutStatements(input, std::move(histograms));
    EXPECT_EQ(c.columns.plan.columnCount, expected.columnCount);
    EXPECT_EQ(c.columns.lastStatementColumn, expected.lastStatementColumn);
    // Compared only with an outgroup; the hand-worked cases show the model's count empty without
    // one.
    if (in.outgroupIndex != -1) {
        EXPECT_EQ(c.columns.outgroupStatementCount, expected.outgroupStatementCount);
    }
    // The column map that numbers CSV header cells and picks NEXUS weights
    // finds every column's own character from lastStatementColumn alone.
    const ColumnMap map = ColumnMap::fromLastStatementColumns(c.columns.lastStatementColumn, nullptr);
    EXPECT_EQ(map.columnCount, expected.columnCount);
    ColumnCursor cursor(map);
    // The cursor is asked about columns in increasing order, as a writer walks them.
    for (std::int64_t j = 0; j < expected.columnCount; ++j) {
        EXPECT_EQ(cursor.sourceCharacterOf(j), expected.columnCharacter[static_cast<std::size_t>(j)]);
    }
    StatementRows rows = c.rows();
    EXPECT_EQ(rows.rowCount(), static_cast<int>(expected.rows.size()));
    EXPECT_EQ(allRows(rows), expected.rows);
    // A second pass over the same source gives the same rows.
    EXPECT_EQ(allRows(rows), expected.rows);
    // One-buffer generation, twice, so that a second pass cannot see what the first one left
    // behind.
    EXPECT_EQ(rowsInOneBuffer(rows), expected.rows);
    EXPECT_EQ(rowsInOneBuffer(rows), expected.rows);
    return expected;
}

void expectSameReduction(Conversion& c, const oracle::StatementMatrix& full) {
    const oracle::Reduction expected = oracle::reduceUnique(full.rows, full.lastStatementColumn);
    // Every column the model does not remove is kept; e.g. 8 columns and 2 removals give 6.
    const std::int64_t kept = full.columnCount - static_cast<std::int64_t>(expected.removals.size());
    // The count comes first and prints nothing; only the full reduction writes the removal lines
    // into out.
    EXPECT_EQ(countUniqueStatements(c.input(), c.columns), kept);
    std::ostringstream out;
    const UniqueReduction reduction = reduceUniqueStatements(c.input(), c.columns, out);
    EXPECT_EQ(reduction.keptCount, kept);
    EXPECT_EQ(linesOf(out.str()), removalLines(expected.removals));
    StatementRows fullRows = c.rows();
    // With nothing removed no selected view is built, and only the kept count is left to check.
    if (reduction.keepsAll()) {
        EXPECT_EQ(kept, full.columnCount);
        return;
    }
    // Both ways of compacting a row: machines without bit extraction take
    // the byte-wise one.
    for (Compaction compaction : {Compaction::Fastest, Compaction::ByteWise}) {
        SelectedRows reduced(fullRows, reduction.kept, reduction.keptCount, compaction);
        EXPECT_EQ(reduced.columnCount(), kept);
        EXPECT_EQ(allRows(reduced), expected.rows);
        EXPECT_EQ(rowsInOneBuffer(reduced), expected.rows);
    }
    // The written columns keep the character of their block.
    const ColumnMap map = ColumnMap::fromLastStatementColumns(c.columns.lastStatementColumn, &reduction.kept);
    EXPECT_EQ(map.columnCount, kept);
}

TEST(StatementDifferential, BuilderRowsAndRecordsMatchTheLiteralLoops) {
    // A fixed seed, so a failing trial number always rebuilds the same matrix.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 4000; ++trial) {
        // The kinds are taken in turn, so each one gets about the same number of trials.
        const Kind& kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        Scenario s = randomScenario(random, kind);
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(s));
        auto c = conversionFor(s);
        const oracle::StatementMatrix full = expectSameStatements(*c, oracleInput(s));
        // Outside ordered input every column of a character is a different
        // statement, so the reduction keeps all of them.
        expectSameReduction(*c, full);
        // Stops at the first failing trial so that its trace with the described scenario is not
        // buried under later ones.
        if (::testing::Test::HasFailure()) break;
    }
}

// Larger blocks with few states: many pairs share a state, and the outgroup
// and "-og" rows carry long runs of one symbol.
TEST(StatementDifferential, DenseMatricesWithTwelveTaxa) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 300; ++trial) {
        Scenario s;
        s.kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        // One to four characters, and each entry is one of the first two states of the kind, with
        // nothing missing.
        s.characterCount = 1 + static_cast<int>(random() % 4);
        for (int t = 0; t < 12; ++t) {
            std::vector<std::int8_t> row;
            for (int p = 0; p < s.characterCount; ++p) row.push_back(s.kind.states[random() % 2]);
            s.rows.push_back(row);
        }
        s.outRow = trial % 2 == 0;
        // An outgroup in every third trial, while the "-og" row alternates with every trial.
        s.outgroupIndex = trial % 3 == 0 ? static_cast<int>(random() % 12) : -1;
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(s));
        auto c = conversionFor(s);
        expectSameStatements(*c, oracleInput(s));
        if (::testing::Test::HasFailure()) break;
    }
}

// The four small matrices whose statements are worked out by hand, checked
// against the model so that the model itself is pinned down.
// A refill into another buffer than the last one must not trust its contents.
TEST(StatementDifferential, RefillIntoAnotherBufferFillsItWhole) {
    Scenario s;
    s.kind = kinds()[0];
    s.rows = {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 1, 0}};
    s.characterCount = 3;
    auto c = conversionFor(s);
    // expectSameStatements also checks these rows, so the expectations below rest on rows already
    // tested.
    const std::vector<std::string> expected = expectSameStatements(*c, oracleInput(s)).rows;

    StatementRows rows = c->rows();
    std::string first(static_cast<std::size_t>(rows.columnCount()), '#');
    std::string second = first;
    rows.beginPass();
    // Row 0 goes into the first buffer, so the second one still holds only '#' when row 1 is
    // refilled into it.
    rows.fillRow(0, first.data());
    rows.refillRow(1, second.data());
    EXPECT_EQ(second, expected[1]);
    // From row 2 on, the refills go into the buffer that received the row before, which is the
    // usual case.
    for (int r = 2; r < 5; ++r) {
        rows.refillRow(r, second.data());
        EXPECT_EQ(second, expected[static_cast<std::size_t>(r)]);
    }
}

// Each scenario lists the kind, the rows, the character count, whether the "-og" row is written,
// and the outgroup index. In the first case four taxa give five rows, the last being the "-og"
// row. The last statement column {1} means the one character takes columns 0 and 1.
TEST(StatementDifferential, ModelReproducesHandWorkedMatrices) {
    struct Case {
        const char* name;
        Scenario scenario;
        std::vector<std::string> rows;
        std::vector<std::int64_t> lastStatementColumn;
        std::vector<std::int64_t> outgroupStatementCount;
    };
    const Kind binary = kinds()[0];
    const Kind unorderedMulti = kinds()[4];
    const Kind unorderedBinary = kinds()[5];
    // In the outgroup case the second character gets no statement, hence its -1 end and its
    // outgroup count 0, while the first ends at column 5 with outgroup count 6.
    const std::vector<Case> cases = {
        {"one pair, two third taxa, with -og",
         {binary, {{1}, {1}, {0}, {0}}, 1, true, -1},
         {"11", "11", "0?", "?0", "00"},
         {1},
         {}},
        {"missing entry",
         {binary, {{1, 0}, {1, 1}, {0, 1}, {0, 0}, {-1, 1}}, 2, false, -1},
         {"110?0?0?", "111111??", "0?11??11", "?0?0?0?0", "????1111"},
         {1, 7},
         {}},
        {"multistate pairs in state 0",
         {unorderedMulti, {{0}, {0}, {1}, {1}, {2}}, 1, false, -1},
         {"0000??", "000?0?", "1??111", "?1?111", "??2??2"},
         {5},
         {}},
        {"same, binary output",
         {unorderedBinary, {{0}, {0}, {1}, {1}, {2}}, 1, false, -1},
         {"1110??", "111?0?", "0??111", "?0?111", "??0??0"},
         {5},
         {}},
        {"outgroup line",
         {binary, {{1, 1}, {1, 0}, {0, 1}, {1, 1}, {0, 1}}, 2, false, 4},
         {"1111??", "11??11", "0?0?0?", "??1111", "?0?0?0"},
         {5, -1},
         {6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const oracle::StatementMatrix m = oracle::buildStatements(oracleInput(c.scenario));
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.lastStatementColumn, c.lastStatementColumn);
        EXPECT_EQ(m.outgroupStatementCount, c.outgroupStatementCount);
    }
}

// Ordered input: recoding, then the second run on the binary matrix with
// lastStatementColumn indexed by ordered character, then the reduction within each
// ordered character.
TEST(StatementDifferential, OrderedRecodingSecondRunAndReductionMatchTheModel) {
    std::mt19937 random(5150);
    // Ordered multistate input with states 0 to 5 and -1 as missing, written as binary.
    const Kind ordered{InputType::OrderedMultistate, OutputType::Binary, {0, 1, 2, 3, 4, 5}, {-1}};
    const Kind binary = kinds()[0];
    int trialsWithRemovals = 0;
    for (int trial = 0; trial < 2500; ++trial) {
        Scenario first = randomScenario(random, ordered);
        first.outRow = trial % 2 == 1;
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(first));
        // The model's recoding; the number of its columns is the width of the binary matrix used
        // in the second run.
        const oracle::Recoding recoding = oracle::recodeOrdered(first.rows, first.characterCount);
        const int binaryColumns = static_cast<int>(recoding.sourceCharacterOfColumn.size());

        auto c1 = conversionFor(first);
        const std::vector<std::int8_t> highest = highestStates(c1->matrix);
        // ASSERT ends the test on a different count, since the comparisons below assume equal
        // widths.
        ASSERT_EQ(countRecodedColumns(highest), binaryColumns);
        const RecodedMatrix recoded = recodeOrderedMultistate(c1->matrix);
        EXPECT_EQ(recoded.sourceCharacterOfColumn, recoding.sourceCharacterOfColumn);
        EXPECT_EQ(recoded.matrix.rows, recoding.binaryRows);
        EXPECT_EQ(recoded.matrix.outgroupIndex, first.outgroupIndex);
        BinaryMatrixRows recodedRows(recoded.matrix);
        EXPECT_EQ(recodedRows.rowCount(), c1->matrix.taxonCount());
        EXPECT_EQ(allRows(recodedRows), recoding.symbols);

        Scenario second;
        second.kind = binary;
        second.rows = recoding.binaryRows;
        second.characterCount = binaryColumns;
        second.outRow = first.outRow;
        second.outgroupIndex = first.outgroupIndex;
        // lastStatementColumn is indexed by ordered character while the binary run has its own
        // character count, so the model gets room for the larger of the two.
        const std::size_t ends = static_cast<std::size_t>(std::max(first.characterCount, binaryColumns));
        // The second conversion gets the ordered character of each binary column and the ordered
        // character count.
        auto c2 = conversionFor(second, &recoded.sourceCharacterOfColumn, static_cast<std::size_t>(first.characterCount));
        const oracle::StatementMatrix full =
            expectSameStatements(*c2, oracleInput(second, &recoding.sourceCharacterOfColumn, ends));
        expectSameReduction(*c2, full);
        // Counts the trials in which the model removes at least one column.
        if (!oracle::reduceUnique(full.rows, full.lastStatementColumn).removals.empty()) ++trialsWithRemovals;
        if (::testing::Test::HasFailure()) break;
    }
    // Over 200 such trials out of 2500 make sure the compaction and removal lines were compared,
    // not only the keep-all path.
    EXPECT_GT(trialsWithRemovals, 200) << "the random matrices must exercise the removals";
}

}  // namespace
}  // namespace kelvoran
