// "-pool" against the literal model: the statement matrix built by the triple
// loop, repeated columns removed by comparing whole columns, weights summed
// column by column. Then a weighted parsimony score, which a correct pooling
// must leave unchanged on every tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <unordered_map>

#include "core/kinds.h"
#include "core/column_map.h"
#include "core/column_selection.h"
#include "statements/fractional_weights.h"
#include "statements/ordered_recoding.h"
#include "statements/pooled_rows.h"
#include "statements/pooling.h"
#include "statements/statement_plan.h"
#include "statements/statement_rows.h"
#include "statements/statement_stream.h"
#include "statements/statement_walk.h"
#include "statements/unique_reduction.h"
#include "support/literal_oracle.h"
#include "support/statement_scenarios.h"

namespace kelvoran {
namespace {

using namespace scenarios;
using oracle::StateRows;

const Kind kOrdered{InputType::OrderedMultistate, OutputType::Binary, {0, 1, 2, 3, 4}, {-1}};

// Random matrices in which statements repeat across characters: besides
// characters drawn afresh, some copy an earlier character, as it is or with
// its states renamed (the same taxa then pair, but a multistate output tells
// the copies apart).
Scenario randomScenario(std::mt19937& random, const Kind& kind, int maxTaxa = 12) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Scenario s;
    s.kind = kind;
    const int taxa = below(maxTaxa + 1);
    s.characterCount = below(9);
    const int missingPercent = below(3) * 10;
    for (int t = 0; t < taxa; ++t) s.rows.emplace_back(static_cast<std::size_t>(s.characterCount));
    auto at = [&](int t, int p) -> std::int8_t& {
        return s.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(p)];
    };
    for (int p = 0; p < s.characterCount; ++p) {
        if (p > 0 && below(3) == 0) {
            const int from = below(p);
            std::vector<std::int8_t> renamed = kind.states;
            if (below(2) == 0) std::shuffle(renamed.begin(), renamed.end(), random);
            for (int t = 0; t < taxa; ++t) {
                const std::int8_t v = at(t, from);
                const auto index = std::find(kind.states.begin(), kind.states.end(), v) - kind.states.begin();
                at(t, p) = v < 0 ? v : renamed[static_cast<std::size_t>(index)];
            }
            continue;
        }
        const int stateCount = 1 + below(static_cast<int>(kind.states.size()));
        for (int t = 0; t < taxa; ++t) {
            std::int8_t value = kind.states[static_cast<std::size_t>(below(stateCount))];
            if (below(100) < missingPercent)
                value = kind.missing[static_cast<std::size_t>(below(static_cast<int>(kind.missing.size())))];
            at(t, p) = value;
        }
    }
    s.outRow = below(2) == 0;
    if (taxa > 0 && below(3) == 0) s.outgroupIndex = below(taxa);
    return s;
}

// Matrices of more taxa than a table of every (pair, third taxon) would hold
// in the cache, so the pooling looks statements up by their keys. To keep the
// statements few, a character either knows only a handful of taxa or gives
// nearly every taxon a background state that opens no pair with a third taxon:
// 0 for binary input, or the outgroup's state. Those characters, with no
// missing entry, get fractional weights of their own.
Scenario randomWideScenario(std::mt19937& random, const Kind& kind, bool backgrounds = true) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Scenario s;
    s.kind = kind;
    const int taxa = 204 + below(12);
    s.characterCount = 2 + below(4);
    s.rows.assign(static_cast<std::size_t>(taxa), std::vector<std::int8_t>(static_cast<std::size_t>(s.characterCount)));
    s.outgroupIndex = below(2) == 0 ? below(taxa) : -1;
    s.outRow = below(2) == 0;
    const bool binaryInput = kind.input == InputType::Binary;
    const bool backgroundOpensNoPair = backgrounds && (binaryInput || s.outgroupIndex >= 0);
    for (int p = 0; p < s.characterCount; ++p) {
        std::vector<std::int8_t> column(static_cast<std::size_t>(taxa), -1);
        if (p > 0 && below(2) == 0) {
            // A copy of an earlier character, its states renamed or not; the
            // state 0 of binary input keeps its name, so it still opens no pair.
            const int from = below(p);
            std::vector<std::int8_t> renamed = kind.states;
            if (below(2) == 0) std::shuffle(renamed.begin() + (binaryInput ? 1 : 0), renamed.end(), random);
            for (int t = 0; t < taxa; ++t) {
                const std::int8_t v = s.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(from)];
                const auto index = std::find(kind.states.begin(), kind.states.end(), v) - kind.states.begin();
                column[static_cast<std::size_t>(t)] = v < 0 ? v : renamed[static_cast<std::size_t>(index)];
            }
        } else {
            const bool background = backgroundOpensNoPair && below(2) == 0;
            if (background) column.assign(static_cast<std::size_t>(taxa), kind.states[0]);
            const int known = 4 + below(6);
            const int stateCount = 2 + below(static_cast<int>(kind.states.size()) - 1);
            for (int k = 0; k < known; ++k) {
                column[static_cast<std::size_t>(below(taxa))] = kind.states[static_cast<std::size_t>(below(stateCount))];
            }
            if (s.outgroupIndex >= 0) {
                std::int8_t& outgroup = column[static_cast<std::size_t>(s.outgroupIndex)];
                if (background && !binaryInput) {
                    outgroup = kind.states[0];
                } else if (below(2) == 0) {
                    outgroup = kind.states[static_cast<std::size_t>(below(stateCount))];
                }
            }
        }
        for (int t = 0; t < taxa; ++t) {
            s.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(p)] = column[static_cast<std::size_t>(t)];
        }
    }
    return s;
}

// The statements of a scenario laid out.
std::unique_ptr<Conversion> laidOut(const Scenario& s, const std::vector<std::int32_t>* sourceCharacterOfColumn = nullptr,
                                    std::size_t ownerCount = 0) {
    auto c = conversionFor(s, sourceCharacterOfColumn, ownerCount);
    c->columns = layOutStatements(c->input(), stateHistogramsOf(c->input()));
    return c;
}

std::string columnOf(const std::vector<std::string>& rows, std::int64_t j) {
    std::string column;
    for (const std::string& row : rows) column += row[static_cast<std::size_t>(j)];
    return column;
}

// The columns a run writes before pooling, as the model has them: every
// column, or with "-mus" those the literal reduction keeps.
struct Unpooled {
    std::vector<std::string> rows;
    std::vector<std::int64_t> fullColumn;  // per column here, its column in the full statement matrix
    std::vector<double> weights;
};

Unpooled unpooledColumns(const oracle::StatementMatrix& full, bool mus, const std::vector<float>* characterWeights) {
    Unpooled u;
    std::vector<bool> removed(static_cast<std::size_t>(full.columnCount), false);
    if (mus) {
        const oracle::Reduction reduction = oracle::reduceUnique(full.rows, full.lastStatementColumn);
        for (const oracle::Removal& r : reduction.removals) removed[static_cast<std::size_t>(r.column)] = true;
        u.rows = reduction.rows;
    } else {
        u.rows = full.rows;
    }
    for (std::int64_t j = 0; j < full.columnCount; ++j) {
        if (removed[static_cast<std::size_t>(j)]) continue;
        u.fullColumn.push_back(j);
        // The weight the NEXUS weights block gives the column: its source character's.
        const std::int64_t character = full.columnCharacter[static_cast<std::size_t>(j)];
        u.weights.push_back(characterWeights != nullptr
                                ? static_cast<double>((*characterWeights)[static_cast<std::size_t>(character)])
                                : 1.0);
    }
    return u;
}

// Literal pooling: a column equal, over every row, to an earlier one adds its
// weight to that one's and is dropped.
struct LiteralPool {
    std::vector<std::string> rows;
    std::vector<std::int64_t> fullColumn;  // the first column of each group, in the full matrix
    std::vector<double> weights;
};

LiteralPool poolLiterally(const Unpooled& u) {
    LiteralPool pool;
    pool.rows.assign(u.rows.size(), std::string());
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t j = 0; j < u.fullColumn.size(); ++j) {
        const auto [found, added] = groupOf.try_emplace(columnOf(u.rows, static_cast<std::int64_t>(j)), pool.weights.size());
        if (!added) {
            pool.weights[found->second] += u.weights[j];
            continue;
        }
        pool.fullColumn.push_back(u.fullColumn[j]);
        pool.weights.push_back(u.weights[j]);
        for (std::size_t r = 0; r < u.rows.size(); ++r) pool.rows[r] += u.rows[r][j];
    }
    return pool;
}

// What the program wrote for one pooled run.
struct ProgramPool {
    std::vector<std::string> rows;
    std::vector<double> weights;
};

ProgramPool expectPoolingAsTheModel(Conversion& c, const oracle::StatementMatrix& full, const LiteralPool& expected,
                                    const Unpooled& unpooled, const UniqueReduction& reduction,
                                    const std::vector<float>* characterWeights, PoolingMethod method);

// Pools with the program and checks everything against the model. Returns
// the program's pooled matrix, and counts runs in which columns merged.
ProgramPool expectPooledAsTheModel(Conversion& c, const oracle::StatementMatrix& full, bool mus,
                                   const std::vector<float>* characterWeights, int* mergingRuns = nullptr) {
    const Unpooled unpooled = unpooledColumns(full, mus, characterWeights);
    const LiteralPool expected = poolLiterally(unpooled);
    if (mergingRuns != nullptr && expected.weights.size() < unpooled.weights.size()) ++*mergingRuns;

    UniqueReduction reduction;
    if (mus) {
        std::ostringstream removals;
        reduction = reduceUniqueStatements(c.input(), c.columns, removals);
        EXPECT_EQ(reduction.keptCount, static_cast<std::int64_t>(unpooled.fullColumn.size()));
    }
    // Both ways of pooling, and the rows written from the pooled statements.
    ProgramPool program;
    for (PoolingMethod method : {PoolingMethod::ColumnByColumn, PoolingMethod::PairByPair}) {
        SCOPED_TRACE(method == PoolingMethod::PairByPair ? "pair by pair" : "column by column");
        program = expectPoolingAsTheModel(c, full, expected, unpooled, reduction, characterWeights, method);
    }
    return program;
}

ProgramPool expectPoolingAsTheModel(Conversion& c, const oracle::StatementMatrix& full, const LiteralPool& expected,
                                    const Unpooled& unpooled, const UniqueReduction& reduction,
                                    const std::vector<float>* characterWeights, PoolingMethod method) {
    const PooledColumns pooled =
        poolStatements(c.input(), c.columns, reduction, c.binaryOutput, characterWeights, method);
    EXPECT_EQ(pooled.count, static_cast<std::int64_t>(expected.weights.size()));
    EXPECT_EQ(pooled.kept.columnCount(), full.columnCount);

    std::vector<std::int64_t> kept;
    for (std::int64_t j = 0; j < pooled.kept.columnCount(); ++j) {
        if (pooled.kept.selected(j)) kept.push_back(j);
    }
    EXPECT_EQ(kept, expected.fullColumn) << "the first column of each group keeps its place";
    // Summed in the same order, so the sums are equal to the last bit.
    EXPECT_EQ(pooled.weights, expected.weights);
    if (characterWeights == nullptr) {
        EXPECT_EQ(std::accumulate(pooled.weights.begin(), pooled.weights.end(), 0.0),
                  static_cast<double>(unpooled.fullColumn.size()))
            << "every written column is counted once";
    }

    StatementRows fullRows = c.rows();
    SelectedRows rows(fullRows, pooled.kept, pooled.count);
    ProgramPool program{allRows(rows), pooled.weights};
    EXPECT_EQ(program.rows, expected.rows);
    EXPECT_EQ(rowsInOneBuffer(rows), expected.rows);
    SelectedRows byteWise(fullRows, pooled.kept, pooled.count, Compaction::ByteWise);
    EXPECT_EQ(allRows(byteWise), expected.rows) << "compacted one cell at a time";
    PooledRows written(pooled.statements, c.matrix.taxonCount(), c.outgroupRow, c.binaryOutput);
    EXPECT_EQ(allRows(written), expected.rows) << "rows written from the pooled statements";
    EXPECT_EQ(rowsInOneBuffer(written), expected.rows);

    // The CSV header and the weights read a pooled column's character here.
    const ColumnMap map = ColumnMap::fromLastStatementColumns(c.columns.lastStatementColumn, &pooled.kept);
    EXPECT_EQ(map.columnCount, pooled.count);
    ColumnCursor cursor(map);
    for (std::size_t k = 0; k < expected.fullColumn.size(); ++k) {
        EXPECT_EQ(cursor.sourceCharacterOf(static_cast<std::int64_t>(k)),
                  full.columnCharacter[static_cast<std::size_t>(expected.fullColumn[k])])
            << "pooled column " << k;
    }
    return program;
}

std::optional<std::vector<float>> fractionalWeights(const Conversion& c) {
    std::ostringstream notice;
    return computeFractionalWeights(c.matrix, c.binaryInput, c.columns.outgroupStatementCount, notice);
}

TEST(PoolingModel, DirectRunsOfEveryKindPoolAsTheLiteralModel) {
    std::mt19937 random(4242);
    int mergingRuns = 0;
    int weightedMergingRuns = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const Kind& kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        const Scenario s = randomScenario(random, kind);
        const bool weighted = trial / static_cast<int>(kinds().size()) % 2 == 0;
        const bool mus = trial % 7 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial) + " -fw " + std::to_string(weighted) + " -mus " +
                     std::to_string(mus) + "\n" + describe(s));
        auto c = laidOut(s);
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(s));
        ASSERT_EQ(c->columns.lastStatementColumn, full.lastStatementColumn);
        std::optional<std::vector<float>> weights;
        if (weighted) weights = fractionalWeights(*c);
        const int before = mergingRuns;
        expectPooledAsTheModel(*c, full, mus, weights ? &*weights : nullptr, &mergingRuns);
        if (weights && mergingRuns > before) ++weightedMergingRuns;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(mergingRuns, 1000) << "the random matrices must repeat statements across characters";
    EXPECT_GT(weightedMergingRuns, 300);
}

TEST(PoolingModel, WideMatricesPoolAsTheLiteralModel) {
    std::mt19937 random(271828);
    int mergingRuns = 0;
    int weightedRuns = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const Kind& kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        const Scenario s = randomWideScenario(random, kind);
        const bool weighted = trial / static_cast<int>(kinds().size()) % 2 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(s));
        auto c = laidOut(s);
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(s));
        ASSERT_EQ(c->columns.lastStatementColumn, full.lastStatementColumn);
        std::optional<std::vector<float>> weights;
        if (weighted) weights = fractionalWeights(*c);
        if (weights) ++weightedRuns;
        expectPooledAsTheModel(*c, full, false, weights ? &*weights : nullptr, &mergingRuns);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(mergingRuns, 15);
    EXPECT_GT(weightedRuns, 5) << "characters without a missing entry must take part";
}

// Ordered input of many taxa: the recoded columns of one ordered character
// repeat statements, and the hashed lookup must merge them as the table does.
TEST(PoolingModel, WideOrderedSecondRunPoolsAsTheLiteralModel) {
    std::mt19937 random(161803);
    int mergingAfterReduction = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const Scenario first = randomWideScenario(random, kOrdered, false);
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(first));
        const oracle::Recoding recoding = oracle::recodeOrdered(first.rows, first.characterCount);
        Scenario second;
        second.kind = kinds()[0];
        second.rows = recoding.binaryRows;
        second.characterCount = static_cast<int>(recoding.sourceCharacterOfColumn.size());
        second.outRow = first.outRow;
        second.outgroupIndex = first.outgroupIndex;
        auto c = laidOut(second, &recoding.sourceCharacterOfColumn, static_cast<std::size_t>(first.characterCount));
        const std::size_t ends = static_cast<std::size_t>(std::max(first.characterCount, second.characterCount));
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(second, &recoding.sourceCharacterOfColumn, ends));
        ASSERT_EQ(c->columns.lastStatementColumn, full.lastStatementColumn);
        expectPooledAsTheModel(*c, full, false, nullptr);
        expectPooledAsTheModel(*c, full, true, nullptr, &mergingAfterReduction);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(mergingAfterReduction, 5);
}

// Copies of one character under other state names: the same taxa form the
// same statements, which are one column in binary output and as many columns
// as there are state names in multistate output.
TEST(PoolingModel, StatesSeparateColumnsOnlyInMultistateOutput) {
    const std::vector<std::int8_t> a = {0, 0, 1, 1, 2};
    const std::vector<std::int8_t> b = {3, 3, 1, 1, 4};  // same partition, other names for two states
    Scenario s;
    s.characterCount = 3;
    for (std::size_t t = 0; t < a.size(); ++t) s.rows.push_back({a[t], b[t], a[t]});
    for (OutputType output : {OutputType::Binary, OutputType::Multistate}) {
        SCOPED_TRACE(static_cast<int>(output));
        s.kind = {InputType::UnorderedMultistate, output, {0, 1, 2, 3, 4}, {-1}};
        auto c = laidOut(s);
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(s));
        ASSERT_EQ(full.columnCount % 3, 0);
        const std::int64_t perCharacter = full.columnCount / 3;
        const ProgramPool pooled = expectPooledAsTheModel(*c, full, false, nullptr);
        if (output == OutputType::Binary) {
            EXPECT_EQ(pooled.weights, std::vector<double>(static_cast<std::size_t>(perCharacter), 3.0));
        } else {
            // Character 3 repeats character 1. Every statement of character 2
            // differs from its counterpart in character 1 in a state: the
            // pair in 3 where character 1 has 0, or the third taxon in 3 or 4
            // where character 1 has 0 or 2.
            std::vector<double> expected(static_cast<std::size_t>(perCharacter), 2.0);
            expected.resize(static_cast<std::size_t>(2 * perCharacter), 1.0);
            EXPECT_EQ(pooled.weights, expected);
        }
    }
}

// Ordered input, second run: statements repeat within an ordered character
// (removed by "-mus") and across ordered characters (pooled).
TEST(PoolingModel, OrderedSecondRunPoolsWithAndWithoutReduction) {
    std::mt19937 random(9001);
    const Kind binary = kinds()[0];
    int mergingRuns = 0;
    int mergingAfterReduction = 0;
    for (int trial = 0; trial < 1200; ++trial) {
        Scenario first = randomScenario(random, kOrdered, 9);
        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + describe(first));
        const oracle::Recoding recoding = oracle::recodeOrdered(first.rows, first.characterCount);
        Matrix ordered;
        ordered.rows = first.rows;
        ordered.names.assign(first.rows.size(), "t");
        ordered.characterCount = first.characterCount;
        ordered.outgroupIndex = first.outgroupIndex;
        const RecodedMatrix recoded = recodeOrderedMultistate(ordered);
        ASSERT_EQ(recoded.sourceCharacterOfColumn, recoding.sourceCharacterOfColumn);

        Scenario second;
        second.kind = binary;
        second.rows = recoding.binaryRows;
        second.characterCount = static_cast<int>(recoding.sourceCharacterOfColumn.size());
        second.outRow = first.outRow;
        second.outgroupIndex = first.outgroupIndex;
        auto c = laidOut(second, &recoded.sourceCharacterOfColumn, static_cast<std::size_t>(first.characterCount));
        const std::size_t ends = static_cast<std::size_t>(std::max(first.characterCount, second.characterCount));
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(second, &recoding.sourceCharacterOfColumn, ends));
        ASSERT_EQ(c->columns.lastStatementColumn, full.lastStatementColumn);
        expectPooledAsTheModel(*c, full, false, nullptr, &mergingRuns);
        expectPooledAsTheModel(*c, full, true, nullptr, &mergingAfterReduction);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(mergingRuns, 300);
    EXPECT_GT(mergingAfterReduction, 150) << "pooling must still find repeats the reduction left";
}

// Unordered Fitch parsimony on a rooted binary tree, "?" standing for every
// state; a column's cost is multiplied by its weight.
struct Tree {
    int leaves = 0;
    std::vector<std::pair<int, int>> children;  // node leaves + k joins these two nodes
};

Tree randomTree(std::mt19937& random, int leaves) {
    Tree tree;
    tree.leaves = leaves;
    std::vector<int> open(static_cast<std::size_t>(leaves));
    std::iota(open.begin(), open.end(), 0);
    while (open.size() > 1) {
        const std::size_t a = random() % open.size();
        const int left = open[a];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(a));
        const std::size_t b = random() % open.size();
        const int right = open[b];
        open[b] = leaves + static_cast<int>(tree.children.size());
        tree.children.push_back({left, right});
    }
    return tree;
}

std::uint64_t stateSet(char symbol) {
    if (symbol == '?') return ~0ull;
    const int bit = symbol - '0';
    EXPECT_TRUE(bit >= 0 && bit < 64) << symbol;
    return 1ull << (bit & 63);
}

double weightedFitch(const Tree& tree, const std::vector<std::string>& rows, const std::vector<double>& weights) {
    double score = 0.0;
    std::vector<std::uint64_t> sets(static_cast<std::size_t>(tree.leaves) + tree.children.size());
    for (std::size_t j = 0; j < weights.size(); ++j) {
        for (int leaf = 0; leaf < tree.leaves; ++leaf) sets[static_cast<std::size_t>(leaf)] = stateSet(rows[static_cast<std::size_t>(leaf)][j]);
        int changes = 0;
        for (std::size_t k = 0; k < tree.children.size(); ++k) {
            const std::uint64_t left = sets[static_cast<std::size_t>(tree.children[k].first)];
            const std::uint64_t right = sets[static_cast<std::size_t>(tree.children[k].second)];
            const std::uint64_t both = left & right;
            sets[static_cast<std::size_t>(tree.leaves) + k] = both != 0 ? both : left | right;
            if (both == 0) ++changes;
        }
        score += weights[j] * changes;
    }
    return score;
}

TEST(PoolingParsimony, PooledMatrixScoresAsTheUnpooledOnEveryTree) {
    std::mt19937 random(31337);
    int scoredTrees = 0;
    for (int trial = 0; trial < 900; ++trial) {
        const bool ordered = trial % 3 == 2;
        const bool weighted = !ordered && trial % 2 == 0;
        const bool mus = ordered && trial % 2 == 0;
        Scenario s = randomScenario(random, ordered ? kOrdered : kinds()[static_cast<std::size_t>(trial) % kinds().size()]);
        SCOPED_TRACE("trial " + std::to_string(trial) + " -fw " + std::to_string(weighted) + " -mus " +
                     std::to_string(mus) + "\n" + describe(s));
        std::vector<std::int32_t> sourceCharacterOfColumn;
        std::size_t ends = 0;
        std::size_t ownerCount = 0;
        if (ordered) {
            const oracle::Recoding recoding = oracle::recodeOrdered(s.rows, s.characterCount);
            sourceCharacterOfColumn = recoding.sourceCharacterOfColumn;
            ownerCount = static_cast<std::size_t>(s.characterCount);
            s.kind = kinds()[0];
            s.rows = recoding.binaryRows;
            s.characterCount = static_cast<int>(sourceCharacterOfColumn.size());
            ends = std::max(ownerCount, sourceCharacterOfColumn.size());
        }
        const std::vector<std::int32_t>* source = ordered ? &sourceCharacterOfColumn : nullptr;
        auto c = laidOut(s, source, ownerCount);
        const oracle::StatementMatrix full = oracle::buildStatements(oracleInput(s, source, ends));
        std::optional<std::vector<float>> weights;
        if (weighted) weights = fractionalWeights(*c);
        const std::vector<float>* characterWeights = weights ? &*weights : nullptr;
        const ProgramPool pooled = expectPooledAsTheModel(*c, full, mus, characterWeights);
        const Unpooled unpooled = unpooledColumns(full, mus, characterWeights);
        const int leaves = static_cast<int>(unpooled.rows.size());
        for (int k = 0; k < 3 && leaves > 1; ++k) {
            const Tree tree = randomTree(random, leaves);
            const double expected = weightedFitch(tree, unpooled.rows, unpooled.weights);
            const double actual = weightedFitch(tree, pooled.rows, pooled.weights);
            EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << "tree " << k;
            ++scoredTrees;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(scoredTrees, 1500);
}

// The stream's statements are the columns its rows hold: each written column
// reads the pair symbol at its pair, the third symbol at its third taxon and
// "?" at every other taxon; its source character and weight are the column
// map's. Pooling keeps the statements' total weight, and without pooling the
// written columns are the statements one by one.
TEST(StatementStream, WrittenColumnsAreTheRowsColumnsWithTheMapsWeights) {
    std::mt19937 random(8128);
    int pooledRuns = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const Kind& kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        const Scenario s = randomScenario(random, kind);
        const bool pool = trial % 3 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial) + " -pool " + std::to_string(pool) + "\n" + describe(s));
        auto c = laidOut(s);
        std::optional<std::vector<float>> weights;
        if (trial % 2 == 0) weights = fractionalWeights(*c);
        std::optional<PooledColumns> pooled;
        if (pool) pooled = poolStatements(c->input(), c->columns, {}, c->binaryOutput, weights ? &*weights : nullptr);
        const StatementInput input = c->input();
        StatementStream stream(input, c->columns, {}, std::move(pooled), weights);
        EXPECT_EQ(stream.written(), pool ? WrittenColumns::Pooled : WrittenColumns::All);
        const std::unique_ptr<RowSource> rowSource = stream.takeRows(c->binaryOutput, false);
        const std::vector<std::string> rows = allRows(*rowSource);
        ColumnCursor cursor(stream.columnMap());
        std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, double>> written, statements;
        double writtenWeight = 0;
        std::int64_t k = 0;
        stream.forEach([&](const StreamedStatement& st) {
            const Statement& x = st.statement;
            ASSERT_LT(k, stream.columnCount());
            const std::string column = columnOf(rows, k);
            const char pairSymbol = c->binaryOutput ? '1' : kStateSymbols[static_cast<std::size_t>(x.pairState)];
            const char thirdSymbol = c->binaryOutput ? '0' : kStateSymbols[static_cast<std::size_t>(x.thirdState)];
            for (std::size_t t = 0; t < column.size(); ++t) {
                const char expected = static_cast<std::int32_t>(t) == x.pairA || static_cast<std::int32_t>(t) == x.pairB
                                          ? pairSymbol
                                          : static_cast<std::int32_t>(t) == x.third ? thirdSymbol : '?';
                ASSERT_EQ(column[t], expected) << "column " << k << " taxon " << t;
            }
            const std::int32_t source = cursor.sourceCharacterOf(k);
            EXPECT_EQ(st.sourceCharacter, source);
            EXPECT_EQ(st.weight, stream.columnMap().weightOf(k, source));
            written.emplace_back(x.pairA, x.pairB, x.third, st.sourceCharacter, st.weight);
            writtenWeight += st.weight;
            ++k;
        });
        EXPECT_EQ(k, stream.columnCount());
        double statementWeight = 0;
        stream.forEachStatement([&](const StreamedStatement& st) {
            statements.emplace_back(st.statement.pairA, st.statement.pairB, st.statement.third, st.sourceCharacter,
                                    st.weight);
            statementWeight += st.weight;
        });
        EXPECT_NEAR(writtenWeight, statementWeight, 1e-9 * (1 + statementWeight));
        if (!pool) {
            EXPECT_EQ(written, statements);
        }
        if (pool && written.size() < statements.size()) ++pooledRuns;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(pooledRuns, 50) << "the random matrices must pool some columns";
}

}  // namespace
}  // namespace kelvoran
