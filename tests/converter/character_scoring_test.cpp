// The per-character form a run builds from its statement stream: its total
// and the score of random trees equal the statements the stream feeds the
// search, for every rule of pair states and thirds and with weights; and
// when a run uses it.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "converter/character_scoring.h"
#include "search/tree.h"
#include "core/column_selection.h"
#include "statements/statement_plan.h"
#include "statements/statement_stream.h"
#include "support/random_statements.h"

namespace kelvoran {
namespace {

struct Scenario {
    Matrix matrix;
    bool binaryInput = false;
    std::optional<std::vector<float>> weights;
};

Scenario randomScenario(std::mt19937_64& random, int trial) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    Scenario s;
    s.binaryInput = trial % 2 == 0;
    const int taxa = 4 + below(9), characters = 1 + below(5);
    const int states = s.binaryInput ? 2 : 2 + below(3);
    for (int t = 0; t < taxa; ++t) {
        s.matrix.names.push_back(std::to_string(t));
        std::vector<std::int8_t> row;
        for (int c = 0; c < characters; ++c)
            row.push_back(below(6) == 0 ? std::int8_t{-1} : static_cast<std::int8_t>(below(states)));
        s.matrix.rows.push_back(row);
    }
    s.matrix.characterCount = characters;
    if (trial % 3 == 0) s.matrix.outgroupIndex = below(taxa);
    if (trial % 4 == 1) {
        s.weights.emplace();
        for (int c = 0; c < characters; ++c) s.weights->push_back(1.0f / static_cast<float>(1 + below(5)));
    }
    return s;
}

TEST(CharacterScoring, HoldsTheStreamsStatementsOnRandomTrees) {
    std::mt19937_64 random(31);
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE(trial);
        Scenario s = randomScenario(random, trial);
        const StatementInput input{s.matrix, s.binaryInput};
        StatementStream stream(input, layOutStatements(input, stateHistogramsOf(input)), {}, std::nullopt, s.weights);
        std::vector<WeightedStatement> statements;
        double total = 0;
        stream.forEachStatement([&](const StreamedStatement& st) {
            statements.push_back({st.statement.pairA, st.statement.pairB, st.statement.third, st.weight});
            total += st.weight;
        });
        const CharacterScores scores = characterScoresOf(stream);
        EXPECT_NEAR(scores.total(), total, 1e-9 * total);

        const int taxa = s.matrix.taxonCount();
        CharacterScorer scorer(scores);
        WorkingTree tree(taxa);
        for (int round = 0; round < 3; ++round) {
            const auto parents = test_support::randomJoinTree(taxa, random);
            tree.assign(std::vector<std::int32_t>(parents.begin(), parents.end()));
            const auto whole = Tree::fromParents(taxa, tree.parents());
            double held = 0;
            for (const auto& st : statements)
                if (whole->holds(st.pairA, st.pairB, st.third)) held += st.weight;
            EXPECT_NEAR(scorer.score(tree), held, 1e-9 * total);
        }
    }
}

// Per character above the budget, or with few characters for the taxa; never
// when some statements are left out.
TEST(CharacterScoring, ChosenAboveTheBudgetOrForFewCharactersWithEveryStatement) {
    Matrix matrix;
    for (int t = 0; t < 6; ++t) {
        matrix.names.push_back(std::to_string(t));
        matrix.rows.push_back({static_cast<std::int8_t>(t % 2), static_cast<std::int8_t>(t % 2)});
    }
    matrix.characterCount = 2;
    const StatementInput input{matrix, true};
    const StatementColumns columns = layOutStatements(input, stateHistogramsOf(input));
    const StatementStream every(input, columns, {}, std::nullopt, std::nullopt);
    EXPECT_TRUE(scoresPerCharacter(every));

    // 25 characters of 6 taxa: more than 4 per taxon, and the triples fit.
    Matrix wide = matrix;
    for (auto& row : wide.rows) row.resize(25, row[0]);
    wide.characterCount = 25;
    const StatementInput wideInput{wide, true};
    const StatementColumns wideColumns = layOutStatements(wideInput, stateHistogramsOf(wideInput));
    const StatementStream wideEvery(wideInput, wideColumns, {}, std::nullopt, std::nullopt);
    EXPECT_FALSE(scoresPerCharacter(wideEvery));
    EXPECT_TRUE(scoresPerCharacter(wideEvery, 0));

    // "-mus" drops the second character's statements, which repeat the first's.
    UniqueReduction reduction;
    reduction.kept = ColumnSelection(columns.plan.columnCount);
    for (std::int64_t column = 0; column < columns.plan.columnCount / 2; ++column) reduction.kept.select(column);
    const StatementStream unique(input, columns, reduction, std::nullopt, std::nullopt);
    EXPECT_FALSE(scoresPerCharacter(unique, 0));
}

}  // namespace
}  // namespace kelvoran
