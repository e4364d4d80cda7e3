// "-tree" through the library on small random matrices of every input kind:
// the exact search's best score, number of optimal trees and strict
// consensus equal those of enumerating every rooted binary tree on the
// statements the same run lists; every tree written holds the best score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// One input kind and the alphabet its cells are drawn from; each position in symbols is equally
// likely, so the second 1 in "0011?" doubles the chance of a 1, and "?" puts missing cells into
// the matrix.
struct KindCase {
    InputType kind;
    std::string symbols;  // a cell is drawn from these
};

// Built once on the first call; trials index it by trial % 6, so each of the six kinds gets 30 of
// the 180 trials.
const std::vector<KindCase>& kinds() {
    static const std::vector<KindCase> list = {
        {InputType::Binary, "0011?"},
        {InputType::Integer, "01233?"},
        {InputType::UnorderedMultistate, "0122?"},
        {InputType::OrderedMultistate, "01223?"},
        {InputType::DnaRna, "ACGTT?"},
        {InputType::Protein, "ACDEK?"},
    };
    return list;
}

// The clusters of a written tree, the whole set and single taxa left out.
std::vector<std::uint32_t> clustersOfNewick(const std::string& text, const std::vector<std::string>& names) {
    // A Newick text that does not parse records a failure and yields no clusters, so the
    // comparison that follows fails rather than reading an empty optional.
    const auto masks = test_support::clusterMasksOfNewick(text, names);
    EXPECT_TRUE(masks.has_value()) << text;
    return masks.value_or(std::vector<std::uint32_t>{});
}

struct Enumerated {
    double best = -1;
    TreeCount count = 0;
    std::vector<std::uint32_t> consensus;  // clusters of every optimal tree
};

// Keeps a running list of trees within tolerance of the best score so far, and a score higher by
// more than the tolerance clears the list and becomes the new best. The tolerance scales with the
// total weight, so a total of 12 allows 1.2e-8.
Enumerated enumerate(int taxa, const std::vector<WeightedStatement>& statements, double total) {
    Enumerated e;
    // Mask of every taxon, e.g. 3 taxa give 0b111 = 7; the consensus leaves it out, as the
    // clusters read from a written tree leave it out.
    const std::uint32_t all = (1u << taxa) - 1;
    std::vector<ClusterMasks> optimal;
    const double tolerance = 1e-9 * total;
    test_support::forEachRootedBinaryTree(taxa, [&](const ClusterMasks& inner) {
        const double score = test_support::scoreOfClusters(inner, statements);
        // The tree that sets a new best is not pushed here: the next check pushes it, since its
        // score now differs from best by zero.
        if (score > e.best + tolerance) {
            e.best = score;
            optimal.clear();
        }
        if (std::fabs(score - e.best) <= tolerance) optimal.push_back(inner);
    });
    e.count = optimal.size();
    // A cluster found in every optimal tree is also in the first one, so only the first tree's
    // clusters need testing.
    for (std::uint32_t candidate : optimal.front()) {
        if (candidate == all) continue;
        bool everywhere = true;
        for (const ClusterMasks& tree : optimal) {
            everywhere = everywhere && std::find(tree.begin(), tree.end(), candidate) != tree.end();
        }
        if (everywhere) e.consensus.push_back(candidate);
    }
    // Ascending mask order; the consensus is compared as a whole vector, so the order counts.
    std::sort(e.consensus.begin(), e.consensus.end());
    return e;
}

// The fixed seed gives the same 180 matrices on every run; the draws happen in a fixed order, so
// adding or moving one changes every later matrix.
TEST(TreeSearchConversion, ExactSearchEqualsTheEnumerationOfEveryTree) {
    std::mt19937 random(20261212);
    testing::TemporaryFolder folder;
    int searched = 0;
    int nothingToSearch = 0;
    for (int trial = 0; trial < 180; ++trial) {
        const KindCase& kind = kinds()[static_cast<std::size_t>(trial) % kinds().size()];
        // 3 to 7 taxa, now and then 8 (135,135 trees to enumerate).
        const int taxa = trial % 30 == 29 ? 8 : 3 + static_cast<int>(random() % 5);
        const int characters = 1 + static_cast<int>(random() % 6);
        std::vector<std::string> names;
        std::string text;
        // Each row is a name t0, t1, ... followed by comma-separated cells, e.g. "t0,1,?,0" for
        // three characters.
        for (int t = 0; t < taxa; ++t) {
            std::string name = "t";
            name += std::to_string(t);
            names.push_back(name);
            text += names.back();
            for (int c = 0; c < characters; ++c) {
                text += ',';
                text += kind.symbols[random() % kind.symbols.size()];
            }
            text += '\n';
        }
        ConvertOptions options;
        std::string file = "m";
        file += std::to_string(trial);
        file += ".txt";
        options.inputPath = folder.file(file);
        options.inputType = kind.kind;
        options.tree = TreeSearch::Exact;
        options.fractionalWeights = random() % 3 == 0;
        options.uniquePerStatement = random() % 3 == 0;
        options.outRow = random() % 4 == 0;
        if (random() % 4 == 0) {
            text += "Out,";
            text += names[random() % names.size()];
            text += '\n';
        }
        testing::writeFile(options.inputPath, text);
        SCOPED_TRACE(text);

        std::ostringstream out, err;
        StreamReport report(out, err);
        ASSERT_TRUE(checkOptions(options, report).ok());
        ConversionSummary summary;
        // The status is checked only after the listing, because the code it must carry depends on
        // whether any statement exists.
        const Status status = convert(options, report, &summary);
        // The same options with the search off list the statements this run scores, so the
        // expected values come from the run's own statements.
        ConvertOptions listing = options;
        listing.tree = TreeSearch::Off;
        StatementTable table;
        ASSERT_TRUE(listStatements(listing, report, table).ok());
        // Nothing to search is said, not searched.
        if (table.weight.empty()) {
            EXPECT_EQ(status.code, exit_code::kNoStatement);
            ++nothingToSearch;
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.message;
        ASSERT_TRUE(summary.searched);
        std::vector<WeightedStatement> statements;
        double total = 0;
        for (std::size_t s = 0; s < table.weight.size(); ++s) {
            // The table holds parallel columns, and index s of each column makes up one statement.
            statements.push_back({table.pairFirst[s], table.pairSecond[s], table.third[s], table.weight[s]});
            total += table.weight[s];
        }
        // The listing gives -fw weights in single precision, the search
        // works in double: ties under -fw are checked against exact
        // fractions in fractional_ties_test.cpp.
        const bool fractional = options.fractionalWeights;
        // max(1, total) keeps a floor: a total of 0.5 still allows 1e-9, and a total of 40 under
        // -fw allows 4e-5.
        const double near = (fractional ? 1e-6 : 1e-9) * std::max(1.0, total);
        EXPECT_NEAR(summary.total, total, near);

        const Enumerated expected = enumerate(taxa, statements, total);
        EXPECT_NEAR(summary.score, expected.best, near);
        // Which trees tie depends on the last bits of the weights, so the count and the consensus
        // are compared only with whole weights.
        if (!fractional) {
            // The summary holds the count as text, so the enumerated count goes through the same
            // formatting.
            EXPECT_EQ(summary.optimalTreeCount, formatCount(expected.count));
            EXPECT_EQ(clustersOfNewick(summary.consensus, names), expected.consensus);
        }
        ASSERT_FALSE(summary.trees.empty());
        for (const std::string& tree : summary.trees) {
            ClusterMasks inner = clustersOfNewick(tree, names);
            // The whole set is added back so that the clusters are scored the way the enumeration
            // scored them.
            inner.push_back((1u << taxa) - 1);
            EXPECT_NEAR(test_support::scoreOfClusters(inner, statements), expected.best, near) << tree;
        }
        ++searched;
    }
    // A trial that reaches the end either searched or had nothing to search; any failed ASSERT
    // ends the test before this line.
    EXPECT_EQ(searched + nothingToSearch, 180);
    // At least 150 trials must have statements, so mostly empty tables cannot let the test pass
    // without checking the search.
    EXPECT_GT(searched, 150);
}

}  // namespace
}  // namespace kelvoran
