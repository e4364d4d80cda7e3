// Trees: holds() against the definition on random trees (also through a
// table of pair depths), and the shapes the constructors refuse.
#include <gtest/gtest.h>

#include <random>

#include "search/pair_depth_table.h"
#include "search/search.h"
#include "search/tree.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// Binary trees by random joining, and from them multifurcating ones by
// dropping clusters at random.
Tree randomTree(std::mt19937_64& random, int taxa, bool binary) {
    Tree tree = Tree::fromParents(taxa, randomJoinTree(taxa, random)).value();
    if (binary) return tree;
    auto clusters = tree.clusters();
    std::erase_if(clusters, [&](const auto&) { return drawBelow(random, 2) == 0; });
    return Tree::fromClusters(taxa, clusters).value();
}

bool holdsByDefinition(const Tree& tree, int i, int j, int k) {
    for (const auto& c : tree.clusters()) {
        auto in = [&](int t) { return std::find(c.begin(), c.end(), t) != c.end(); };
        if (in(i) && in(j) && !in(k)) return true;
    }
    return false;
}

// The tree's own index and the table of pair depths the fit of every
// character is counted with.
TEST(Tree, HoldsAgreesWithTheDefinition) {
    std::mt19937_64 random(17);
    for (int index = 0; index < 60; ++index) {
        const int taxa = 3 + drawBelow(random, 12);
        const Tree tree = randomTree(random, taxa, index % 2 == 0);
        const PairDepthTable table(tree);
        std::vector<WeightedStatement> statements;
        double expected = 0;
        for (int i = 0; i < taxa; ++i)
            for (int j = 0; j < taxa; ++j)
                for (int k = 0; k < taxa; ++k) {
                    if (i == j || i == k || j == k) continue;
                    const bool held = holdsByDefinition(tree, i, j, k);
                    ASSERT_EQ(treeHolds(tree, i, j, k), held) << i << "," << j << "|" << k;
                    ASSERT_EQ(table.holds(i, j, k), held) << i << "," << j << "|" << k << " from the table";
                    statements.push_back({i, j, k, 1.0 + k});
                    if (held) expected += 1.0 + k;
                }
        EXPECT_DOUBLE_EQ(scoreTree(tree, statements), expected);
    }
}

TEST(Tree, ClustersSurviveARoundTripThroughParents) {
    std::mt19937_64 random(23);
    for (int index = 0; index < 20; ++index) {
        const Tree tree = randomTree(random, 2 + drawBelow(random, 20), index % 2 == 0);
        std::vector<std::int32_t> parents;
        for (int v = 0; v < tree.nodeCount(); ++v) parents.push_back(tree.parent(v));
        EXPECT_EQ(Tree::fromParents(tree.taxonCount(), parents)->clusters(), tree.clusters());
        EXPECT_EQ(Tree::fromClusters(tree.taxonCount(), tree.clusters())->clusters(), tree.clusters());
    }
}

TEST(Tree, RefusesWhatIsNotATree) {
    const std::vector<std::pair<int, std::vector<std::int32_t>>> badParents = {
        {3, {3, 3, 4, -1, -1}},  // two roots
        {3, {3, 3, 4, 4, 3}},    // no root, a cycle
        {3, {3, 3, 3, -1, 3}},   // an internal node without children
        {2, {2, 0, -1}},         // a taxon with a child
        {3, {3, 3, 4, 5, -1}},   // out of range
        {2, {-1}},               // too few nodes
        {0, {-1}},
    };
    for (const auto& [taxa, parents] : badParents) EXPECT_FALSE(Tree::fromParents(taxa, parents).has_value());
    EXPECT_FALSE(Tree::fromClusters(4, {{0, 1}, {1, 2}}).has_value());
    EXPECT_FALSE(Tree::fromClusters(4, {{0, 4}}).has_value());
    EXPECT_TRUE(Tree::fromClusters(4, {{0, 1}, {0, 1, 2}, {1, 0}, {3}, {0, 1, 2, 3}}).has_value());
}

}  // namespace
}  // namespace kelvoran
