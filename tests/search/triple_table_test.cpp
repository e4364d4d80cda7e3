// The table statements are summed into: the same sums and order whether it
// is dense or hashed.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "search/search_limits.h"
#include "search/triple_table.h"

namespace kelvoran {
namespace {

struct Row {
    int a, b, c;
    double outA, outB, outC;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const TripleTable& table) {
    std::vector<Row> rows;
    table.forEach([&](int a, int b, int c, const TripleWeights& w) { rows.push_back({a, b, c, w.outA, w.outB, w.outC}); });
    return rows;
}

TEST(TripleTable, SumsEachPairAndThirdWhicheverWayThePairIsWritten) {
    TripleTable table(4);
    table.add(1, 0, 2, 1.5);
    table.add(0, 1, 2, 2);
    table.add(0, 1, 3, 1);
    table.add(2, 3, 0, 0);  // weight 0: no triple
    table.add(3, 2, 1, 0.25);
    table.add(2, 0, 1, 0.5);
    table.seal();
    const std::vector<Row> expected = {{0, 1, 2, 0, 0.5, 3.5}, {0, 1, 3, 0, 0, 1}, {1, 2, 3, 0.25, 0, 0}};
    EXPECT_EQ(rowsOf(table), expected);
    EXPECT_EQ(table.total(), 5.25);
    EXPECT_EQ(table.tripleCount(), 3u);
}

TEST(TripleTable, DenseAndHashedGiveTheSameRowsInTheSameOrder) {
    // Taxa beyond the dense limit only reach the hashed table; the dense one
    // sees the same statements renumbered into its range.
    const int hashedTaxa = kLargestDenseTripleTable + 40;
    std::mt19937_64 random(5);
    TripleTable hashed(hashedTaxa), dense(kLargestDenseTripleTable);
    std::vector<std::tuple<int, int, int, double>> statements;
    for (int i = 0; i < 20000; ++i) {
        const int a = static_cast<int>(random() % 60), b = static_cast<int>(random() % 60), c = static_cast<int>(random() % 60);
        if (a == b || a == c || b == c) continue;
        const double weight = static_cast<double>(random() % 7) / 3.0;
        hashed.add(a, b, c, weight);
        dense.add(a, b, c, weight);
    }
    hashed.add(hashedTaxa - 1, hashedTaxa - 2, 0, 1);
    hashed.seal();
    dense.seal();
    auto rows = rowsOf(hashed);
    EXPECT_EQ(rows.back(), (Row{0, hashedTaxa - 2, hashedTaxa - 1, 1, 0, 0}));
    rows.pop_back();
    EXPECT_EQ(rows, rowsOf(dense));
    EXPECT_EQ(hashed.total(), dense.total() + 1);
}

}  // namespace
}  // namespace kelvoran
