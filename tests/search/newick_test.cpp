// Newick text of trees: quoting, child order, the smallest trees, and a read
// back with our own reader.
#include <gtest/gtest.h>

#include <random>

#include "search/newick.h"
#include "support/newick_reader.h"
#include "support/random_statements.h"

namespace kelvoran {
namespace {

using namespace test_support;

TEST(Newick, QuotesNamesThatWouldBreakOrChange) {
    const std::pair<std::string, std::string> rows[] = {
        {"Homo", "Homo"},
        {"Homo sapiens", "'Homo sapiens'"},
        {"Homo_sapiens", "'Homo_sapiens'"},
        {"O'Brien", "'O''Brien'"},
        {"", "''"},
        {"a(b)", "'a(b)'"},
        {"x[1]", "'x[1]'"},
        {"a:b", "'a:b'"},
        {"a;b", "'a;b'"},
        {"a,b", "'a,b'"},
        {"tab\there", "'tab\there'"},
        {"bell\x07", "'bell\x07'"},
        {"A-1.2/x", "A-1.2/x"},
        {"Ärger", "Ärger"},
    };
    for (const auto& [name, written] : rows) EXPECT_EQ(newickName(name), written) << name;
}

TEST(Newick, WritesChildrenInTheOrderOfTheirSmallestTaxon) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    // Nodes numbered against the order the text must have.
    const auto tree = Tree::fromParents(6, {8, 7, 9, 6, 8, 7, 9, 6, 9, -1}).value();
    EXPECT_EQ(toNewick(tree, names), "((a,e),((b,f),d),c);");
    const auto consensus = Tree::fromClusters(6, {{5, 3}, {4, 1, 2, 5, 3}}).value();
    EXPECT_EQ(toNewick(consensus, names), "(a,(b,c,(d,f),e));");
    EXPECT_EQ(toNewick(Tree::star(3), {"x y", "b", "c"}), "('x y',b,c);");
    EXPECT_EQ(toNewick(Tree::star(1), {"only"}), "only;");
    EXPECT_EQ(toNewick(Tree(), {}), ";");
    EXPECT_EQ(toNewick(Tree::star(2), {"a"}), "(a,2);");
}

TEST(Newick, ReadsBackAsTheSameClusters) {
    std::mt19937_64 random(31);
    const std::vector<std::string> pool = {"plain", "with blank", "under_score", "it's", "(paren)", "", "semi;colon", "x"};
    for (int index = 0; index < 40; ++index) {
        const int taxa = 1 + drawBelow(random, 14);
        std::vector<std::string> names;
        for (int t = 0; t < taxa; ++t) names.push_back(pool[static_cast<std::size_t>(t) % pool.size()] + std::to_string(t));
        Tree tree = Tree::fromParents(taxa, randomJoinTree(taxa, random)).value();
        if (index % 2 == 1) {
            auto clusters = tree.clusters();
            std::erase_if(clusters, [&](const auto&) { return drawBelow(random, 3) == 0; });
            tree = Tree::fromClusters(taxa, clusters).value();
        }
        const std::string text = toNewick(tree, names);
        const auto read = readNewick(text);
        ASSERT_TRUE(read.has_value()) << text;
        const auto clusters = clustersOf(*read, names);
        ASSERT_TRUE(clusters.has_value()) << text;
        EXPECT_EQ(*clusters, tree.clusters()) << text;
    }
}

}  // namespace
}  // namespace kelvoran
