// The heuristic search against the exact one on structured matrices, and
// what it promises of its trees, seeds, threads and cancelling.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "search/newick.h"
#include "search/search.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

std::vector<std::string> newicks(const std::vector<Tree>& trees) {
    std::vector<std::string> texts;
    std::vector<std::string> names;
    for (int t = 0; t < 60; ++t) names.push_back(std::string(1, 't').append(std::to_string(t)));
    for (const auto& tree : trees) texts.push_back(toNewick(tree, names));
    return texts;
}

TEST(HeuristicSearch, FindsTheExactBestScoreOnStructuredMatrices) {
    std::mt19937_64 random(77);
    const int cases = 100;
    int misses = 0;
    for (int index = 0; index < cases; ++index) {
        const int taxa = 10 + index % 5;
        // Enough noise (changes on many branches, unknown entries) that the
        // best tree is not simply the tree the characters evolved on.
        const CharacterModel model{taxa, 10 + drawBelow(random, 30), 2 + drawBelow(random, 2), 0.35, 0.1};
        const auto statements = evolvedStatements(model, random);
        const auto exact = searchOrFail(taxa, statements, settingsFor(SearchMethod::Exact));
        const auto heuristic = searchOrFail(taxa, statements, settingsFor(SearchMethod::Heuristic));
        const double tolerance = 1e-9 * exact.total;
        EXPECT_FALSE(heuristic.exact);
        EXPECT_LE(heuristic.score, exact.score + tolerance) << "case " << index;
        if (heuristic.score < exact.score - tolerance) ++misses;
    }
    RecordProperty("MissesPerHundred", misses * 100 / cases);
    EXPECT_LE(misses, cases / 25);  // at most 4%
}

TEST(HeuristicSearch, KeepsDistinctBestTreesAndTheirConsensus) {
    std::mt19937_64 random(3);
    for (int index = 0; index < 12; ++index) {
        // Few characters give many equally good trees.
        const int taxa = 8 + index;
        const CharacterModel model{taxa, 2 + index % 4, 2, 0.3, 0.0};
        const auto statements = evolvedStatements(model, random);
        auto settings = settingsFor(SearchMethod::Heuristic);
        settings.maxTrees = 5;
        const auto result = searchOrFail(taxa, statements, settings);
        ASSERT_FALSE(result.trees.empty());
        EXPECT_LE(result.trees.size(), 5u);
        EXPECT_EQ(result.treesFound >= result.trees.size(), true);
        std::set<std::vector<std::uint32_t>> distinct;
        std::vector<std::uint32_t> common = clusterMasks(result.trees[0]);
        for (const auto& tree : result.trees) {
            EXPECT_TRUE(tree.isBinary());
            EXPECT_NEAR(scoreTree(tree, statements), result.score, 1e-9 * result.total);
            const auto masks = clusterMasks(tree);
            EXPECT_TRUE(distinct.insert(masks).second);
            std::vector<std::uint32_t> kept;
            std::set_intersection(common.begin(), common.end(), masks.begin(), masks.end(), std::back_inserter(kept));
            common = kept;
        }
        // The consensus is of every best tree found, the kept ones among them.
        const auto consensus = clusterMasks(result.consensus);
        EXPECT_TRUE(std::includes(common.begin(), common.end(), consensus.begin(), consensus.end()));
        if (result.treesFound == result.trees.size()) {
            EXPECT_EQ(consensus, common);
        }
    }
}

TEST(HeuristicSearch, TheSameSeedGivesTheSameTreesOnAnyNumberOfThreads) {
    std::mt19937_64 random(11);
    const CharacterModel model{30, 6, 3, 0.3, 0.1};
    const auto statements = evolvedStatements(model, random);
    auto settings = settingsFor(SearchMethod::Heuristic);
    settings.seed = 12345;
    settings.threads = 1;
    const auto first = searchOrFail(30, statements, settings);
    settings.threads = 2;
    const auto again = searchOrFail(30, statements, settings);
    settings.threads = 3;
    const auto third = searchOrFail(30, statements, settings);
    EXPECT_EQ(first.score, again.score);
    EXPECT_EQ(first.treesFound, again.treesFound);
    EXPECT_EQ(newicks(first.trees), newicks(again.trees));
    EXPECT_EQ(newicks(first.trees), newicks(third.trees));
    EXPECT_EQ(newicks({first.consensus}), newicks({again.consensus}));

    // Another seed starts from other addition orders; one replicate shows it.
    settings.replicates = 1;
    std::set<std::vector<std::string>> seen;
    for (std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
        settings.seed = seed;
        seen.insert(newicks(searchOrFail(30, statements, settings).trees));
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(HeuristicSearch, HandlesTheSmallestCases) {
    // Fewer than three taxa: the one tree; three: the best of three.
    for (int taxa : {0, 1, 2}) {
        const auto result = searchOrFail(taxa, {}, settingsFor(SearchMethod::Heuristic));
        ASSERT_EQ(result.trees.size(), 1u);
        EXPECT_EQ(result.trees[0].taxonCount(), taxa);
        EXPECT_EQ(result.treesFound, 1u);
    }
    const auto three = searchOrFail(3, {{2, 1, 0, 2}, {0, 1, 2, 1}}, settingsFor(SearchMethod::Heuristic));
    EXPECT_EQ(three.score, 2);
    EXPECT_EQ(toNewick(three.trees[0], {"a", "b", "c"}), "(a,(b,c));");
    // No statements: every tree is as good; some are kept.
    const auto none = searchOrFail(9, {}, settingsFor(SearchMethod::Heuristic));
    EXPECT_EQ(none.score, 0);
    EXPECT_GE(none.treesFound, 1u);
}

}  // namespace
}  // namespace kelvoran
