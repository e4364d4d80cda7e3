// Ties under -fw judged exactly: on random binary matrices the exact search's
// count of optimal trees and their consensus equal those of enumerating every
// tree with the weights as exact fractions (2/n for a character with n taxa
// in state 1; the mean of those for characters with a missing entry or no
// statement), so trees whose scores are equal fractions summed in different
// orders are both optimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kelvoran.h"
#include "search/tree_count.h"
#include "support/all_trees.h"
#include "support/newick_reader.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

using test_support::ClusterMasks;

struct Fraction {
    __int128 num = 0, den = 1;
    static __int128 gcd(__int128 a, __int128 b) {
        if (a < 0) a = -a;
        while (b != 0) a = std::exchange(b, a % b);
        return a == 0 ? 1 : a;
    }
    Fraction(__int128 n = 0, __int128 d = 1) {
        const __int128 g = gcd(n, d);
        num = n / g;
        den = d / g;
    }
    Fraction operator+(const Fraction& o) const { return {num * o.den + o.num * den, den * o.den}; }
    Fraction operator/(__int128 k) const { return {num, den * k}; }
    bool operator==(const Fraction& o) const { return num == o.num && den == o.den; }
    bool operator<(const Fraction& o) const { return num * o.den < o.num * den; }
    double value() const { return static_cast<double>(num) / static_cast<double>(den); }
};

// Per character: 2/n, or the mean of those where the rule gives none; empty
// when no character has a weight (the run then searches with weight 1).
std::vector<Fraction> exactWeights(const std::vector<std::string>& rows) {
    const std::size_t characters = rows.front().size();
    const auto taxa = static_cast<std::int64_t>(rows.size());
    std::vector<Fraction> weights(characters);
    std::vector<bool> valid(characters, false);
    Fraction sum;
    int validCount = 0;
    for (std::size_t c = 0; c < characters; ++c) {
        std::int64_t ones = 0;
        bool missing = false;
        for (const auto& row : rows) {
            missing = missing || row[c] == '?';
            ones += row[c] == '1';
        }
        if (missing || ones < 2 || ones == taxa) continue;
        weights[c] = Fraction(2, ones);
        valid[c] = true;
        sum = sum + weights[c];
        ++validCount;
    }
    if (validCount == 0) return {};
    for (std::size_t c = 0; c < characters; ++c)
        if (!valid[c]) weights[c] = sum / validCount;
    return weights;
}

std::vector<std::uint32_t> clustersOfNewick(const std::string& text, const std::vector<std::string>& names) {
    const auto masks = test_support::clusterMasksOfNewick(text, names);
    EXPECT_TRUE(masks.has_value()) << text;
    return masks.value_or(std::vector<std::uint32_t>{});
}

struct Exact {
    Fraction best{-1};
    TreeCount count = 0;
    std::vector<std::uint32_t> consensus;
};

Exact enumerateExactly(int taxa, const StatementTable& table, const std::vector<Fraction>& weights) {
    Exact e;
    std::vector<ClusterMasks> optimal;
    test_support::forEachRootedBinaryTree(taxa, [&](const ClusterMasks& inner) {
        Fraction score;
        for (std::size_t s = 0; s < table.third.size(); ++s) {
            WeightedStatement statement{table.pairFirst[s], table.pairSecond[s], table.third[s], 1};
            if (test_support::scoreOfClusters(inner, {statement}) == 1)
                score = score + (weights.empty() ? Fraction(1) : weights[static_cast<std::size_t>(table.sourceCharacter[s])]);
        }
        if (e.best < score) {
            e.best = score;
            optimal.clear();
        }
        if (score == e.best) optimal.push_back(inner);
    });
    e.count = optimal.size();
    const std::uint32_t all = (1u << taxa) - 1;
    for (std::uint32_t candidate : optimal.front()) {
        bool everywhere = candidate != all;
        for (const ClusterMasks& tree : optimal)
            everywhere = everywhere && std::find(tree.begin(), tree.end(), candidate) != tree.end();
        if (everywhere) e.consensus.push_back(candidate);
    }
    std::sort(e.consensus.begin(), e.consensus.end());
    return e;
}

// Both searches keep every tree within the tie tolerance of the best: the
// exact one, and the heuristic one on matrices small enough for its plateau
// walk to reach every optimal tree, with room for all of them.
class FractionalTies : public ::testing::TestWithParam<TreeSearch> {};

INSTANTIATE_TEST_SUITE_P(Searches, FractionalTies, ::testing::Values(TreeSearch::Exact, TreeSearch::Heuristic),
                         [](const ::testing::TestParamInfo<TreeSearch>& info) {
                             return info.param == TreeSearch::Exact ? "Exact" : "Heuristic";
                         });

TEST_P(FractionalTies, OptimalTreesAndConsensusAgreeWithExactFractions) {
    std::mt19937 random(25);
    testing::TemporaryFolder folder;
    int tiesAcrossCharacters = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int taxa = 5 + static_cast<int>(random() % 3);
        const int characters = 2 + static_cast<int>(random() % 5);
        std::vector<std::string> names, rows(static_cast<std::size_t>(taxa));
        std::string text;
        for (int t = 0; t < taxa; ++t) {
            std::string& row = rows[static_cast<std::size_t>(t)];
            for (int c = 0; c < characters; ++c) row.push_back("00111?"[random() % (trial % 2 ? 5 : 6)]);
            names.push_back(std::string("t").append(std::to_string(t)));
            text.append(names.back());
            for (char cell : row) text.append(1, ',').append(1, cell);
            text.append(1, '\n');
        }
        ConvertOptions options;
        options.inputPath = folder.file(std::string("m").append(std::to_string(trial)).append(".txt"));
        options.inputType = InputType::Binary;
        options.tree = GetParam();
        options.maxTrees = ConvertOptions::kLargestMaxTrees;
        options.fractionalWeights = true;
        testing::writeFile(options.inputPath, text);
        SCOPED_TRACE(text);

        std::ostringstream out, err;
        StreamReport report(out, err);
        ConversionSummary summary;
        ASSERT_TRUE(checkOptions(options, report).ok());
        const Status status = convert(options, report, &summary);
        ConvertOptions listing = options;
        listing.tree = TreeSearch::Off;
        StatementTable table;
        ASSERT_TRUE(listStatements(listing, report, table).ok());
        // Nothing to search is said, not searched.
        if (table.third.empty()) {
            EXPECT_EQ(status.code, exit_code::kNoStatement);
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.message;

        const std::vector<Fraction> weights = exactWeights(rows);
        const Exact expected = enumerateExactly(taxa, table, weights);
        EXPECT_NEAR(summary.score, expected.best.value(), 1e-12 * std::max(1.0, summary.total));
        // The heuristic search counts the trees it found, not every optimal one.
        if (GetParam() == TreeSearch::Exact) {
            EXPECT_EQ(summary.optimalTreeCount, formatCount(expected.count));
        }
        EXPECT_EQ(summary.trees.size(), expected.count);
        EXPECT_EQ(clustersOfNewick(summary.consensus, names), expected.consensus);
        if (expected.count > 1 && !weights.empty()) ++tiesAcrossCharacters;
    }
    // Ties among fractional scores must have been tried, not just run past.
    EXPECT_GT(tiesAcrossCharacters, 50);
}

}  // namespace
}  // namespace kelvoran
