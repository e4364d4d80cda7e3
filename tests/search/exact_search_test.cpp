// The exact search against the plain enumeration of every rooted binary tree
// on up to eight taxa: best score, number of optimal trees, strict consensus,
// and the optimal trees themselves in their documented order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <set>

#include "search/newick.h"
#include "search/search.h"
#include "support/all_trees.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// The brute-force reference for one case: the best score over all trees, the sorted non-root
// cluster masks of every tree within tolerance of it, and their intersection as the strict
// consensus.
struct Enumerated {
    double best = 0;
    std::vector<ClusterMasks> optimal;  // nontrivial clusters of each, sorted
    std::vector<std::uint32_t> consensus;
};

// Scores every rooted binary tree on `taxa` taxa with scoreOfClusters and keeps each one whose
// score is within tolerance of the best. It reads scored.front(), so at least one tree must be
// enumerated.
Enumerated enumerate(int taxa, const std::vector<WeightedStatement>& statements) {
    double total = 0;
    for (const auto& s : statements) total += s.weight;
    // Ties are relative to the total weight: a total of 20 gives a tolerance of 2e-8, and
    // fractional weights whose sums differ only by rounding still count as equal.
    const double tolerance = 1e-9 * total;
    // Mask of every taxon, for example 0b1111 = 15 for four taxa. It is the root cluster, which
    // every tree shares, so it is dropped before storing.
    const std::uint32_t all = (std::uint32_t{1} << taxa) - 1;
    std::vector<std::pair<double, ClusterMasks>> scored;
    forEachRootedBinaryTree(taxa, [&](const ClusterMasks& inner) {
        ClusterMasks clusters;
        for (auto c : inner)
            if (c != all) clusters.push_back(c);
        // Sorted so that set_intersection below and the equality checks against clusterMasks of
        // returned trees compare like with like.
        std::sort(clusters.begin(), clusters.end());
        // Scored on the full inner set (root included), but stored without the root.
        scored.emplace_back(scoreOfClusters(inner, statements), clusters);
    });
    Enumerated e;
    // Seeded from a real score rather than 0, so the maximum is correct whatever sign the scores
    // have.
    e.best = scored.front().first;
    for (const auto& [score, clusters] : scored) e.best = std::max(e.best, score);
    for (auto& [score, clusters] : scored)
        if (score >= e.best - tolerance) e.optimal.push_back(std::move(clusters));
    // Starts from the first optimal tree and intersects it with each tree in turn. The sorted
    // input keeps the result sorted for the next step.
    e.consensus = e.optimal.front();
    for (const auto& tree : e.optimal) {
        std::vector<std::uint32_t> common;
        std::set_intersection(e.consensus.begin(), e.consensus.end(), tree.begin(), tree.end(), std::back_inserter(common));
        e.consensus = common;
    }
    return e;
}

// The listing order: a set's root split by the mask of the side without its
// highest taxon, then the trees of that side, then those of the other.
bool listedBefore(const ClusterMasks& a, const ClusterMasks& b, std::uint32_t set) {
    // A set of zero or one taxa has only one tree, so neither tree comes first and the recursion
    // stops.
    if (std::popcount(set) < 2) return false;
    // Highest taxon in the set: for set 0b1011, countl_zero is 28, so top = 1 << 3 = 0b1000.
    const std::uint32_t top = std::uint32_t{1} << (31 - std::countl_zero(set));
    // Returns the root child of `set` that lacks top. For set 0b1111 with clusters {0b0011,
    // 0b1100}, the child holding top is 0b1100, so the side is 0b0011.
    auto sideOf = [&](const ClusterMasks& tree) {
        // The child holding `top` is the largest cluster below set with top in it (or top alone).
        std::uint32_t child = top;
        for (auto c : tree)
            if (c != set && (c & set) == c && (c & top) && std::popcount(c) > std::popcount(child)) child = c;
        return set ^ child;
    };
    const auto sideA = sideOf(a), sideB = sideOf(b);
    // Different root splits are ordered by the side's mask value, so side 0b0011 (3) lists before
    // 0b0101 (5).
    if (sideA != sideB) return sideA < sideB;
    // Same split: compare the subtrees on that side first, and only if they tie, those on the
    // other side (set ^ sideA).
    if (listedBefore(a, b, sideA)) return true;
    if (listedBefore(b, a, sideA)) return false;
    return listedBefore(a, b, set ^ sideA);
}

struct Case {
    int taxa;
    std::vector<WeightedStatement> statements;
};

// Ties are what the counting and the consensus are about: small integer
// weights and few statements give many optimal trees; fractional weights test
// the tolerance; evolved characters give realistic structure.
Case randomCase(std::mt19937_64& random, int index) {
    // The first six cases use eight taxa, the most enumerated here. Later cases cycle through 3..7
    // taxa; for example, index 6 gives 3 + 1 = 4.
    const int taxa = index < 6 ? 8 : 3 + index % 5;
    switch (index % 4) {
        case 0: return {taxa, randomStatements(taxa, 1 + drawBelow(random, 4 * taxa), 2, false, random)};
        case 1: return {taxa, randomStatements(taxa, 1 + drawBelow(random, 3 * taxa), 5, true, random)};
        case 2: return {taxa, randomStatements(taxa, drawBelow(random, 4), 1, false, random)};
        default: {
            CharacterModel model{taxa, 1 + drawBelow(random, 8), 2 + drawBelow(random, 2), 0.3, 0.1};
            return {taxa, evolvedStatements(model, random)};
        }
    }
}

TEST(ExactSearch, MatchesTheEnumerationOfEveryTree) {
    std::mt19937_64 random(20240611);
    for (int index = 0; index < 260; ++index) {
        const Case c = randomCase(random, index);
        SCOPED_TRACE(testing::Message() << "case " << index << ", " << c.taxa << " taxa, " << c.statements.size()
                                        << " statements");
        const Enumerated expected = enumerate(c.taxa, c.statements);
        auto settings = settingsFor(SearchMethod::Exact);
        // Every third case keeps at most 7 trees, so the truncated listing is checked as well as
        // the full one.
        settings.maxTrees = index % 3 == 0 ? 7 : 100000;
        const SearchResult result = searchOrFail(c.taxa, c.statements, settings);
        const double tolerance = 1e-9 * result.total;

        EXPECT_TRUE(result.exact);
        // The extra 1e-12 keeps a nonzero bound when the total, and so the tolerance, is 0.
        EXPECT_NEAR(result.score, expected.best, tolerance + 1e-12);
        // Counts are compared as text because TreeCount reaches 2^128 - 1 (see FormatsEveryDigit).
        // ASSERT stops the case here, so the list comparison below never runs on a wrong count.
        ASSERT_EQ(formatCount(result.optimalTreeCount), std::to_string(expected.optimal.size()));
        EXPECT_EQ(clusterMasks(result.consensus), expected.consensus);

        // The expected returned trees: every optimal tree in listing order, then cut to maxTrees.
        // The search must return exactly that prefix, in that order.
        auto listed = expected.optimal;
        const std::uint32_t all = (std::uint32_t{1} << c.taxa) - 1;
        std::stable_sort(listed.begin(), listed.end(),
                         [&](const ClusterMasks& a, const ClusterMasks& b) { return listedBefore(a, b, all); });
        listed.resize(std::min(listed.size(), static_cast<std::size_t>(settings.maxTrees)));
        std::vector<ClusterMasks> returned;
        for (const auto& tree : result.trees) {
            EXPECT_TRUE(tree.isBinary());
            EXPECT_NEAR(scoreTree(tree, c.statements), expected.best, tolerance + 1e-12);
            returned.push_back(clusterMasks(tree));
        }
        EXPECT_EQ(returned, listed);
        EXPECT_EQ(result.treesFound, result.trees.size());
    }
}

TEST(ExactSearch, ResolvesAHandWorkedCase) {
    // (0,1|2) and (0,1|3) want {0,1}; (2,3|0) wants {2,3}; (0,2|1), lighter, loses.
    const std::vector<WeightedStatement> statements = {{0, 1, 2, 1}, {1, 0, 3, 1}, {2, 3, 0, 1}, {0, 2, 1, 0.5}};
    const auto result = searchOrFail(4, statements, settingsFor(SearchMethod::Exact));
    EXPECT_DOUBLE_EQ(result.score, 3);
    EXPECT_DOUBLE_EQ(result.total, 3.5);
    EXPECT_DOUBLE_EQ(result.fit(), 3 / 3.5);
    EXPECT_EQ(formatCount(result.optimalTreeCount), "1");
    ASSERT_EQ(result.trees.size(), 1u);
    EXPECT_EQ(toNewick(result.trees[0], {"a", "b", "c", "d"}), "((a,b),(c,d));");
    EXPECT_EQ(toNewick(result.consensus, {"a", "b", "c", "d"}), "((a,b),(c,d));");
}

TEST(ExactSearch, WithoutStatementsEveryTreeIsOptimal) {
    struct Row {
        int taxa;
        const char* count;
        const char* consensus;
    };
    // With no statements every tree ties, so the count is (2n-3)!!: 3 for three taxa, 9·7·5·3·1 =
    // 945 for six, 21!! = 13749310575 for twelve. No cluster is shared, so the consensus is a
    // star.
    const Row rows[] = {{0, "1", ";"}, {1, "1", "a;"}, {2, "1", "(a,b);"}, {3, "3", "(a,b,c);"},
                        {6, "945", "(a,b,c,d,e,f);"}, {12, "13749310575", "(a,b,c,d,e,f,g,h,i,j,k,l);"}};
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.taxa);
        auto settings = settingsFor(SearchMethod::Exact);
        // Only 4 trees are kept, yet the count must stay exact even at twelve taxa.
        settings.maxTrees = 4;
        const auto result = searchOrFail(row.taxa, {}, settings);
        EXPECT_TRUE(result.exact);
        EXPECT_EQ(result.score, 0);
        EXPECT_EQ(result.total, 0);
        EXPECT_EQ(formatCount(result.optimalTreeCount), row.count);
        EXPECT_EQ(toNewick(result.consensus, names), row.consensus);
        EXPECT_EQ(result.trees.size(), std::min<std::size_t>(4, std::stoull(row.count)));
        for (const auto& tree : result.trees) EXPECT_TRUE(tree.isBinary());
    }
}

TEST(ExactSearch, RefusesMoreThan24TaxaBeforeAnyWork) {
    for (int taxa : {25, 40, 1000}) {
        // Malformed statements too: the taxon limit is checked first.
        const auto outcome = findBestTrees(taxa, {{0, 1, 2, 1}, {0, 0, 0, -1}}, settingsFor(SearchMethod::Exact));
        const auto* error = std::get_if<SearchError>(&outcome);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, "Error: exact tree search holds at most 24 taxa");
        EXPECT_EQ(error->code, -10);
    }
}

// Nine taxa must be searched exactly under Automatic, and 21 must not be.
TEST(ExactSearch, AutomaticIsExactUpTo20Taxa) {
    std::mt19937_64 random(5);
    const auto small = randomStatements(9, 30, 3, false, random);
    EXPECT_TRUE(searchOrFail(9, small, settingsFor(SearchMethod::Automatic)).exact);
    const auto large = randomStatements(21, 60, 3, false, random);
    EXPECT_FALSE(searchOrFail(21, large, settingsFor(SearchMethod::Automatic)).exact);
}

TEST(TreeCount, FormatsEveryDigit) {
    // All bits set; the expected text 2^128 - 1 shows TreeCount is 128 bits wide.
    const TreeCount max = ~TreeCount{0};
    const std::pair<TreeCount, const char*> rows[] = {
        {0, "0"},
        {7, "7"},
        {TreeCount{1} << 64, "18446744073709551616"},
        {max, "340282366920938463463374607431768211455"},
        {rootedBinaryTreeCount(24), "25373791335626257947657609375"},
        {rootedBinaryTreeCount(4), "15"},
    };
    for (const auto& [count, text] : rows) EXPECT_EQ(formatCount(count), text);
}

}  // namespace
}  // namespace kelvoran
