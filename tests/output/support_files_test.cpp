// The group table's text and the pictures of a tree.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "output/support_files.h"
#include "output/tree_drawing.h"

namespace kelvoran {
namespace {

TEST(SupportFiles, TableRowsNumberedWithOneDecimalAndQuotedNames) {
    const std::vector<ConversionSummary::GroupSupport> rows = {
        {{0, 1}, 73.83, 50.0}, {{1, 2, 3}, 5.0, -0.04}, {{2, 3}, 66.666, 66.666}};
    const std::vector<std::string> names = {"a", "'b, c'", "d", "'say \"e\"'"};
    EXPECT_EQ(supportTable(rows, names),
              "group,frequency,gc,taxa,names\r\n"
              "1,73.8,50.0,1 2,\"a|'b, c'\"\r\n"
              "2,5.0,0.0,2 3 4,\"'b, c'|d|'say \"\"e\"\"'\"\r\n"
              "3,66.7,66.7,3 4,\"d|'say \"\"e\"\"'\"\r\n");
}

DrawnTree caterpillar(int taxa) {
    // ((((0,1),2),3)...): node taxa+k joins node (k==0 ? 0 : taxa+k-1) and taxon k+1.
    DrawnTree tree;
    tree.taxonCount = taxa;
    tree.children.resize(static_cast<std::size_t>(2 * taxa - 1));
    for (int k = 0; k + 1 < taxa; ++k)
        tree.children[static_cast<std::size_t>(taxa + k)] = {k == 0 ? 0 : taxa + k - 1, k + 1};
    tree.root = 2 * taxa - 2;
    for (int t = 0; t < taxa; ++t) tree.names.push_back("taxon " + std::to_string(t));
    return tree;
}

TEST(TreeDrawing, SvgEscapesNamesAndGrowsWithTaxaWithoutOverlap) {
    DrawnTree tree = caterpillar(3);
    tree.names = {"A & B <x>", "O'Brien \"q\"", std::string("bad\xff\x01", 5)};
    tree.labels = {"", "", "", "87", ""};
    const std::string svg = svgCladogram(tree, "score 3 of 4 & more");
    EXPECT_NE(svg.find(">A &amp; B &lt;x&gt;</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">O&apos;Brien &quot;q&quot;</text>"), std::string::npos);
    EXPECT_NE(svg.find(">bad\xEF\xBF\xBD </text>"), std::string::npos);
    EXPECT_NE(svg.find(">87</text>"), std::string::npos);
    EXPECT_NE(svg.find("score 3 of 4 &amp; more"), std::string::npos);

    // 500 taxa: every name on a row of its own, at least 14 pixels apart,
    // and inside the picture's height.
    const std::string big = svgCladogram(caterpillar(500), "big");
    // Each name's text element: <text x="X" y="Y">taxon ...
    std::set<double> rows;
    for (std::size_t at = big.find("\">taxon "); at != std::string::npos; at = big.find("\">taxon ", at + 1)) {
        const std::size_t y = big.rfind(" y=\"", at);
        ASSERT_NE(y, std::string::npos);
        rows.insert(std::stod(big.substr(y + 4, at - y - 4)));
    }
    ASSERT_EQ(rows.size(), 500u);
    double previous = -100;
    for (double y : rows) {
        EXPECT_GE(y - previous, 14.0);
        previous = y;
    }
    const std::size_t height = big.find("height=\"");
    ASSERT_NE(height, std::string::npos);
    EXPECT_GT(std::stod(big.substr(height + 8)), previous);
}

TEST(TreeDrawing, TextCladogramOneTaxonALine) {
    DrawnTree tree = caterpillar(3);
    tree.names = {"a", "b", "c"};
    EXPECT_EQ(textCladogram(tree),
              "+--+--- a\n"
              "|  \\--- b\n"
              "\\------ c\n");
}

}  // namespace
}  // namespace kelvoran
