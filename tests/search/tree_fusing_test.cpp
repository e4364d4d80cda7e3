// Tree fusing: the fusion of two trees against every fusion tried one by
// one, a case where each tree is right in a different part, the pool of
// replicate trees, and what fusing does to a whole search.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <set>

#include "search/tree_code.h"
#include "search/tree_fusing.h"
#include "search/triple_scorer.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// The parent list of a binary tree on n taxa has 2n-1 entries, so the taxon count is (size+1)/2:
// 15 entries give 8 taxa. The tree is turned into its code so that equal shapes compare equal as
// strings.
std::string codeOf(const std::vector<int>& parents) {
    WorkingTree tree(static_cast<int>(parents.size() + 1) / 2);
    tree.assign({parents.begin(), parents.end()});
    return treeCode(tree);
}

// The tree with a few nearest-neighbour interchanges (a child of an inner
// node swapped with that node's sibling): each changes one clade.
std::vector<int> withNeighboursSwapped(std::vector<int> parents, int taxa, int swaps, std::mt19937_64& random) {
    // The last entry is taken as the root; inner nodes are numbered from taxa up to it.
    const int root = static_cast<int>(parents.size()) - 1;
    for (int s = 0; s < swaps; ++s) {
        const int inner = taxa + drawBelow(random, root - taxa);  // not the root
        // The parent of the chosen node, whose other child becomes the node being swapped in.
        const int above = parents[static_cast<std::size_t>(inner)];
        std::vector<int> children, siblings;
        // The root is no node's child, so the scan stops before it.
        for (int v = 0; v < root; ++v) {
            if (parents[static_cast<std::size_t>(v)] == inner) children.push_back(v);
            if (parents[static_cast<std::size_t>(v)] == above && v != inner) siblings.push_back(v);
        }
        // One sibling moves down under inner and one of inner's two children moves up under above.
        // Both nodes keep two children, so the tree stays binary.
        parents[static_cast<std::size_t>(siblings[0])] = inner;
        parents[static_cast<std::size_t>(children[static_cast<std::size_t>(drawBelow(random, 2))])] = above;
    }
    return parents;
}

// Every tree that takes, at each clade of both trees, one tree's clusters
// down to the next such clades: found by trying every choice.
std::set<std::vector<std::uint32_t>> everyFusion(const Tree& a, const Tree& b) {
    // The mask of every taxon: 6 taxa give 63. It is the largest mask on these taxa, so appending
    // it keeps each list sorted as set_intersection needs, and it makes the whole tree a clade
    // common to both trees.
    const std::uint32_t all = (std::uint32_t{1} << a.taxonCount()) - 1;
    auto withAll = [&](std::vector<std::uint32_t> masks) {
        masks.push_back(all);
        return masks;
    };
    const auto ofA = withAll(clusterMasks(a)), ofB = withAll(clusterMasks(b));
    std::vector<std::uint32_t> common;
    std::set_intersection(ofA.begin(), ofA.end(), ofB.begin(), ofB.end(), std::back_inserter(common));
    // Whether d is a proper subset of c.
    auto inside = [](std::uint32_t d, std::uint32_t c) { return d != c && (d & c) == d; };
    // The clusters one tree puts strictly inside a common clade, down to and including any deeper
    // common clade. Clusters below such a deeper clade are left to that clade's own layer.
    auto layer = [&](const std::vector<std::uint32_t>& clusters, std::uint32_t clade) {
        std::vector<std::uint32_t> kept;
        for (const auto d : clusters) {
            if (!inside(d, clade)) continue;
            const bool deeper = std::any_of(common.begin(), common.end(),
                                            [&](std::uint32_t c) { return inside(c, clade) && (d & c) == d; });
            // A common clade counts as deeper than itself, so the count check keeps it as the
            // boundary of this layer.
            if (!deeper || std::count(common.begin(), common.end(), d) != 0) kept.push_back(d);
        }
        return kept;
    };
    std::set<std::vector<std::uint32_t>> fusions;
    // Bit k picks tree B's layer for common clade k, otherwise A's: 3 common clades give 8
    // choices.
    for (std::uint32_t choice = 0; choice < (std::uint32_t{1} << common.size()); ++choice) {
        std::vector<std::vector<std::int32_t>> clusters;
        for (std::size_t k = 0; k < common.size(); ++k)
            for (const auto d : layer((choice >> k) & 1 ? ofB : ofA, common[k])) {
                clusters.emplace_back();
                for (int t = 0; t < a.taxonCount(); ++t)
                    if ((d >> t) & 1) clusters.back().push_back(t);
            }
        const auto tree = Tree::fromClusters(a.taxonCount(), clusters);
        // Each layer is a binary subtree between common clades, so every combination should be a
        // binary tree.
        EXPECT_TRUE(tree && tree->isBinary());
        // Sorted masks let the set merge choices that yield the same tree.
        if (tree) fusions.insert(clusterMasks(*tree));
    }
    return fusions;
}

// The masks come from everyFusion's valid trees, so fromClusters is assumed to succeed.
Tree treeOfMasks(const std::vector<std::uint32_t>& masks, int taxa) {
    std::vector<std::vector<std::int32_t>> clusters;
    for (const auto m : masks) {
        clusters.emplace_back();
        for (int t = 0; t < taxa; ++t)
            if ((m >> t) & 1) clusters.back().push_back(t);
    }
    return *Tree::fromClusters(taxa, clusters);
}

TEST(TreeFusing, FindsTheBestOfEveryFusionOfTwoTrees) {
    std::mt19937_64 random(2024);
    int improved = 0;
    for (int index = 0; index < 120; ++index) {
        // Taxon counts cycle through 6 to 10.
        const int taxa = 6 + index % 5;
        // Both trees are a third tree rearranged, each in its own places, and the statements mostly that third tree's.
        const auto truth = randomJoinTree(taxa, random);
        // Every third case uses random statements and the rest use evolved characters.
        auto statements = index % 3 == 0 ? randomStatements(taxa, 8 * taxa, 3, index % 2 == 0, random)
                                         : evolvedStatements({taxa, 12, 3, 0.4, 0.1}, random);
        const Tree truthTree = treeOfCode(codeOf(truth), taxa);
        // Every triple of the third tree is added with weight 1, so that tree scores best and the
        // fusion has a right answer to approach.
        for (int i = 0; i < taxa; ++i)
            for (int j = i + 1; j < taxa; ++j)
                for (int k = 0; k < taxa; ++k)
                    if (k != i && k != j && truthTree.holds(i, j, k)) statements.push_back({i, j, k, 1});
        const auto table = tableOf(taxa, statements);
        const TripleIndex triples(table);
        const auto shapeA = withNeighboursSwapped(truth, taxa, 1 + index % 2, random);
        // Every sixth case pairs the rearranged tree with an unrelated random one, so the common
        // clades may be few.
        const auto shapeB = index % 6 == 5 ? randomJoinTree(taxa, random) : withNeighboursSwapped(truth, taxa, 1 + index % 3, random);
        const std::string a = codeOf(shapeA), b = codeOf(shapeB);
        const double scoreA = scoreTree(treeOfCode(a, taxa), statements);
        const double scoreB = scoreTree(treeOfCode(b, taxa), statements);

        TripleScorer scorer(triples);
        TreeFuser fuser(scorer, triples.taxonCount(), table.tolerance());
        const ScoredTree fused = fuser.fuse(a, b);
        const Tree fusedTree = treeOfCode(fused.code, taxa);
        // The tolerance scales with the total weight, so larger tables allow a larger rounding
        // error.
        const double tolerance = 1e-9 * table.total();
        // The score the fuser reports must match a recount of its tree.
        EXPECT_NEAR(scoreTree(fusedTree, statements), fused.score, tolerance) << "case " << index;
        // A fusion must not score below the better of the two trees.
        EXPECT_GE(fused.score, std::max(scoreA, scoreB) - tolerance) << "case " << index;

        double bestFusion = 0;
        const auto fusions = everyFusion(treeOfCode(a, taxa), treeOfCode(b, taxa));
        for (const auto& masks : fusions) bestFusion = std::max(bestFusion, scoreTree(treeOfMasks(masks, taxa), statements));
        // The fuser's score must equal the best found by trying every choice, and its tree must be
        // one of those fusions.
        EXPECT_NEAR(fused.score, bestFusion, tolerance) << "case " << index;
        EXPECT_EQ(fusions.count(clusterMasks(fusedTree)), 1u) << "case " << index;
        // Only gains beyond the tolerance are counted, so ties with an input do not count.
        if (fused.score > std::max(scoreA, scoreB) + tolerance) ++improved;
    }
    // The cases are not all trivial: many fusions beat both trees.
    EXPECT_GT(improved, 20);
}

// The statements of ((0,(1,(2,3))),(4,(5,(6,7)))), and two trees of it
// with the right half wrong and with the left half wrong.
struct HalvesWrong {
    // Each triple of the true tree is one unit-weight statement. Only the true tree holds them
    // all, so the best score equals the statement count.
    HalvesWrong() {
        const Tree tree = treeOfCode(truth, 8);
        for (int i = 0; i < 8; ++i)
            for (int j = i + 1; j < 8; ++j)
                for (int k = 0; k < 8; ++k)
                    if (k != i && k != j && tree.holds(i, j, k)) statements.push_back({i, j, k, 1});
        // The table can only be built once the statements exist, hence the optional filled in
        // here.
        table.emplace(tableOf(8, statements));
    }
    // Nodes 8 to 14 are internal and 14 is the root. Node 10 is (2,3), 9 is (1,10), 8 is (0,9),
    // and 13, 12 and 11 mirror them on taxa 4 to 7.
    const std::string truth = codeOf({8, 9, 10, 10, 11, 12, 13, 13, 14, 8, 9, 14, 11, 12, -1});
    // ((0,(1,(2,3))),(7,(6,(5,4)))) and ((3,(2,(1,0))),(4,(5,(6,7)))).
    const std::string rightWrong = codeOf({8, 9, 10, 10, 13, 13, 12, 11, 14, 8, 9, 14, 11, 12, -1});
    const std::string leftWrong = codeOf({10, 10, 9, 8, 11, 12, 13, 13, 14, 8, 9, 14, 11, 12, -1});
    std::vector<WeightedStatement> statements;
    std::optional<TripleTable> table;
};

TEST(TreeFusing, TakesEachTreesRightPart) {
    const HalvesWrong halves;
    const TripleIndex triples(*halves.table);
    TripleScorer scorer(triples);
    TreeFuser fuser(scorer, triples.taxonCount(), halves.table->tolerance());
    // Both orders of the two trees must give the same result.
    for (const auto& [first, second] : {std::pair{halves.rightWrong, halves.leftWrong}, std::pair{halves.leftWrong, halves.rightWrong}}) {
        const ScoredTree fused = fuser.fuse(first, second);
        EXPECT_EQ(fused.code, halves.truth);
        // Every statement is held, so the score is exactly their count.
        EXPECT_EQ(fused.score, static_cast<double>(halves.statements.size()));
    }
    // A tree fused with itself stays as it is.
    EXPECT_EQ(fuser.fuse(halves.rightWrong, halves.rightWrong).code, halves.rightWrong);
}

TEST(TreeFusing, FusingThePoolReachesTheBetterFusionUnlessCancelled) {
    const HalvesWrong halves;
    const TripleIndex triples(*halves.table);
    const double wrongScore = scoreTree(treeOfCode(halves.rightWrong, 8), halves.statements);
    // Both trees score the same because each is wrong in one mirrored half.
    const std::vector<ScoredTree> pool{{halves.rightWrong, wrongScore}, {halves.leftWrong, wrongScore}};
    std::atomic<bool> cancel{false};
    auto settings = settingsFor(SearchMethod::Heuristic);
    // The control reads the flag through this pointer, so setting it later cancels a call made
    // with the same control.
    settings.cancel = &cancel;
    SearchControl control(settings);
    ReplicatePlan plan;
    plan.tolerance = halves.table->tolerance();
    ReplicateSearch search(triples, plan, control, nullptr);
    TripleScorer scorer(triples);
    TreeFuser fuser(scorer, triples.taxonCount(), plan.tolerance);
    // Fusing the two pool trees should reach the true tree alone, at the full score.
    const ReplicateOutcome fused = fusePool(pool, fuser, search, control, plan.tolerance);
    ASSERT_TRUE(fused.finished);
    EXPECT_EQ(fused.codes, std::vector<std::string>{halves.truth});
    EXPECT_EQ(fused.score, static_cast<double>(halves.statements.size()));
    cancel = true;
    // Once the flag is set, the same pool fusion must report that it did not finish.
    EXPECT_FALSE(fusePool(pool, fuser, search, control, plan.tolerance).finished);
}

TEST(TreeFusing, ThePoolKeepsDistinctTreesTheBestFirst) {
    // By the expected result, at most three trees are kept, and scores within 0.5 count as equal.
    FusingPool pool(0.5, 3);
    const std::vector<std::pair<double, std::string>> offers{{5, "a"}, {7, "b"}, {5, "c"}, {7, "b"}, {7.2, "d"},
                                                             {4, "e"}, {6, "f"}, {5, "g"}};
    // The second offer of b is a duplicate and is not kept twice.
    for (const auto& [score, code] : offers) pool.offer(score, code);
    std::vector<std::string> kept;
    for (const auto& tree : pool.trees()) kept.push_back(tree.code);
    // Equal scores (within the tolerance) stay in the order offered.
    EXPECT_EQ(kept, (std::vector<std::string>{"b", "d", "f"}));
}

// The same seed and replicates are run with fusing off and then on. Ratchet rounds are turned off.
TEST(TreeFusing, ASearchWithFusingNeverEndsWorseThanWithout) {
    std::mt19937_64 random(31);
    int better = 0;
    for (int index = 0; index < 8; ++index) {
        const int taxa = 24 + 4 * index;
        const auto statements = index % 2 == 0 ? randomStatements(taxa, 40 * taxa, 3, false, random)
                                               : evolvedStatements({taxa, taxa, 3, 0.5, 0.1}, random);
        auto settings = settingsFor(SearchMethod::Heuristic);
        settings.replicates = 6;
        settings.ratchet = 0;
        settings.seed = 5 + static_cast<std::uint64_t>(index);
        settings.fuse = false;
        const auto without = searchOrFail(taxa, statements, settings);
        settings.fuse = true;
        const auto with = searchOrFail(taxa, statements, settings);
        // Fusing may tie but must not lose, within a tolerance relative to the total weight.
        EXPECT_GE(with.score, without.score - 1e-9 * with.total) << "case " << index;
        // Each tree returned must really score the reported best score.
        for (const auto& tree : with.trees) EXPECT_NEAR(scoreTree(tree, statements), with.score, 1e-9 * with.total);
        if (with.score > without.score + 1e-9 * with.total) ++better;
    }
    // Gains are recorded as a property rather than asserted, since few cases need to improve.
    RecordProperty("BetterWithFusing", better);
}

}  // namespace
}  // namespace kelvoran
