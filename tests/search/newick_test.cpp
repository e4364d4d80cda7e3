// Newick text of trees: labels as given, child order, the smallest trees,
// and a read back with our own reader. (How names are quoted for a tree file
// is an output rule: tests/output/output_names_test.cpp.)
#include <gtest/gtest.h>

#include <random>

#include "search/newick.h"
#include "support/newick_reader.h"
#include "support/random_statements.h"

namespace kelvoran {
namespace {

using namespace test_support;

TEST(Newick, WritesChildrenInTheOrderOfTheirSmallestTaxon) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    // Nodes numbered against the order the text must have.
    const auto tree = Tree::fromParents(6, {8, 7, 9, 6, 8, 7, 9, 6, 9, -1}).value();
    EXPECT_EQ(toNewick(tree, names), "((a,e),((b,f),d),c);");
    const auto consensus = Tree::fromClusters(6, {{5, 3}, {4, 1, 2, 5, 3}}).value();
    EXPECT_EQ(toNewick(consensus, names), "(a,(b,c,(d,f),e));");
    EXPECT_EQ(toNewick(Tree::star(3), {"'x y'", "b", "c"}), "('x y',b,c);");
    EXPECT_EQ(toNewick(Tree::star(1), {"only"}), "only;");
    EXPECT_EQ(toNewick(Tree(), {}), ";");
    EXPECT_EQ(toNewick(Tree::star(2), {"a"}), "(a,2);");
}

TEST(Newick, ReadsBackAsTheSameClusters) {
    std::mt19937_64 random(31);
    // Each label as a tree file writes it, and the name a reader reads from it.
    const std::vector<std::pair<std::string, std::string>> pool = {
        {"plain", "plain"}, {"'with blank", "with blank"}, {"under_score", "under score"}, {"'it''s", "it's"},
        {"'(paren)", "(paren)"}, {"'", ""}, {"'semi;colon", "semi;colon"}, {"x", "x"}};
    for (int index = 0; index < 40; ++index) {
        const int taxa = 1 + drawBelow(random, 14);
        std::vector<std::string> labels;
        std::vector<std::string> names;
        for (int t = 0; t < taxa; ++t) {
            const auto& [label, name] = pool[static_cast<std::size_t>(t) % pool.size()];
            const bool quoted = label.front() == '\'';
            labels.push_back(label + std::to_string(t) + (quoted ? "'" : ""));
            names.push_back(name + std::to_string(t));
        }
        Tree tree = Tree::fromParents(taxa, randomJoinTree(taxa, random)).value();
        if (index % 2 == 1) {
            auto clusters = tree.clusters();
            std::erase_if(clusters, [&](const auto&) { return drawBelow(random, 3) == 0; });
            tree = Tree::fromClusters(taxa, clusters).value();
        }
        const std::string text = toNewick(tree, labels);
        const auto read = readNewick(text);
        ASSERT_TRUE(read.has_value()) << text;
        const auto clusters = clustersOf(*read, names);
        ASSERT_TRUE(clusters.has_value()) << text;
        EXPECT_EQ(*clusters, tree.clusters()) << text;
    }
}

}  // namespace
}  // namespace kelvoran
