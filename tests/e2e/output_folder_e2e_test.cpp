// "-outdir=DIR": the files keep their names and go to that folder instead of
// the input's; a missing folder is made, with its parents; a folder that
// refuses files ends the run before any work, as the first file would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

TEST(OutputFolderEndToEnd, AMissingFolderIsMadeWithItsParents) {
    TemporaryFolder outputs;
    const std::string folder = outputs.file("new/sub/folder");
    const RunResult run = runKelvoran({"m.txt", "-nex", "-outdir=" + folder}, {{"m.txt", kMatrix}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/m.txt.nex"));
}

// Every file of the run is checked before the matrix is read, so a search
// never runs for files that cannot be written.
TEST(OutputFolderEndToEnd, AFolderThatIsAFileEndsTheRunBeforeAnyWork) {
    const std::vector<std::vector<std::string>> runs = {
        {"m.txt", "-nex", "-outdir=plain"},
        {"m.txt", "-tree", "-outdir=plain"},
        {"m.txt", "-iom", "-outdir=plain/below"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments[1]);
        const RunResult run = runKelvoran(arguments, {{"m.txt", kMatrix}, {"plain", "a file"}});
        EXPECT_EQ(run.exitCode, -11);
        const std::string first = arguments[1] == "-nex"    ? "plain/m.txt.nex"
                                  : arguments[1] == "-tree" ? "plain/m.txt.tre"
                                                            : "plain/below/m.txt.bin";
        EXPECT_EQ(run.err, "Cannot write output file: " + first + "\nReason: Not a directory\n");
        EXPECT_EQ(run.out, kBanner + "Source file: m.txt\n");
        EXPECT_TRUE(run.files.empty());
    }
}

}  // namespace
}  // namespace kelvoran::testing
