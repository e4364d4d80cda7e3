// Cancelling and progress of both searches, and statements the search refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

#include "search/search.h"
#include "support/random_statements.h"
#include "search_test_helpers.h"

namespace kelvoran {
namespace {

using namespace test_support;

// Searches that take far longer than the first progress report comes after.
struct LongSearch {
    // A search long enough that cancelling must cut it short.
    int taxa;
    SearchMethod method;
    std::vector<WeightedStatement> statements;
};

// An exact search at 22 taxa and a heuristic one at 300 taxa with 200000 statements. The fixed
// seed makes both repeatable.
std::vector<LongSearch> longSearches() {
    std::mt19937_64 random(9);
    return {{22, SearchMethod::Exact, randomStatements(22, 3000, 3, false, random)},
            {300, SearchMethod::Heuristic, randomStatements(300, 200000, 3, false, random)}};
}

TEST(SearchControl, AFlagSetBeforehandStopsAtOnce) {
    for (const auto& search : longSearches()) {
        // Already set on entry: the result is cancelled with no trees, yet its consensus still
        // spans every taxon.
        std::atomic<bool> cancel{true};
        auto settings = settingsFor(search.method);
        settings.cancel = &cancel;
        const auto result = searchOrFail(search.taxa, search.statements, settings);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(result.trees.empty());
        EXPECT_EQ(result.consensus.taxonCount(), search.taxa);
    }
}

TEST(SearchControl, CancellingFromProgressStopsTheSearch) {
    for (const auto& search : longSearches()) {
        SCOPED_TRACE(search.taxa);
        std::atomic<bool> cancel{false};
        int reportsAfterCancel = 0;
        auto settings = settingsFor(search.method);
        settings.cancel = &cancel;
        // The first report sets the flag; any report after that is counted as work done past
        // cancelling.
        settings.progress = [&](double) {
            if (cancel) ++reportsAfterCancel;
            cancel = true;
        };
        const auto result = searchOrFail(search.taxa, search.statements, settings);
        EXPECT_TRUE(result.cancelled);
        // Reports come at most ten a second, so a second report would mean
        // the search went on for a tenth of a second after the flag.
        EXPECT_EQ(reportsAfterCancel, 0);
    }
}

// Seventeen taxa stay within the exact search's limit, so both methods run on the same statements.
TEST(SearchControl, ProgressRisesToOne) {
    std::mt19937_64 random(4);
    const CharacterModel model{17, 100, 2, 0.3, 0.0};
    const auto statements = evolvedStatements(model, random);
    for (auto method : {SearchMethod::Exact, SearchMethod::Heuristic}) {
        std::vector<double> reports;
        auto settings = settingsFor(method);
        settings.progress = [&](double fraction) { reports.push_back(fraction); };
        searchOrFail(17, statements, settings);
        ASSERT_FALSE(reports.empty());
        // Reports must never fall, and the last must be exactly 1.0.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GE(reports.front(), 0.0);
        EXPECT_EQ(reports.back(), 1.0);
    }
}

TEST(SearchEntry, RefusesMalformedStatements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: third taxon 5 outside 0..4, a negative taxon, a repeated pair taxon, a third equal
    // to a pair taxon, and negative, NaN and infinite weights.
    const WeightedStatement bad[] = {{0, 1, 5, 1}, {-1, 1, 2, 1}, {0, 0, 2, 1}, {0, 1, 1, 1}, {0, 1, 2, -1}, {0, 1, 2, nan},
                                     {0, 1, 2, std::numeric_limits<double>::infinity()}};
    for (const auto& statement : bad) {
        // One statement per call, so each one alone must trigger code -10.
        const auto outcome = findBestTrees(5, {statement}, SearchSettings{});
        ASSERT_TRUE(std::holds_alternative<SearchError>(outcome));
        EXPECT_EQ(std::get<SearchError>(outcome).code, -10);
    }
}

}  // namespace
}  // namespace kelvoran
