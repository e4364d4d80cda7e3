// Group frequencies over replicates: the table's order and GC values, the
// majority-rule tree, support labels and the tally sent between processes.
#include <gtest/gtest.h>

#include <vector>

#include "search/newick.h"
#include "search/support_table.h"

namespace kelvoran {
namespace {

using Groups = std::vector<std::vector<std::int32_t>>;

Tree treeOf(int taxa, Groups clusters) {
    auto tree = Tree::fromClusters(taxa, std::move(clusters));
    EXPECT_TRUE(tree.has_value());
    return tree ? *tree : Tree::star(taxa);
}

// Ten replicates on five taxa: {0,1} in 7, {0,1,2} in 4, {1,2} (against
// {0,1}) in 3, {3,4} in 7, {0,2} (against both {0,1} and {1,2}) in 1.
GroupTally tenReplicates() {
    GroupTally tally(5);
    for (int r = 0; r < 10; ++r) {
        Groups groups;
        if (r < 7) groups.push_back({0, 1});
        if (r < 4) groups.push_back({0, 1, 2});
        if (r >= 7) groups.push_back({1, 2});
        if (r % 10 < 7) groups.push_back({3, 4});
        if (r == 9) groups = {{0, 2}};
        tally.add(groups);
    }
    return tally;
}

TEST(SupportTable, RowsByFrequencyThenSmallestDifferingTaxonWithGc) {
    const GroupTally tally = tenReplicates();
    EXPECT_EQ(tally.replicates(), 10u);
    const std::vector<GroupSupport> rows = tally.table(0);
    ASSERT_EQ(rows.size(), 5u);
    struct Expected {
        Groups::value_type taxa;
        double frequency, gc;
    };
    // {0,1} and {3,4} tie at 70 %: taxon 0 is in the first only.
    // {0,1}: against {1,2} (20 %) and {0,2} (10 %); {1,2} is in replicates
    // 7 and 8 (replicate 9 has {0,2} only).
    const std::vector<Expected> expected = {
        {{0, 1}, 70, 50}, {{3, 4}, 70, 70}, {{0, 1, 2}, 40, 40}, {{1, 2}, 20, -50}, {{0, 2}, 10, -60}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].taxa, expected[i].taxa) << i;
        EXPECT_DOUBLE_EQ(rows[i].frequency, expected[i].frequency) << i;
        EXPECT_DOUBLE_EQ(rows[i].gc, expected[i].gc) << i;
    }
    // The listing threshold keeps groups at exactly the limit.
    EXPECT_EQ(tally.table(20).size(), 4u);
    EXPECT_EQ(tally.table(20.01).size(), 3u);
    // A rival below the threshold is not listed but still counts against a
    // listed group: {0,1} keeps GC 50 although {1,2} is left out.
    const std::vector<GroupSupport> listed = tally.table(25);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].taxa, (Groups::value_type{0, 1}));
    EXPECT_DOUBLE_EQ(listed[0].gc, 50);
}

TEST(SupportTable, SmallestDifferingTaxonIsNotTheLexicographicOrder) {
    GroupTally tally(6);
    tally.add(Groups{{0, 1}, {0, 1, 2}});
    const auto rows = tally.table(0);
    ASSERT_EQ(rows.size(), 2u);
    // Taxon 2 is in {0,1,2} only, so it comes first.
    EXPECT_EQ(rows[0].taxa, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(SupportTable, MajorityRuleKeepsGroupsAboveHalfAndLabelsThem) {
    const GroupTally tally = tenReplicates();
    const Tree majority = tally.majorityRule();
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(toNewick(majority, names, supportLabels(majority, tally)), "((a,b)70,c,(d,e)70);");

    // Exactly half is not a majority.
    GroupTally half(4);
    half.add(Groups{{0, 1}});
    half.add(Groups{{2, 3}});
    EXPECT_EQ(toNewick(half.majorityRule(), {"a", "b", "c", "d"}), "(a,b,c,d);");
}

TEST(SupportTable, LabelsOfATreeIncludeGroupsNeverSeen) {
    const GroupTally tally = tenReplicates();
    const Tree best = treeOf(5, {{0, 1}, {0, 1, 2}, {0, 1, 2, 3}});
    EXPECT_EQ(toNewick(best, {"a", "b", "c", "d", "e"}, supportLabels(best, tally)), "((((a,b)70,c)40,d)0,e);");
}

TEST(SupportTable, RoundedPercentRoundsHalfUp) {
    EXPECT_EQ(roundedPercent(1, 8), 13);     // 12.5
    EXPECT_EQ(roundedPercent(7383, 10000), 74);
    EXPECT_EQ(roundedPercent(1, 3), 33);
    EXPECT_EQ(roundedPercent(2, 3), 67);
    EXPECT_EQ(roundedPercent(0, 0), 0);
}

TEST(SupportTable, TalliesMergedFromTextEqualOneTally) {
    const GroupTally whole = tenReplicates();
    GroupTally first(5), second(5);
    int r = 0;
    // The same replicates split between two tallies.
    for (const Tree& tree : {treeOf(5, {{0, 1}, {3, 4}}), treeOf(5, {{1, 2}})}) {
        (r++ == 0 ? first : second).add(tree);
    }
    GroupTally merged(5);
    ASSERT_TRUE(merged.mergeEncoded(first.encode()));
    ASSERT_TRUE(merged.mergeEncoded(second.encode()));
    EXPECT_EQ(merged.replicates(), 2u);
    EXPECT_EQ(merged.countOf({0, 1}), 1u);
    EXPECT_EQ(merged.countOf({1, 2}), 1u);

    GroupTally again(5);
    ASSERT_TRUE(again.mergeEncoded(whole.encode()));
    EXPECT_EQ(again.encode(), whole.encode());
    EXPECT_FALSE(again.mergeEncoded("x\n"));
    EXPECT_FALSE(again.mergeEncoded("1\n1 0 9\n"));  // taxon out of range
}

}  // namespace
}  // namespace kelvoran
