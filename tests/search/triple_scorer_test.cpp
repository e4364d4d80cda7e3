// The triple scorer's per-clade pair sums, kept up to date across moves and
// reweightings, against the same gains summed triple by triple; and the
// move guard's count against whole scores.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "search/tree_code.h"
#include "search/triple_index.h"
#include "search/triple_scorer.h"
#include "search/working_tree.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// Enough statements that most clades of two taxa or more have more triples
// than there are pairs, so their gains come from the sums.
TEST(TripleScorer, PairSumsKeptAcrossMovesGiveTheGainsCountedTripleByTriple) {
    std::mt19937_64 random(188);
    for (int index = 0; index < 24; ++index) {
        const int taxa = 6 + static_cast<int>(drawBelow(random, 19));
        const bool fractional = index % 3 == 2;
        const auto statements = randomStatements(taxa, 20 * taxa, 3, fractional, random);
        const TripleTable table = tableOf(taxa, statements);
        const TripleIndex triples(table);
        TripleScorer kept(triples);
        TripleScorer reference(triples, TripleScorer::PairSums::Never);
        const double tolerance = fractional ? 1e-9 * table.total() : 0;
        WorkingTree tree(taxa);
        const auto joined = randomJoinTree(taxa, random);
        tree.assign(std::vector<std::int32_t>(joined.begin(), joined.end()));
        const std::vector<char> placed(static_cast<std::size_t>(taxa), 1);
        for (int step = 0; step < 30; ++step) {
            // The ratchet's reweighting comes and goes between moves.
            const Reweighting weights = step % 4 >= 2 ? Reweighting{true, random()} : Reweighting{};
            kept.reweigh(weights);
            reference.reweigh(weights);
            for (const int node : nodesOf(tree)) {
                if (node == tree.root()) continue;
                std::vector<char> moving(static_cast<std::size_t>(taxa), 0);
                for (const int t : tree.taxaBelow(node)) moving[static_cast<std::size_t>(t)] = 1;
                const MovingTaxa clade{placed, moving, tree.taxaBelow(node)};
                const int joint = tree.parent(node);
                const auto& slots = tree.children(joint);
                const int sibling = slots[0] == node ? slots[1] : slots[0];
                std::vector<double> keptGain(static_cast<std::size_t>(2 * taxa), 0.0), expected = keptGain;
                kept.addMoveGains(tree, clade, node, joint, sibling, keptGain);
                reference.addMoveGains(tree, clade, node, joint, sibling, expected);
                for (std::size_t v = 0; v < expected.size(); ++v)
                    ASSERT_NEAR(keptGain[v], expected[v], tolerance)
                        << "case " << index << " step " << step << " node " << node << " at " << v;
            }
            // A TBR move: a clade out, rerooted now and then, put back elsewhere.
            const auto nodes = nodesOf(tree);
            const int node = nodes[1 + drawBelow(random, static_cast<int>(nodes.size()) - 1)];
            const int joint = tree.parent(node);
            tree.detach(node);
            const std::vector<int> rootings = rootingsOf(tree, node);
            if (!rootings.empty() && step % 2 == 1)
                tree.reroot(node, rootings[drawBelow(random, static_cast<int>(rootings.size()))]);
            const auto places = nodesOf(tree);
            tree.attachAbove(node, places[drawBelow(random, static_cast<int>(places.size()))], joint);
            tree.reindex();
            ASSERT_NEAR(kept.score(tree), scoreTree(treeOfCode(treeCode(tree), taxa), statements), tolerance + 1e-9 * table.total());
        }
    }
}

// The guard counts what a move can change, the triples with one taxon or
// all three in the moved clade: the change of that count is the change of
// the whole score, for clades of every size, moved with or without
// rerooting.
TEST(TripleScorer, TheMoveGuardsCountChangesAsTheWholeScore) {
    std::mt19937_64 random(5);
    int large = 0, rerooted = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int taxa = 5 + drawBelow(random, 14);
        const bool fractional = trial % 4 == 0;
        const auto statements = randomStatements(taxa, 6 * taxa, 3, fractional, random);
        const TripleTable table = tableOf(taxa, statements);
        const TripleIndex index(table);
        TripleScorer scorer(index);
        WorkingTree tree(taxa);
        tree.assign(randomJoinTree(taxa, random));
        const auto nodes = nodesOf(tree);
        const int node = nodes[static_cast<std::size_t>(1 + drawBelow(random, static_cast<int>(nodes.size()) - 1))];
        const auto below = tree.taxaBelow(node);
        const std::vector<std::int32_t> clade(below.begin(), below.end());
        const std::vector<char> placed(static_cast<std::size_t>(taxa), 1);
        std::vector<char> moving(static_cast<std::size_t>(taxa), 0);
        for (const auto t : clade) moving[static_cast<std::size_t>(t)] = 1;
        const MovingTaxa movingTaxa{placed, moving, clade};
        const std::vector<int> rootings = rootingsOf(tree, node);
        const bool reroot = !rootings.empty() && drawBelow(random, 2) == 0;
        large += 2 * static_cast<int>(clade.size()) > taxa;
        rerooted += reroot;

        const double heldBefore = scorer.heldAcross(tree, movingTaxa);
        const double scoreBefore = scorer.score(tree);
        const int joint = tree.parent(node);
        tree.detach(node);
        if (reroot) tree.reroot(node, rootings[static_cast<std::size_t>(drawBelow(random, static_cast<int>(rootings.size())))]);
        const auto rest = nodesOf(tree);
        tree.attachAbove(node, rest[static_cast<std::size_t>(drawBelow(random, static_cast<int>(rest.size())))], joint);
        tree.reindex();
        const double change = scorer.heldAcross(tree, movingTaxa) - heldBefore;
        EXPECT_NEAR(change, scorer.score(tree) - scoreBefore, fractional ? 1e-9 * table.total() : 0) << "trial " << trial;
    }
    EXPECT_GT(large, 40);
    EXPECT_GT(rerooted, 40);
}

}  // namespace
}  // namespace kelvoran
