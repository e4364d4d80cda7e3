// "-outdir=DIR": the files keep their names and go to that folder instead of
// the input's; a folder that is missing or refuses files fails as the first
// file would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/expected_files.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

const std::string kMatrix = "A,1\nB,1\nC,0\nD,0\n";

TEST(OutputFolderEndToEnd, FilesKeepTheirNamesInTheFolder) {
    TemporaryFolder outputs;
    const RunResult same = runKelvoran({"m.txt", "-nex", "-csv"}, {{"m.txt", kMatrix}});
    const RunResult moved = runKelvoran({"m.txt", "-nex", "-csv", "-outdir=" + outputs.path()}, {{"m.txt", kMatrix}});
    EXPECT_EQ(moved.exitCode, 0);
    EXPECT_EQ(moved.out, same.out);
    EXPECT_EQ(moved.err, "");
    EXPECT_TRUE(moved.files.empty()) << "nothing is written next to the input";
    for (const std::string name : {"m.txt.nex", "m.txt.result.csv"}) {
        EXPECT_EQ(readFile(outputs.file(name)), same.files.at(name)) << name;
    }
}

TEST(OutputFolderEndToEnd, OrderedInputWritesBothRunsThere) {
    TemporaryFolder outputs;
    const RunResult moved =
        runKelvoran({"m.txt", "-iom", "-outdir=" + outputs.path() + "/"}, {{"m.txt", "a,0\nb,1\nc,2\nd,2\n"}});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_NE(moved.out.find("Source file: " + outputs.path() + "/m.txt.bin\n"), std::string::npos) << moved.out;
    EXPECT_TRUE(std::filesystem::exists(outputs.file("m.txt.bin")));
    EXPECT_TRUE(std::filesystem::exists(outputs.file("m.txt.bin.phy")));
    EXPECT_TRUE(moved.files.empty());
}

TEST(OutputFolderEndToEnd, AMissingFolderFailsAtTheFirstFile) {
    const RunResult run = runKelvoran({"m.txt", "-nex", "-outdir=no/such/folder"}, {{"m.txt", kMatrix}});
    EXPECT_EQ(run.exitCode, -11);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "Cannot write output file: no/such/folder/m.txt.nex\n");
    EXPECT_EQ(run.out.find("Done."), std::string::npos);
    EXPECT_TRUE(run.files.empty());
}

}  // namespace
}  // namespace kelvoran::testing
