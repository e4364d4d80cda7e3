// Resampling through the library: each replicate's consensus against the
// enumeration of every tree on the resampled weights, the draws, the same
// support whatever the number of threads, and whether the replicates are
// summed per triple or scored per character.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "converter/resampling.h"
#include "core/kelvoran.h"
#include "search/support_table.h"
#include "statements/ordered_recoding.h"
#include "statements/statement_stream.h"
#include "support/all_trees.h"
#include "support/random_statements.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

using test_support::ClusterMasks;

// The groups in every optimal tree of the statements, found by enumeration.
std::vector<std::vector<std::int32_t>> optimalConsensus(int taxa, const std::vector<WeightedStatement>& statements) {
    // The tie tolerance grows with the total weight, so optimal scores that differ only by
    // rounding in a long sum still count as equal; with no statements the total is 0 and only
    // exact ties count.
    double total = 0;
    for (const auto& s : statements) total += s.weight;
    const double tolerance = 1e-9 * total;
    // Any tree's score, being a sum of statement weights, exceeds -1, so the first tree enumerated
    // always sets the best.
    double best = -1;
    std::vector<ClusterMasks> optimal;
    test_support::forEachRootedBinaryTree(taxa, [&](const ClusterMasks& inner) {
        const double score = test_support::scoreOfClusters(inner, statements);
        // A score above the best by more than the tolerance starts a new set of optima; the set is
        // cleared before the check below, so the tree that raised the best is the first one kept.
        if (score > best + tolerance) {
            best = score;
            optimal.clear();
        }
        if (std::fabs(score - best) <= tolerance) optimal.push_back(inner);
    });
    std::vector<std::vector<std::int32_t>> groups;
    // A group found in every optimal tree must be in the first one, so only that tree's groups are
    // tried as candidates.
    for (std::uint32_t candidate : optimal.front()) {
        // The root (all taxa) and single leaves say nothing about how taxa group, so only groups
        // of 2 to taxa - 1 taxa are kept.
        if (std::popcount(candidate) >= taxa || std::popcount(candidate) < 2) continue;
        bool everywhere = true;
        for (const ClusterMasks& tree : optimal)
            everywhere = everywhere && std::find(tree.begin(), tree.end(), candidate) != tree.end();
        if (!everywhere) continue;
        // Mask bits become taxon indices in ascending order: mask 0b1011 gives {0, 1, 3}.
        std::vector<std::int32_t> taxaOf;
        for (int t = 0; t < taxa; ++t)
            if ((candidate >> t) & 1) taxaOf.push_back(t);
        groups.push_back(taxaOf);
    }
    return groups;
}

// A repeated symbol is drawn more often: with "0011?" each of 0 and 1 comes up 2 times in 5 and
// "?" 1 time in 5.
std::string randomMatrix(std::mt19937& random, int taxa, int characters, const std::string& symbols) {
    std::string text;
    for (int t = 0; t < taxa; ++t) {
        text += 't';
        text += std::to_string(t);
        for (int c = 0; c < characters; ++c) {
            text += ',';
            text += symbols[random() % symbols.size()];
        }
        text += '\n';
    }
    return text;
}

// The options are taken by value so each caller's copy stays unchanged; a failed check or
// conversion is recorded as a test failure, and the summary is still returned.
ConversionSummary convertOrFail(ConvertOptions options) {
    std::ostringstream out, err;
    StreamReport report(out, err);
    EXPECT_TRUE(checkOptions(options, report).ok());
    ConversionSummary summary;
    const Status status = convert(options, report, &summary);
    EXPECT_TRUE(status.ok()) << status.message;
    return summary;
}

TEST(Resampling, EachReplicateCountsTheConsensusOfItsExactOptimum) {
    std::mt19937 random(26);
    testing::TemporaryFolder folder;
    // Trials cycle through the three input kinds in order, so each kind gets 8 of the 24 trials.
    const std::vector<std::pair<InputType, std::string>> kinds = {
        {InputType::Binary, "0011?"}, {InputType::UnorderedMultistate, "0122?"}, {InputType::DnaRna, "ACGTT?"}};
    std::size_t groupsSeen = 0;
    for (int trial = 0; trial < 24; ++trial) {
        const auto& [kind, symbols] = kinds[static_cast<std::size_t>(trial) % kinds.size()];
        // Only the last trial reaches 8 taxa; the others have 4 to 7.
        const int taxa = trial == 23 ? 8 : 4 + static_cast<int>(random() % 4);
        const int characters = 2 + static_cast<int>(random() % 6);
        ConvertOptions options;
        std::string name = "m";
        name += std::to_string(trial);
        name += ".txt";
        options.inputPath = folder.file(name);
        options.inputType = kind;
        options.tree = TreeSearch::Exact;
        // Fractional weights, -mus and bootstrap against jackknife switch on different cycles (3,
        // 5 and 2), so the trials cover their combinations.
        options.fractionalWeights = trial % 3 == 1;
        options.uniquePerStatement = trial % 5 == 2;
        const bool bootstrap = trial % 2 == 0;
        (bootstrap ? options.bootstrap : options.jackknife) = 12;
        options.seed = 100 + static_cast<std::uint64_t>(trial);
        const std::string text = randomMatrix(random, taxa, characters, symbols);
        testing::writeFile(options.inputPath, text);
        SCOPED_TRACE(text);
        const ConversionSummary summary = convertOrFail(options);

        // With search and resampling off, the listing gives the statements of the unresampled
        // matrix, each with its source character and weight, as the base for rebuilding every
        // replicate by hand.
        ConvertOptions listing = options;
        listing.tree = TreeSearch::Off;
        listing.bootstrap = listing.jackknife = 0;
        StatementTable table;
        std::ostringstream out;
        StreamReport report(out, out);
        ASSERT_TRUE(listStatements(listing, report, table).ok());

        GroupTally expected(taxa);
        for (std::uint64_t r = 0; r < 12; ++r) {
            // The same seed and replicate index reproduce the run's draw for replicate r, so the
            // enumeration sees the same resampled characters.
            const auto drawn = drawMultiplicities(static_cast<std::size_t>(characters), bootstrap, options.seed, r);
            std::vector<WeightedStatement> statements;
            for (std::size_t s = 0; s < table.weight.size(); ++s) {
                // Each statement's weight is multiplied by the number of times its source
                // character was drawn: a statement of weight 0.5 whose character is drawn twice
                // weighs 1; an undrawn character drops all its statements.
                const double times = drawn[static_cast<std::size_t>(table.sourceCharacter[s])];
                if (times > 0)
                    statements.push_back({table.pairFirst[s], table.pairSecond[s], table.third[s], times * table.weight[s]});
            }
            expected.add(optimalConsensus(taxa, statements));
        }
        // The expected table must match the summary's support row by row, in count, order, taxa,
        // frequency and gc.
        const auto rows = expected.table(5.0);
        groupsSeen += rows.size();
        ASSERT_EQ(summary.support.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(summary.support[i].taxa, rows[i].taxa) << i;
            EXPECT_DOUBLE_EQ(summary.support[i].frequency, rows[i].frequency) << i;
            EXPECT_DOUBLE_EQ(summary.support[i].gc, rows[i].gc) << i;
        }
    }
    // More groups than trials shows the comparison above checked real support rows rather than
    // mostly empty tables.
    EXPECT_GT(groupsSeen, 24u);
}

TEST(Resampling, DrawsDependOnSeedAndReplicateAlone) {
    const auto first = drawMultiplicities(40, true, 7, 3);
    EXPECT_EQ(first, drawMultiplicities(40, true, 7, 3));
    // Bootstrap multiplicities add up to the number of characters: 40 draws for 40 characters.
    EXPECT_EQ(std::accumulate(first.begin(), first.end(), 0u), 40u);
    EXPECT_NE(first, drawMultiplicities(40, true, 7, 4));
    EXPECT_NE(first, drawMultiplicities(40, true, 8, 3));

    // Jackknife keeps each character once with probability 1 - e^-1.
    std::size_t kept = 0, drawn = 0;
    for (std::uint64_t r = 0; r < 200; ++r) {
        for (auto times : drawMultiplicities(100, false, 1, r)) {
            EXPECT_LE(times, 1u);
            kept += times;
            ++drawn;
        }
    }
    // The share is the fraction of the 200 × 100 draws that kept the character.
    const double share = static_cast<double>(kept) / static_cast<double>(drawn);
    EXPECT_NEAR(share, 1 - std::exp(-1.0), 0.01);  // about 4 standard errors
}

TEST(Resampling, TheSameSupportOnAnyNumberOfThreads) {
    std::mt19937 random(2026);
    testing::TemporaryFolder folder;
    ConvertOptions options;
    options.inputPath = folder.file("m.txt");
    // Above 16 taxa: the replicates are searched heuristically.
    testing::writeFile(options.inputPath, randomMatrix(random, 22, 14, "0011"));
    // Automatic search on 22 taxa sends each replicate to the heuristic search.
    options.tree = TreeSearch::Automatic;
    options.bootstrap = 9;
    options.outputDir = folder.path();
    std::vector<ConversionSummary> summaries;
    // Five threads do not divide 9 replicates evenly, so uneven splits of the work are checked as
    // well.
    for (int threads : {1, 2, 5}) {
        options.threads = threads;
        summaries.push_back(convertOrFail(options));
    }
    ASSERT_FALSE(summaries[0].support.empty());
    for (std::size_t s = 1; s < summaries.size(); ++s) {
        ASSERT_EQ(summaries[s].support.size(), summaries[0].support.size());
        for (std::size_t i = 0; i < summaries[0].support.size(); ++i) {
            EXPECT_EQ(summaries[s].support[i].taxa, summaries[0].support[i].taxa);
            // Frequencies are compared exactly, not within a tolerance: the threads must not
            // change even the rounding.
            EXPECT_EQ(summaries[s].support[i].frequency, summaries[0].support[i].frequency);
        }
    }
}

// Characters with tree structure: each a random clade of one random tree in
// state 1 (multistate: a second, disjoint clade in state 2), with a few
// states flipped or missing, so that replicates agree on some groups.
Matrix structuredMatrix(std::mt19937_64& random, int taxa, int characters, bool multistate) {
    // inClade climbs from the taxon through parents until the index goes negative, so a node's
    // clade is every leaf with that node on its path to the root.
    const std::vector<int> parents = test_support::randomJoinTree(taxa, random);
    auto inClade = [&](int taxon, int node) {
        for (int v = taxon; v >= 0; v = parents[static_cast<std::size_t>(v)])
            if (v == node) return true;
        return false;
    };
    // Nodes are drawn from the whole tree, leaves included, so a clade can be a single taxon or
    // all of them.
    auto drawNode = [&] { return test_support::drawBelow(random, static_cast<int>(parents.size())); };
    Matrix m;
    m.characterCount = characters;
    m.rows.assign(static_cast<std::size_t>(taxa), std::vector<std::int8_t>(static_cast<std::size_t>(characters), 0));
    for (int t = 0; t < taxa; ++t) {
        m.names.emplace_back("t");
        m.names.back() += std::to_string(t);
    }
    for (int c = 0; c < characters; ++c) {
        const int first = drawNode(), second = multistate ? drawNode() : -1;
        for (int t = 0; t < taxa; ++t) {
            std::int8_t& state = m.rows[static_cast<std::size_t>(t)][static_cast<std::size_t>(c)];
            // A taxon in both clades takes state 1; the second clade only gives state 2 where the
            // first does not reach.
            state = inClade(t, first) ? 1 : second >= 0 && inClade(t, second) ? 2 : 0;
            // One cell in 20 becomes missing and one in 20 is flipped: 0 becomes 1, while 1 and 2
            // both become 0.
            const int noise = test_support::drawBelow(random, 20);
            if (noise == 0) state = -1;
            if (noise == 1) state = static_cast<std::int8_t>(1 - std::min<int>(state, 1));
        }
    }
    return m;
}

// The replicates' tally of a matrix, searched in the given form.
std::string tallyOf(const StatementInput& input, std::size_t characters, const std::optional<std::vector<float>>& weights,
                    const ConvertOptions& options, bool perCharacter) {
    // A fresh stream is built with no reduction and the given weights, and the number of
    // characters passed is the count that resampling draws from.
    StatementStream stream(input, layOutStatements(input, stateHistogramsOf(input)), {}, std::nullopt, weights);
    const SearchedMatrix matrix{stream, input.matrix.names, input.matrix.names, characters};
    std::ostringstream out;
    StreamReport report(out, out);
    const GroupTally tally = resampleGroups(matrix, options, report, perCharacter);
    // Only one of bootstrap and jackknife is set in these runs, so the count is that one's 10.
    EXPECT_EQ(tally.replicates(), static_cast<std::size_t>(options.bootstrap + options.jackknife));
    // The encoded tally is compared as one string, so any difference in group, count or order
    // fails the test.
    return tally.encode();
}

// The same draws weigh the characters either way and whole weights keep
// every score exact, so both forms take the same moves: the same support,
// replicate by replicate. Binary, multistate with an outgroup, ordered
// characters recoded (constant ones give no column but are still drawn) and
// whole character weights; bootstrap and jackknife, also of replicates
// that draw no statement.
TEST(Resampling, PerCharacterReplicatesGiveTheSupportOfTheTriples) {
    std::mt19937_64 random(25);
    std::size_t groupsSeen = 0;
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        // 17 to 20 taxa.
        const int taxa = 17 + test_support::drawBelow(random, 4);
        // The last two: one character, drawn many times or (jackknife) not at all.
        const int characters = trial >= 8 ? 1 : 6 + test_support::drawBelow(random, 10);
        // trial % 4 picks the form: 0 binary, 1 multistate with an outgroup, 2 ordered recoded to
        // binary, 3 binary with whole weights.
        const bool ordered = trial % 4 == 2, multistate = trial % 4 == 1 || ordered;
        Matrix source = structuredMatrix(random, taxa, characters, multistate);
        // The outgroup is set only for unordered multistate input.
        if (multistate && !ordered) source.outgroupIndex = 0;
        if (ordered)
            for (auto& row : source.rows) row[0] = row[0] < 0 ? std::int8_t{-1} : std::int8_t{0};  // no column
        const RecodedMatrix recoded = recodeOrderedMultistate(source);
        // Ordered input goes in as a binary matrix with the map from columns to source characters,
        // so each draw weighs whole source characters, not single recoded columns.
        const StatementInput input = ordered ? StatementInput{recoded.matrix, true, &recoded.sourceCharacterOfColumn,
                                                              recoded.sourceCount}
                                             : StatementInput{source, !multistate};
        const Matrix& converted = input.matrix;
        std::optional<std::vector<float>> weights;
        // Weights are whole numbers 1 to 3, one per converted column, so every score stays an
        // exact sum.
        if (trial % 4 == 3) {
            weights.emplace();
            for (int c = 0; c < converted.characterCount; ++c)
                weights->push_back(static_cast<float>(1 + test_support::drawBelow(random, 3)));
        }
        ConvertOptions options;
        (trial % 2 == 0 ? options.bootstrap : options.jackknife) = 10;
        options.seed = 40 + static_cast<std::uint64_t>(trial);
        options.threads = 1;
        // The draw covers the source characters, including a constant ordered one that yields no
        // column.
        const auto drawn = static_cast<std::size_t>(characters);
        const std::string perTriple = tallyOf(input, drawn, weights, options, false);
        const std::string perCharacter = tallyOf(input, drawn, weights, options, true);
        EXPECT_EQ(perCharacter, perTriple);

        GroupTally tally(taxa);
        // The per-triple tally is decoded into a fresh tally to count its groups above 50.
        ASSERT_TRUE(tally.mergeEncoded(perTriple));
        groupsSeen += tally.table(50.0).size();
    }
    EXPECT_GT(groupsSeen, 8u);
}

}  // namespace
}  // namespace kelvoran
