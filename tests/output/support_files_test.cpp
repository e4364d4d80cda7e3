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

// Each name a spreadsheet would run gets a "'" first, inside the cell's
// quotes where the cell is quoted.
TEST(SupportFiles, TableGuardsNamesASpreadsheetWouldRun) {
    const std::vector<ConversionSummary::GroupSupport> rows = {{{0, 1}, 60, 60}, {{1, 2}, 40, 20}, {{2, 3}, 30, 30}};
    const std::vector<std::string> names = {"@SUM(1)", "b", "@x,y", "'=q'"};
    EXPECT_EQ(supportTable(rows, names),
              "group,frequency,gc,taxa,names\r\n"
              "1,60.0,60.0,1 2,'@SUM(1)|b\r\n"
              "2,40.0,20.0,2 3,\"b|'@x,y\"\r\n"
              "3,30.0,30.0,3 4,\"'@x,y|'=q'\"\r\n");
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
    EXPECT_NE(svg.find(">bad\xEF\xBF\xBD\xEF\xBF\xBD</text>"), std::string::npos);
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
    // No control character of a name reaches the terminal the text is drawn
    // on: each shown as printable() shows it, the drawing's lines kept whole.
    tree.names = {"a\x1b]0;title\x07", "b\nc\x1b[2J", "d\xC2\x9B\x9B"};
    EXPECT_EQ(textCladogram(tree),
              "+--+--- a\\x1b]0;title\\x07\n"
              "|  \\--- b\\x0ac\\x1b[2J\n"
              "\\------ d\\xc2\\x9b\\x9b\n");
}

// Names an XML reader refuses as they are (no UTF-8, or characters XML 1.0
// forbids) or that a picture has no use for: each drawn with U+FFFD where
// the bytes are, one per step of the decoder; XML's blanks drawn as a blank.
TEST(TreeDrawing, SvgDrawsWhatXmlCannotHoldAsReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string name, drawn;
    };
    const std::vector<Case> cases = {
        {"a\xC0\x80", "a" + r + r},                  // overlong NUL
        {"a\xED\xA0\x80", "a" + r + r + r},          // surrogate U+D800
        {"a\xEF\xBF\xBE", "a" + r},                  // noncharacter U+FFFE
        {"a\xEF\xBF\xBF", "a" + r},                  // noncharacter U+FFFF
        {"a\xEF\xB7\x90", "a" + r},                  // noncharacter U+FDD0
        {"a\xF4\x8F\xBF\xBF", "a" + r},              // noncharacter U+10FFFF
        {"a\xF5\x80\x80\x80", "a" + r + r + r + r},  // beyond U+10FFFF
        {"a\xE2\x82", "a" + r},                      // cut short
        {"a\x01\x1b[2J\x7f", "a" + r + r + "[2J" + r},
        {"a\xC2\x9B", "a" + r},                      // C1 control
        {"a\tb\nc\rd", "a b c d"},
        {"\xC3\xA9\xF0\x9F\x90\xB8" + r, "\xC3\xA9\xF0\x9F\x90\xB8" + r},  // kept
    };
    DrawnTree tree = caterpillar(static_cast<int>(cases.size()));
    for (std::size_t t = 0; t < cases.size(); ++t) tree.names[t] = cases[t].name;
    const std::string svg = svgCladogram(tree, "title \xC0\x80");
    for (const Case& c : cases) EXPECT_NE(svg.find(">" + c.drawn + "</text>"), std::string::npos) << c.drawn;
    EXPECT_NE(svg.find(">title " + r + r + "</text>"), std::string::npos);
}

}  // namespace
}  // namespace kelvoran
