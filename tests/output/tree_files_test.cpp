// The files of a tree search: trees one per line, the consensus, and the
// fit table, each line ended by CR LF.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/tree_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

TEST(TreeFiles, FitTableWorkedByHand) {
    const std::vector<CharacterFit> fractional = {
        {0, 12, 12, 9},  // 9 of 12 held
        {4, 3, 1.5, 1.5},
        {6, 2, 0, 0},  // no weight: no fit
        {9, 7, 0.333333333333, 0.1},
    };
    EXPECT_EQ(fitTable(fractional, true),
              "character,statements,total,held,fit\r\n"
              "1,12,12,9,0.7500\r\n"
              "5,3,1.5,1.5,1.0000\r\n"
              "7,2,0,0,\r\n"
              "10,7,0.333333333,0.1,0.3000\r\n");
    // Whole counts in full, however large.
    const std::vector<CharacterFit> counts = {{0, 1329111, 1329111, 1329110}, {1, 3, 3, 0}};
    EXPECT_EQ(fitTable(counts, false),
              "character,statements,total,held,fit\r\n"
              "1,1329111,1329111,1329110,1.0000\r\n"
              "2,3,3,0,0.0000\r\n");
}

TEST(TreeFiles, WrittenInOrderWithCrLf) {
    testing::TemporaryFolder folder;
    std::ostringstream out, err;
    StreamReport report(out, err);
    TreeFiles files;
    files.trees = {"((a,b),c);", "(a,(b,c));"};
    files.consensus = "(a,b,c);";
    files.fit = {{0, 1, 1, 1}};
    const std::string base = folder.file("m.txt");
    const std::vector<std::string> written = writeTreeFiles(base, files, report, nullptr);
    EXPECT_EQ(written, (std::vector<std::string>{base + ".tre", base + ".con.tre", base + ".fit.csv"}));
    EXPECT_EQ(testing::readFile(base + ".tre"), "((a,b),c);\r\n(a,(b,c));\r\n");
    EXPECT_EQ(testing::readFile(base + ".con.tre"), "(a,b,c);\r\n");
    EXPECT_EQ(testing::readFile(base + ".fit.csv"), "character,statements,total,held,fit\r\n1,1,1,1,1.0000\r\n");
    EXPECT_EQ(out.str() + err.str(), "");
    // The disk check is told the sizes the files are written with.
    for (const PlannedFile& planned : treeFileSizes(base, files))
        EXPECT_EQ(planned.bytes, testing::readFile(planned.path).size()) << planned.path;
}

}  // namespace
}  // namespace kelvoran
