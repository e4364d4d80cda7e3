// Tree bisection and reconnection: rerooting a clade in place, the score
// changes the search claims for every move and the trees of its plateau
// against every move listed and scored afresh.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "search/character_scores.h"
#include "search/newick.h"
#include "search/replicate_search.h"
#include "search/tree_code.h"
#include "search/triple_index.h"
#include "search/working_tree.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

std::string randomTreeCode(int taxa, std::mt19937_64& random) {
    WorkingTree tree(taxa);
    const auto joined = randomJoinTree(taxa, random);
    tree.assign(std::vector<std::int32_t>(joined.begin(), joined.end()));
    return treeCode(tree);
}

// The tree of `code` with the clade below node rooted above `rooting` (-1:
// as it is) and attached above `position`.
std::string movedCode(const std::string& code, int taxa, int node, int rooting, int position) {
    WorkingTree tree(taxa);
    tree.assign(parentsOfCode(code, taxa));
    const int joint = tree.parent(node);
    tree.detach(node);
    if (rooting != -1) tree.reroot(node, rooting);
    tree.attachAbove(node, position, joint);
    return treeCode(tree);
}

Tree movedTree(const std::string& code, int taxa, int node, int rooting, int position) {
    return treeOfCode(movedCode(code, taxa, node, rooting, position), taxa);
}

// Every tree one TBR move from the tree of `code` (itself included), listed
// without the search's bookkeeping: every clade, rooted on each of its
// edges, attached above every node of the rest.
std::vector<std::string> neighboursOf(const std::string& code, int taxa) {
    std::vector<std::string> neighbours;
    const auto parents = parentsOfCode(code, taxa);
    for (int node = 0; node < 2 * taxa - 1; ++node) {
        WorkingTree pruned(taxa);
        pruned.assign(parents);
        if (node == pruned.root()) continue;
        pruned.detach(node);
        std::vector<int> rootings{-1};
        for (const int u : rootingsOf(pruned, node)) rootings.push_back(u);
        for (const int rooting : rootings)
            for (const int position : nodesBelow(pruned, pruned.root()))
                neighbours.push_back(movedCode(code, taxa, node, rooting, position));
    }
    return neighbours;
}

// Six taxa, random statements, and a tree (a,(((b,d),(c,e)),f)) from which
// every move of one clade to another place loses: a local optimum for
// subtree pruning and regrafting. Rerooting one of its clades in place gains
// (found by a random search of small cases).
const std::vector<WeightedStatement> kStuckStatements{
    {4, 3, 1, 2}, {0, 5, 2, 3}, {2, 3, 0, 3}, {0, 2, 5, 1}, {2, 4, 1, 2}, {0, 3, 4, 2}, {0, 1, 2, 3}, {1, 5, 3, 3},
    {5, 1, 0, 1}, {2, 4, 5, 1}, {5, 4, 2, 3}, {3, 2, 5, 1}, {0, 2, 5, 1}, {2, 0, 5, 1}, {4, 5, 1, 2}, {3, 4, 0, 3},
    {3, 5, 0, 2}, {4, 5, 0, 2}, {3, 1, 2, 2}, {0, 5, 3, 1}, {2, 4, 5, 3}, {2, 0, 3, 3}, {2, 5, 0, 1}, {1, 5, 0, 2},
    {1, 3, 2, 3}, {4, 0, 5, 1}, {5, 4, 2, 1}, {3, 5, 0, 1}, {1, 2, 3, 3}, {2, 1, 5, 3}, {3, 0, 2, 2}, {2, 5, 1, 1},
    {4, 3, 0, 3}, {1, 3, 2, 2}, {5, 4, 0, 1}, {2, 4, 3, 3}, {2, 1, 3, 1}, {4, 0, 5, 1}, {2, 0, 1, 3}, {5, 4, 1, 2},
    {0, 1, 2, 3}, {3, 2, 5, 3}, {1, 3, 2, 1}, {4, 2, 1, 3}, {1, 2, 0, 1}, {4, 1, 3, 3}, {3, 5, 2, 3}, {2, 5, 1, 1},
    {3, 1, 0, 1}, {4, 3, 0, 2}};

TEST(TreeRearrangement, RerootingACladeKeepsItsPlaceAndIsUndoneExactly) {
    // ((0,1),(2,3)) below node 7 of (((0,1),(2,3)),4).
    const int taxa = 5;
    WorkingTree tree(taxa);
    tree.assign({5, 5, 6, 6, 8, 7, 7, 8, -1});
    const auto parents = tree.parents();
    const auto names = std::vector<std::string>{"a", "b", "c", "d", "e"};
    const int undo = tree.reroot(7, 0);
    tree.reindex();
    EXPECT_EQ(tree.parent(7), 8);
    EXPECT_EQ(toNewick(treeOfCode(treeCode(tree), taxa), names), "((a,(b,(c,d))),e);");
    tree.reroot(7, undo);
    tree.reindex();
    EXPECT_EQ(tree.parents(), parents);
    for (int v = 5; v < 9; ++v) {
        WorkingTree fresh(taxa);
        fresh.assign(parents);
        EXPECT_EQ(tree.children(v), fresh.children(v)) << v;
    }
    // Above a child of the clade's root: the present rooting.
    EXPECT_EQ(tree.reroot(7, 6), 6);
    EXPECT_EQ(tree.parents(), parents);
}

// Through the triples, and for evolved characters through the counts per
// character as well.
TEST(TreeRearrangement, ClaimedChangesMatchScoresCountedAfresh) {
    std::mt19937_64 random(25);
    for (int index = 0; index < 40; ++index) {
        const int taxa = 4 + index % 6;
        const bool evolved = index % 2 == 0;
        const auto characters = evolved ? evolveCharacters({taxa, 6, 3, 0.4, 0.1}, random) : std::vector<std::vector<int>>{};
        const auto statements = evolved ? statementsOf(characters)
                                        : randomStatements(taxa, 12 * taxa, 3, index % 4 == 1, random);
        const TripleTable table = tableOf(taxa, statements);
        const TripleIndex triples(table);
        CharacterScores scores(taxa);
        for (const auto& row : characters)
            scores.add(1, std::vector<std::int8_t>(row.begin(), row.end()), std::vector<std::int8_t>{0, 1, 2}, -1);
        SearchSettings settings;
        SearchControl control(settings);
        ReplicateSearch search(triples, ReplicatePlan{}, control, nullptr);
        ReplicateSearch perCharacter(std::make_unique<CharacterScorer>(scores), taxa, ReplicatePlan{}, control, nullptr);
        const std::string code = randomTreeCode(taxa, random);
        const double present = scoreTree(treeOfCode(code, taxa), statements);
        WorkingTree shape(taxa);
        shape.assign(parentsOfCode(code, taxa));
        for (int node = 0; node < 2 * taxa - 1; ++node) {
            if (node == shape.root()) continue;
            for (ReplicateSearch* claimant : {&search, &perCharacter}) {
                if (claimant == &perCharacter && !evolved) continue;
                for (const auto& move : claimant->claimedMoves(code, node)) {
                    const double moved = scoreTree(movedTree(code, taxa, node, move.rooting, move.position), statements);
                    ASSERT_NEAR(moved - present, move.change, 1e-9 * table.total())
                        << "case " << index << " node " << node << " rooting " << move.rooting << " position "
                        << move.position << (claimant == &perCharacter ? " per character" : "");
                }
            }
        }
    }
}

TEST(TreeRearrangement, OneMoveEscapesALocalOptimumOfPruningAndRegrafting) {
    const int taxa = 6;
    // (a,(((b,d),(c,e)),f)): taxa 0..5 are a..f, internal nodes after them.
    const std::vector<std::int32_t> parents{6, 9, 8, 9, 8, 7, -1, 6, 10, 10, 7};
    WorkingTree start(taxa);
    start.assign(parents);
    const std::string code = treeCode(start);
    ASSERT_EQ(toNewick(treeOfCode(code, taxa), {"a", "b", "c", "d", "e", "f"}), "(a,(((b,d),(c,e)),f));");
    const double present = scoreTree(treeOfCode(code, taxa), kStuckStatements);
    // Every clade moved anywhere else, rooted as it is, loses.
    for (int node = 0; node < 2 * taxa - 1; ++node) {
        if (node == start.root()) continue;
        WorkingTree pruned(taxa);
        pruned.assign(parents);
        const int joint = pruned.parent(node);
        const int sibling = pruned.detach(node).sibling;
        for (const int position : nodesBelow(pruned, pruned.root())) {
            if (position == sibling) continue;
            WorkingTree moved(taxa);
            moved.assign(parents);
            moved.detach(node);
            moved.attachAbove(node, position, joint);
            EXPECT_LT(scoreTree(treeOfCode(treeCode(moved), taxa), kStuckStatements), present)
                << "node " << node << " position " << position;
        }
    }
    // The search from that tree alone rearranges on: to the best score.
    const TripleTable table = tableOf(taxa, kStuckStatements);
    const TripleIndex triples(table);
    auto settings = settingsFor(SearchMethod::Exact);
    const SearchResult exact = searchOrFail(taxa, kStuckStatements, settings);
    ASSERT_GT(exact.score, present);
    SearchControl control(settings);
    ReplicatePlan plan;
    plan.tolerance = table.tolerance();
    ReplicateSearch search(triples, plan, control, nullptr);
    const ReplicateOutcome outcome = search.swapPlateau({code});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.score, exact.score);
    for (const auto& best : outcome.codes) EXPECT_EQ(scoreTree(treeOfCode(best, taxa), kStuckStatements), exact.score);
}

TEST(TreeRearrangement, ThePlateauIsEveryTreeOfTheBestScoreThatMovesReach) {
    std::mt19937_64 random(945);
    for (int index = 0; index < 12; ++index) {
        // Few statements: many trees tie.
        const int taxa = 6 + index % 3;
        const auto statements = randomStatements(taxa, 2 * taxa, 1 + index % 2, false, random);
        const TripleTable table = tableOf(taxa, statements);
        const TripleIndex triples(table);
        SearchSettings settings;
        SearchControl control(settings);
        ReplicatePlan plan;
        plan.seed = static_cast<std::uint64_t>(index);
        plan.maxTrees = 100000;
        plan.tolerance = table.tolerance();
        ReplicateSearch search(triples, plan, control, nullptr);
        const ReplicateOutcome plateau = search.swapPlateau(search.run(0).codes);
        ASSERT_TRUE(plateau.finished);
        ASSERT_FALSE(plateau.limitReached);
        // The same trees, closed under moves that keep the score, none better.
        auto scoreOf = [&](const std::string& code) { return scoreTree(treeOfCode(code, taxa), statements); };
        std::vector<std::string> queue{plateau.codes.front()};
        std::set<std::string> reached(queue.begin(), queue.end());
        for (std::size_t next = 0; next < queue.size(); ++next) {
            for (const auto& neighbour : neighboursOf(queue[next], taxa)) {
                const double score = scoreOf(neighbour);
                ASSERT_LE(score, plateau.score) << "case " << index;
                if (score == plateau.score && reached.insert(neighbour).second) queue.push_back(neighbour);
            }
        }
        EXPECT_EQ(reached, std::set<std::string>(plateau.codes.begin(), plateau.codes.end())) << "case " << index;
        EXPECT_EQ(reached.size(), plateau.codes.size()) << "case " << index;
    }
}

}  // namespace
}  // namespace kelvoran
