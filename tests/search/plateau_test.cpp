// Every tree of the best score on the plateau: the trees found, their limit
// and consensus do not depend on the number of replicates; a fault in the
// move gains ends the search instead of hanging it.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "search/character_scores.h"
#include "search/heuristic_search.h"
#include "search/newick.h"
#include "search/search.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// A 30-taxon tree, resolved but for one node whose six children are taxa
// 0..5; one statement for each of its clusters' pairs and outside taxa. The
// trees holding them all are exactly the 945 resolutions of that node.
struct PolytomyCase {
    static constexpr int kTaxa = 30;
    std::vector<WeightedStatement> statements;
    std::vector<std::vector<std::int32_t>> clusters;
};

PolytomyCase polytomyCase() {
    std::mt19937_64 random(945);
    // A random resolved tree on the polytomy (as one item, taxon 0 standing
    // for it) and taxa 6..29; then the item spread into taxa 0..5.
    const int items = PolytomyCase::kTaxa - 5;
    const std::vector<int> parents = randomJoinTree(items, random);
    auto taxonOf = [](int item) { return item == 0 ? 0 : item + 5; };
    PolytomyCase c;
    std::vector<std::vector<std::int32_t>> below(parents.size());
    for (int item = 0; item < items; ++item) {
        for (int v = parents[static_cast<std::size_t>(item)]; v != -1; v = parents[static_cast<std::size_t>(v)]) {
            auto& taxa = below[static_cast<std::size_t>(v)];
            if (item == 0)
                for (int t = 0; t < 6; ++t) taxa.push_back(t);
            else
                taxa.push_back(taxonOf(item));
        }
    }
    below.push_back({0, 1, 2, 3, 4, 5});
    for (auto& cluster : below) {
        if (cluster.size() < 2 || cluster.size() == static_cast<std::size_t>(PolytomyCase::kTaxa)) continue;
        std::sort(cluster.begin(), cluster.end());
        c.clusters.push_back(cluster);
        std::vector<bool> inside(PolytomyCase::kTaxa, false);
        for (auto t : cluster) inside[static_cast<std::size_t>(t)] = true;
        for (std::size_t i = 0; i < cluster.size(); ++i)
            for (std::size_t j = i + 1; j < cluster.size(); ++j)
                for (int k = 0; k < PolytomyCase::kTaxa; ++k)
                    if (!inside[static_cast<std::size_t>(k)]) c.statements.push_back({cluster[i], cluster[j], k, 1});
    }
    std::sort(c.clusters.begin(), c.clusters.end());
    return c;
}

TEST(Plateau, FindsEveryResolutionOfAPolytomyWithOneReplicateOrMany) {
    const PolytomyCase c = polytomyCase();
    const auto expectedConsensus = *Tree::fromClusters(PolytomyCase::kTaxa, c.clusters);
    auto settings = settingsFor(SearchMethod::Heuristic);
    settings.maxTrees = 1000;
    std::vector<std::string> firstTrees;
    for (int replicates : {1, 100}) {
        SCOPED_TRACE(replicates);
        settings.replicates = replicates;
        const SearchResult result = searchOrFail(PolytomyCase::kTaxa, c.statements, settings);
        EXPECT_EQ(result.score, result.total);
        EXPECT_EQ(result.treesFound, 945u);
        EXPECT_EQ(result.trees.size(), 945u);
        EXPECT_FALSE(result.treeLimitReached);
        // Ties are no improvement: a descent that moved on them would wander
        // among the 945 trees until its cap.
        EXPECT_FALSE(result.moveCapReached);
        EXPECT_EQ(result.replicatesAtBest, replicates);
        EXPECT_EQ(result.consensus.clusters(), expectedConsensus.clusters());
        std::set<std::vector<std::vector<std::int32_t>>> distinct;
        for (const Tree& tree : result.trees) {
            EXPECT_EQ(scoreTree(tree, c.statements), result.total);
            distinct.insert(tree.clusters());
        }
        EXPECT_EQ(distinct.size(), 945u);
    }
}

TEST(Plateau, KeepsAtMostMaxTreesAndSaysMoreExist) {
    const PolytomyCase c = polytomyCase();
    auto settings = settingsFor(SearchMethod::Heuristic);
    settings.maxTrees = 100;
    settings.replicates = 3;
    std::vector<std::string> written;
    for (int threads : {1, 2}) {
        settings.threads = threads;
        const SearchResult result = searchOrFail(PolytomyCase::kTaxa, c.statements, settings);
        EXPECT_EQ(result.treesFound, 100u);
        EXPECT_EQ(result.trees.size(), 100u);
        EXPECT_TRUE(result.treeLimitReached);
        EXPECT_EQ(result.score, result.total);
        for (const Tree& tree : result.trees) EXPECT_EQ(scoreTree(tree, c.statements), result.total);
        // The consensus is of the trees kept: at least the polytomy's resolution they share.
        const auto kept = result.consensus.clusters();
        for (const auto& cluster : c.clusters)
            EXPECT_TRUE(std::find(kept.begin(), kept.end(), cluster) != kept.end());
        std::vector<std::string> texts;
        for (const Tree& tree : result.trees) texts.push_back(toNewick(tree, {}));
        if (threads == 1) written = texts;
        else EXPECT_EQ(texts, written);
    }
}

TEST(Plateau, AWrongMoveGainEndsTheSearchWithSoundTrees) {
    // Every position but the present one claimed far better: no claim holds
    // when counted afresh, so no move is made, and the descent ends.
    std::mt19937_64 random(4);
    const CharacterModel model{25, 30, 2, 0.3, 0.1};
    const auto statements = evolvedStatements(model, random);
    TripleTable table(model.taxa);
    for (const auto& s : statements) table.add(s.pairA, s.pairB, s.third, s.weight);
    table.seal();
    auto settings = settingsFor(SearchMethod::Heuristic);
    settings.replicates = 3;
    settings.ratchet = 2;
    for (double error : {1e6, -1e6}) {
        SearchControl control(settings);
        const SearchResult result = heuristicSearch(table, settings, control, error);
        ASSERT_FALSE(result.trees.empty());
        for (const Tree& tree : result.trees) EXPECT_NEAR(scoreTree(tree, statements), result.score, 1e-9 * result.total);
    }
}

// Whole-number weights are summed exactly, so a tree one unit better is
// better however large the total: ((0,1),(2,3)) holds 2e9 + 1 and is the one
// best tree; the other two trees with the clade {0,1} hold 2e9, within
// 1e-9 of the total, and are neither optimal nor among the best trees found.
TEST(Ties, WholeWeightsTieOnlyWhenEqualHoweverLargeTheTotal) {
    const std::vector<WeightedStatement> statements{{0, 1, 2, 1e9}, {0, 1, 3, 1e9}, {2, 3, 0, 1}};
    CharacterScores perCharacter(4);
    perCharacter.add(1e9, std::vector<std::int8_t>{1, 1, 0, 0}, std::vector<std::int8_t>{1}, -1);
    perCharacter.add(1, std::vector<std::int8_t>{0, -1, 1, 1}, std::vector<std::int8_t>{1}, -1);
    const std::vector<std::vector<std::int32_t>> best{{0, 1}, {2, 3}};
    for (const SearchMethod method : {SearchMethod::Exact, SearchMethod::Heuristic}) {
        SearchSettings settings = settingsFor(method);
        settings.replicates = 5;
        std::vector<SearchResult> results{searchOrFail(4, statements, settings)};
        if (method == SearchMethod::Heuristic)
            results.push_back(std::get<SearchResult>(findBestTrees(perCharacter, settings)));
        for (const SearchResult& result : results) {
            EXPECT_EQ(result.score, 2e9 + 1);
            ASSERT_EQ(result.trees.size(), 1u);
            if (method == SearchMethod::Exact) {
                EXPECT_EQ(result.optimalTreeCount, TreeCount{1});
            }
            EXPECT_EQ(sortedClusters(result.trees[0]), best);
            EXPECT_EQ(sortedClusters(result.consensus), best);
        }
    }
}

}  // namespace
}  // namespace kelvoran
