// Scores per character against the statements counted one by one: the
// total, the score of whole trees, and the regraft gains for every pruned
// clade and position, on random matrices of each kind of character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <tuple>
#include <variant>

#include "search/character_scores.h"
#include "search/search.h"
#include "search/tree.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

struct MatrixKind {
    const char* name;
    int states;
    double missing;
    bool binaryRule;  // only states above 0 open pairs
    bool outgroup;    // thirds only in taxon 0's state
    bool fractional;  // weights as -fw gives them
};

struct Case {
    CharacterScores scores;
    std::vector<WeightedStatement> statements;
};

Case caseOf(const MatrixKind& kind, int taxa, int characters, std::mt19937_64& random) {
    const auto matrix = evolveCharacters({taxa, characters, kind.states, 0.3, kind.missing}, random);
    Case c{CharacterScores(taxa), {}};
    for (const auto& column : matrix) {
        const double weight = kind.fractional ? 1.0 / (1 + drawBelow(random, 7)) : 1.0;
        std::vector<std::int8_t> states(column.begin(), column.end()), pairStates;
        for (int s = kind.binaryRule ? 1 : 0; s < kind.states; ++s) pairStates.push_back(static_cast<std::int8_t>(s));
        const std::int8_t thirdState = kind.outgroup ? states[0] : std::int8_t{-1};
        if (kind.outgroup && thirdState < 0) continue;  // no statement without the outgroup's state
        c.scores.add(weight, states, pairStates, thirdState);
        for (int i = 0; i < taxa; ++i)
            for (int j = i + 1; j < taxa; ++j) {
                const int s = states[static_cast<std::size_t>(i)];
                if (s != states[static_cast<std::size_t>(j)] ||
                    std::find(pairStates.begin(), pairStates.end(), s) == pairStates.end())
                    continue;
                for (int k = 0; k < taxa; ++k) {
                    const int third = states[static_cast<std::size_t>(k)];
                    if (third >= 0 && third != s && (thirdState < 0 || third == thirdState))
                        c.statements.push_back({i, j, k, weight});
                }
            }
    }
    return c;
}

// Path sums of gain from the root: the claimed score of attaching above each node.
std::vector<std::pair<int, double>> positionSums(const WorkingTree& tree, const std::vector<double>& gain) {
    std::vector<std::pair<int, double>> sums, stack{{tree.root(), gain[static_cast<std::size_t>(tree.root())]}};
    while (!stack.empty()) {
        const auto [v, sum] = stack.back();
        stack.pop_back();
        sums.push_back({v, sum});
        if (v < tree.taxonCount()) continue;
        for (const int child : tree.children(v)) stack.push_back({child, sum + gain[static_cast<std::size_t>(child)]});
    }
    return sums;
}

// The weight held of the statements whose taxa are all in the tree (which
// need not hold every taxon), counted one by one.
double scoreOf(WorkingTree& tree, const std::vector<char>& inTree, const std::vector<WeightedStatement>& statements) {
    tree.reindex();
    double held = 0;
    for (const auto& s : statements) {
        if (!inTree[static_cast<std::size_t>(s.pairA)] || !inTree[static_cast<std::size_t>(s.pairB)] ||
            !inTree[static_cast<std::size_t>(s.third)])
            continue;
        if (!tree.isBelow(s.third, tree.lowestCommonAncestor(s.pairA, s.pairB))) held += s.weight;
    }
    return held;
}

void assignRandomTree(WorkingTree& tree, std::mt19937_64& random) {
    const auto parents = randomJoinTree(tree.taxonCount(), random);
    tree.assign(std::vector<std::int32_t>(parents.begin(), parents.end()));
}

// For P (node, or a taxon not in the tree when node is −1) attached above
// each position of the tree without it: the gains' claimed difference to its
// present position (or the first position) against the weight counted afresh.
void expectGainsMatch(WorkingTree& tree, std::vector<char>& inTree, int node, CharacterScorer& scorer, const Case& c,
                      const Reweighting& reweighting) {
    const bool inserting = node < tree.taxonCount() && !inTree[static_cast<std::size_t>(node)];
    std::vector<std::int32_t> taxa{node};
    if (!inserting) taxa.assign(tree.taxaBelow(node).begin(), tree.taxaBelow(node).end());
    std::vector<double> gain(static_cast<std::size_t>(2 * tree.taxonCount()), 0.0);
    int joint = inserting ? -1 : tree.parent(node);
    int sibling = -1;
    if (!inserting) {
        const auto& slots = tree.children(joint);
        sibling = slots[0] == node ? slots[1] : slots[0];
    }
    scorer.addRegraftGains(tree, taxa, inserting ? -1 : node, joint, sibling, reweighting, gain);
    WorkingTree::Detached detached{};
    if (inserting) {
        joint = tree.unusedInternalNode();
        tree.reserveInternalNode();
        inTree[static_cast<std::size_t>(node)] = 1;
    } else {
        detached = tree.detach(node);
    }
    const auto sums = positionSums(tree, gain);
    const int reference = inserting ? sums.front().first : detached.sibling;
    std::vector<std::pair<double, double>> claimedAndCounted;
    for (const auto& [u, sum] : sums) {
        tree.attachAbove(node, u, joint);
        const double counted = reweighting.active ? scorer.score(tree, reweighting) : scoreOf(tree, inTree, c.statements);
        claimedAndCounted.push_back({sum, counted});
        if (u == reference) claimedAndCounted.front().swap(claimedAndCounted.back());
        tree.detach(node);
    }
    for (const auto& [claimed, counted] : claimedAndCounted)
        EXPECT_NEAR(claimed - claimedAndCounted.front().first, counted - claimedAndCounted.front().second,
                    1e-9 * (1 + c.scores.total()));
    if (!inserting) tree.attachAbove(node, detached.sibling, joint, detached.subtreeWasFirst);
    tree.reindex();
}

const MatrixKind kKinds[] = {
    {"binary", 2, 0.0, true, false, false},       {"multistate", 4, 0.0, false, false, false},
    {"missing cells", 3, 0.2, false, false, false}, {"outgroup", 3, 0.1, false, true, false},
    {"fractional weights", 3, 0.1, false, false, true}, {"binary with outgroup", 2, 0.1, true, true, true},
};

TEST(CharacterScores, TotalAndTreeScoresMatchTheStatements) {
    std::mt19937_64 random(25);
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (int round = 0; round < 4; ++round) {
            const int taxa = 4 + drawBelow(random, 10);
            Case c = caseOf(kind, taxa, 6, random);
            double total = 0;
            for (const auto& s : c.statements) total += s.weight;
            EXPECT_NEAR(c.scores.total(), total, 1e-9 * total);
            CharacterScorer scorer(c.scores);
            WorkingTree tree(taxa);
            for (int t = 0; t < 3; ++t) {
                assignRandomTree(tree, random);
                std::vector<char> all(static_cast<std::size_t>(taxa), 1);
                EXPECT_NEAR(scorer.score(tree, {}), scoreOf(tree, all, c.statements), 1e-9 * total);
                // Per node: the held statements whose pair meets there.
                std::vector<double> held, expected(static_cast<std::size_t>(tree.nodeCount()), 0.0);
                scorer.heldPerNode(tree, held);
                for (const auto& s : c.statements) {
                    const int meeting = tree.lowestCommonAncestor(s.pairA, s.pairB);
                    if (!tree.isBelow(s.third, meeting)) expected[static_cast<std::size_t>(meeting)] += s.weight;
                }
                for (std::size_t v = 0; v < expected.size(); ++v) EXPECT_NEAR(held[v], expected[v], 1e-9 * total);
            }
        }
    }
}

// The tree with the clade below node rooted anew on the edge above u (below
// node's children); node stays the clade's root, each node on the way down
// to u then holds the rest of the clade.
void rerootAbove(WorkingTree& tree, int node, int u) {
    auto parents = tree.parents();
    std::vector<int> path;  // w_1 .. w_k: from node's child down to u's parent
    for (int w = parents[static_cast<std::size_t>(u)]; w != node; w = parents[static_cast<std::size_t>(w)]) path.push_back(w);
    std::reverse(path.begin(), path.end());
    const auto& slots = tree.children(node);
    const int besides = slots[0] == path.front() ? slots[1] : slots[0];
    for (std::size_t i = 0; i + 1 < path.size(); ++i) parents[static_cast<std::size_t>(path[i])] = path[i + 1];
    parents[static_cast<std::size_t>(path.back())] = node;
    parents[static_cast<std::size_t>(u)] = node;
    parents[static_cast<std::size_t>(besides)] = path.front();
    tree.assign(parents);
}

TEST(CharacterScores, RootingGainsMatchTheScoreCountedAfresh) {
    std::mt19937_64 random(1995);
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (int round = 0; round < 3; ++round) {
            const int taxa = 5 + drawBelow(random, 9);
            const Case c = caseOf(kind, taxa, 5, random);
            CharacterScorer scorer(c.scores);
            WorkingTree tree(taxa);
            assignRandomTree(tree, random);
            const std::vector<char> all(static_cast<std::size_t>(taxa), 1);
            const auto original = tree.parents();
            const double before = scoreOf(tree, all, c.statements);
            for (int node = taxa; node < tree.nodeCount(); ++node) {
                const std::vector<std::int32_t> clade(tree.taxaBelow(node).begin(), tree.taxaBelow(node).end());
                std::vector<double> gain(static_cast<std::size_t>(2 * taxa), 0.0);
                scorer.addRootingGains(tree, clade, node, {}, gain);
                std::vector<std::pair<int, double>> rootings;
                for (const auto& [u, sum] : positionSums(tree, gain)) {
                    bool inside = false;
                    for (int w = tree.parent(u); w != -1 && !inside; w = tree.parent(w)) inside = tree.parent(w) == node;
                    if (inside) rootings.push_back({u, sum});
                }
                for (const auto& [u, claimed] : rootings) {
                    rerootAbove(tree, node, u);
                    EXPECT_NEAR(claimed, scoreOf(tree, all, c.statements) - before, 1e-9 * (1 + c.scores.total()));
                    tree.assign(original);
                }
            }
        }
    }
}

// Every clade of random whole trees pruned, with true and ratchet weights;
// and every taxon added to a tree of some taxa, as random addition does.
TEST(CharacterScores, RegraftGainsMatchTheScoreCountedAfresh) {
    std::mt19937_64 random(2025);
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (int round = 0; round < 3; ++round) {
            const int taxa = 4 + drawBelow(random, 9);
            const Case c = caseOf(kind, taxa, 5, random);
            CharacterScorer scorer(c.scores);
            WorkingTree tree(taxa);
            assignRandomTree(tree, random);
            std::vector<char> inTree(static_cast<std::size_t>(taxa), 1);
            for (const Reweighting reweighting : {Reweighting{}, Reweighting{true, random()}})
                for (int node = 0; node < tree.nodeCount(); ++node)
                    if (node != tree.root()) expectGainsMatch(tree, inTree, node, scorer, c, reweighting);

            std::vector<char> placed(static_cast<std::size_t>(taxa), 0);
            tree.reset(0, 1);
            placed[0] = placed[1] = 1;
            for (int t = 2; t < taxa; ++t) {
                expectGainsMatch(tree, placed, t, scorer, c, {});
                // Then it goes in at random.
                const int joint = tree.unusedInternalNode() - 1;
                tree.attachAbove(t, drawBelow(random, t), joint);
                tree.reindex();
            }
        }
    }
}

// The regraft rows hold products of two sibling clades' counts, at most
// (n/2)²: 16 bits up to 511 taxa, 32 beyond. Two groups of n/2 taxa of either
// state of a character, joined at the root, give the largest products; a
// taxon pruned from either group must get the gains a score counted afresh
// gives at every position (a product cut to 16 bits would shift them).
TEST(CharacterScores, RegraftGainsHoldAtTheWidthOfTheRows) {
    std::mt19937_64 random(511);
    for (const int taxa : {511, 600}) {
        SCOPED_TRACE(taxa);
        const int half = taxa / 2;
        CharacterScores scores(taxa);
        std::vector<std::int8_t> grouped(static_cast<std::size_t>(taxa)), scattered(grouped.size());
        for (int t = 0; t < taxa; ++t) {
            grouped[static_cast<std::size_t>(t)] = t < half ? 1 : 0;
            scattered[static_cast<std::size_t>(t)] = static_cast<std::int8_t>(drawBelow(random, 3));
        }
        scores.add(1, grouped, std::vector<std::int8_t>{0, 1}, -1);
        scores.add(2, scattered, std::vector<std::int8_t>{0, 1, 2}, -1);
        // Each group a caterpillar, the two joined at the root.
        std::vector<std::int32_t> parents(static_cast<std::size_t>(2 * taxa - 1), -1);
        int next = taxa;
        auto chain = [&](int first, int last) {
            int top = first;
            for (int t = first + 1; t < last; ++t) {
                parents[static_cast<std::size_t>(top)] = parents[static_cast<std::size_t>(t)] = next;
                top = next++;
            }
            return top;
        };
        const int left = chain(0, half), right = chain(half, taxa);
        parents[static_cast<std::size_t>(left)] = parents[static_cast<std::size_t>(right)] = next;
        WorkingTree tree(taxa);
        tree.assign(parents);
        CharacterScorer scorer(scores);
        for (const int pruned : {0, taxa - 1}) {
            const int joint = tree.parent(pruned);
            const auto& slots = tree.children(joint);
            const int sibling = slots[0] == pruned ? slots[1] : slots[0];
            std::vector<double> gain(static_cast<std::size_t>(2 * taxa), 0.0);
            const std::vector<std::int32_t> moving{pruned};
            scorer.addRegraftGains(tree, moving, pruned, joint, sibling, {}, gain);
            const auto detached = tree.detach(pruned);
            double claimedHere = 0, countedHere = 0;
            std::vector<std::pair<double, double>> claimedAndCounted;
            for (const auto& [u, sum] : positionSums(tree, gain)) {
                tree.attachAbove(pruned, u, joint);
                tree.reindex();
                const double counted = CharacterScorer(scores).score(tree, {});
                if (u == detached.sibling) std::tie(claimedHere, countedHere) = std::pair{sum, counted};
                claimedAndCounted.push_back({sum, counted});
                tree.detach(pruned);
            }
            for (const auto& [claimed, counted] : claimedAndCounted) EXPECT_EQ(claimed - claimedHere, counted - countedHere);
            tree.attachAbove(pruned, detached.sibling, joint, detached.subtreeWasFirst);
            tree.reindex();
        }
    }
}

// One scorer kept across a long chain of moves (a clade pruned and put back
// elsewhere, a clade rooted anew, now and then another tree) follows what
// changed: its score equals the statements counted afresh, and its gains
// for a pruned clade equal those of a scorer that never saw an earlier tree.
TEST(CharacterScores, AScorerKeptAcrossMovesAgreesWithAFreshOne) {
    std::mt19937_64 random(31);
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const int taxa = 20 + static_cast<int>(drawBelow(random, 20));
        const Case c = caseOf(kind, taxa, 12, random);
        CharacterScorer kept(c.scores);
        WorkingTree tree(taxa);
        assignRandomTree(tree, random);
        const std::vector<char> all(static_cast<std::size_t>(taxa), 1);
        const double tolerance = 1e-9 * (1 + c.scores.total());
        for (int step = 0; step < 80; ++step) {
            const auto nodes = nodesOf(tree);
            const int node = nodes[static_cast<std::size_t>(1 + drawBelow(random, static_cast<int>(nodes.size()) - 1))];
            const int joint = tree.parent(node);
            const auto& slots = tree.children(joint);
            const int sibling = slots[0] == node ? slots[1] : slots[0];
            const std::vector<std::int32_t> clade(tree.taxaBelow(node).begin(), tree.taxaBelow(node).end());
            std::vector<double> keptGain(static_cast<std::size_t>(2 * taxa), 0.0), freshGain = keptGain;
            kept.addRegraftGains(tree, clade, node, joint, sibling, {}, keptGain);
            CharacterScorer(c.scores).addRegraftGains(tree, clade, node, joint, sibling, {}, freshGain);
            for (std::size_t v = 0; v < keptGain.size(); ++v) ASSERT_NEAR(keptGain[v], freshGain[v], tolerance);

            if (step % 20 == 19) {
                assignRandomTree(tree, random);
            } else if (step % 3 == 2 && node >= taxa && tree.children(node)[0] >= taxa) {
                rerootAbove(tree, node, tree.children(tree.children(node)[0])[0]);
            } else {
                tree.detach(node);
                const auto places = nodesOf(tree);
                tree.attachAbove(node, places[static_cast<std::size_t>(drawBelow(random, static_cast<int>(places.size())))], joint);
            }
            tree.reindex();
            ASSERT_NEAR(kept.score(tree, {}), scoreOf(tree, all, c.statements), tolerance);
        }
    }
}

// The same moves through either form: without the ratchet (whose
// reweighting differs: per character here, per triple there) the same trees;
// with it, every tree holds the score claimed.
TEST(CharacterScores, HeuristicSearchAgreesWithTheTripleForm) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 4; ++round) {
        const MatrixKind& kind = kKinds[static_cast<std::size_t>(round) % std::size(kKinds)];
        SCOPED_TRACE(kind.name);
        const Case c = caseOf(kind, 24 + drawBelow(random, 20), 30, random);
        SearchSettings settings = settingsFor(SearchMethod::Heuristic);
        settings.replicates = 3;
        settings.seed = 100 + static_cast<std::uint64_t>(round);
        settings.ratchet = 0;
        const SearchResult perTriple = searchOrFail(c.scores.taxonCount(), c.statements, settings);
        auto outcome = findBestTrees(c.scores, settings);
        ASSERT_TRUE(std::holds_alternative<SearchResult>(outcome));
        const SearchResult& perCharacter = std::get<SearchResult>(outcome);
        EXPECT_NEAR(perCharacter.score, perTriple.score, 1e-9 * c.scores.total());
        EXPECT_NEAR(perCharacter.total, perTriple.total, 1e-9 * c.scores.total());
        ASSERT_EQ(perCharacter.trees.size(), perTriple.trees.size());
        for (std::size_t i = 0; i < perTriple.trees.size(); ++i)
            EXPECT_EQ(sortedClusters(perCharacter.trees[i]), sortedClusters(perTriple.trees[i]));

        settings.ratchet = 3;
        auto ratcheted = findBestTrees(c.scores, settings);
        ASSERT_TRUE(std::holds_alternative<SearchResult>(ratcheted));
        for (const Tree& tree : std::get<SearchResult>(ratcheted).trees)
            EXPECT_NEAR(scoreTree(tree, c.statements), std::get<SearchResult>(ratcheted).score, 1e-9 * c.scores.total());
    }
}

}  // namespace
}  // namespace kelvoran
