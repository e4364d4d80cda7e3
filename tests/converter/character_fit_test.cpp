// The fit of every character counted from the taxa of each state per clade
// equals the fit counted statement by statement, to the last bit, on binary
// and multifurcating trees, for every rule of pair states and thirds, with
// whole weights and with columns that share a source character; with
// fractional weights the count steps aside.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "converter/character_fit.h"
#include "statements/statement_plan.h"
#include "statements/statement_stream.h"
#include "support/random_statements.h"

namespace kelvoran {
namespace {

std::uint64_t below(std::mt19937_64& random, int n) { return random() % static_cast<std::uint64_t>(n); }

Matrix randomMatrix(std::mt19937_64& random, int taxa, int characters, int states) {
    Matrix matrix;
    for (int t = 0; t < taxa; ++t) {
        matrix.names.push_back(std::to_string(t));
        std::vector<std::int8_t> row;
        for (int c = 0; c < characters; ++c)
            row.push_back(below(random, 6) == 0 ? std::int8_t{-1} : static_cast<std::int8_t>(below(random, states)));
        matrix.rows.push_back(row);
    }
    matrix.characterCount = characters;
    return matrix;
}

Tree randomTree(std::mt19937_64& random, int taxa, bool binary) {
    Tree tree = Tree::fromParents(taxa, test_support::randomJoinTree(taxa, random)).value();
    if (binary) return tree;
    auto clusters = tree.clusters();
    std::erase_if(clusters, [&](const auto&) { return below(random, 2) == 0; });
    return Tree::fromClusters(taxa, clusters).value();
}

void expectSameRows(const std::vector<CharacterFit>& counted, const std::vector<CharacterFit>& walked) {
    ASSERT_EQ(counted.size(), walked.size());
    for (std::size_t r = 0; r < walked.size(); ++r) {
        EXPECT_EQ(counted[r].character, walked[r].character) << "row " << r;
        EXPECT_EQ(counted[r].statements, walked[r].statements) << "row " << r;
        EXPECT_EQ(counted[r].total, walked[r].total) << "row " << r;
        EXPECT_EQ(counted[r].held, walked[r].held) << "row " << r;
    }
}

TEST(CharacterFit, CountedPerCharacterEqualsTheStatementsOneByOne) {
    std::mt19937_64 random(2954);
    for (int trial = 0; trial < 160; ++trial) {
        SCOPED_TRACE(trial);
        const bool binaryInput = trial % 2 == 0;
        const int taxa = 3 + static_cast<int>(below(random, 14)), characters = 1 + static_cast<int>(below(random, 6));
        Matrix matrix = randomMatrix(random, taxa, characters, binaryInput ? 2 : 2 + static_cast<int>(below(random, 4)));
        if (trial % 3 == 0) matrix.outgroupIndex = static_cast<int>(below(random, taxa));
        std::optional<std::vector<float>> weights;
        if (trial % 4 == 1) {
            weights.emplace();
            for (int c = 0; c < characters; ++c) weights->push_back(static_cast<float>(below(random, 4)));
        }
        // Now and then two columns count as one source character, as an
        // ordered character's recoded columns do.
        std::vector<std::int32_t> sources;
        for (int c = 0; c < characters; ++c) sources.push_back(c > 0 && below(random, 3) == 0 ? sources.back() : c);
        StatementInput input{matrix, binaryInput};
        if (trial % 5 == 2) input.sourceCharacterOfColumn = &sources;
        const StatementStream stream(input, layOutStatements(input, stateHistogramsOf(input)), {}, std::nullopt, weights);
        for (int round = 0; round < 3; ++round) {
            const Tree tree = randomTree(random, taxa, round == 0);
            const auto walked = characterFitByStatements(stream, tree);
            const auto counted = characterFitByCounts(stream, tree);
            if (walked.empty()) continue;
            expectSameRows(counted, walked);
            expectSameRows(characterFitOf(stream, tree), walked);
        }
    }
}

TEST(CharacterFit, FractionalWeightsAreAddedStatementByStatement) {
    std::mt19937_64 random(3);
    const Matrix matrix = randomMatrix(random, 9, 4, 3);
    const StatementInput input{matrix, false};
    const std::vector<float> weights{1.0f / 3, 1.0f / 7, 2.0f, 0.1f};
    const StatementStream stream(input, layOutStatements(input, stateHistogramsOf(input)), {}, std::nullopt, weights);
    const Tree tree = randomTree(random, 9, true);
    EXPECT_TRUE(characterFitByCounts(stream, tree).empty());
    expectSameRows(characterFitOf(stream, tree), characterFitByStatements(stream, tree));
}

}  // namespace
}  // namespace kelvoran
