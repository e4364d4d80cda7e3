// A whole conversion called as a library: Options in, the exit status out,
// the console in string streams. Errors come back as the status and their
// message, never as a process exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/run_kelvoran.h"

namespace kelvoran::testing {
namespace {

struct InProcessRun {
    int status;
    std::string out;
    std::string err;
};

InProcessRun convert(const std::string& path, const std::vector<std::string>& options) {
    std::vector<const char*> argv = {"kelvoran", path.c_str()};
    for (const std::string& option : options) argv.push_back(option.c_str());
    std::ostringstream out, err;
    StreamReport report(out, err);
    ConvertOptions parsed;
    Status status = parseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed, report);
    if (status.ok()) status = kelvoran::convert(parsed, report);
    // The library returns the failure; the program prints it as the last line.
    if (!status.ok()) err << status.message << '\n';
    return {status.code, out.str(), err.str()};
}

TEST(Conversion, RunsAsALibraryAndReportsEveryEndAsItsStatus) {
    TemporaryFolder folder;
    writeFile(folder.file("good.txt"), "a;1;0\nb;1;1\nc;0;1\n");
    writeFile(folder.file("ragged.txt"), "a;1;0\nb;1\n");
    writeFile(folder.file("bad.nex"), "#NEXUS\nbegin data; dimensions ntax=1 nchar=1; format transpose;\n");

    const InProcessRun good = convert(folder.file("good.txt"), {"-nex"});
    EXPECT_EQ(good.status, 0);
    EXPECT_TRUE(good.out.ends_with("Writing output files...\nDone.\n")) << good.out;
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(readFile(folder.file("good.txt.nex")).substr(0, 8), "#NEXUS\r\n");

    const InProcessRun ragged = convert(folder.file("ragged.txt"), {});
    EXPECT_EQ(ragged.status, -8);
    EXPECT_EQ(ragged.err, "Taxon lengths don't match: line 2\n");

    const InProcessRun nexus = convert(folder.file("bad.nex"), {});
    EXPECT_EQ(nexus.status, -12);
    EXPECT_EQ(nexus.err.rfind("Cannot read NEXUS file: ", 0), 0u) << nexus.err;

    const InProcessRun missing = convert(folder.file("none.txt"), {});
    EXPECT_EQ(missing.status, -3);
    EXPECT_EQ(missing.err, "Cannot open input file: " + folder.file("none.txt") +
                               "\nReason: No such file or directory\n");

    // A folder in the way of the PHYLIP file: the run ends there, without "Done.".
    std::filesystem::create_directory(folder.file("good.txt.phy"));
    const InProcessRun blocked = convert(folder.file("good.txt"), {});
    EXPECT_EQ(blocked.status, -11);
    EXPECT_EQ(blocked.err, "Cannot write output file: " + folder.file("good.txt.phy") + "\nReason: Is a directory\n");
    EXPECT_EQ(blocked.out.find("Done."), std::string::npos);
}

}  // namespace
}  // namespace kelvoran::testing
