// The disk check with the free space given by the test: the sum per folder
// against it, the exact message, and which names take no room.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/failure.h"
#include "output/disk_space.h"
#include "support/run_kelvoran.h"

namespace kelvoran {
namespace {

namespace fs = std::filesystem;

// The message the check ends the run with, or "" when it lets it go on.
std::string check(const std::vector<PlannedFile>& files, const std::map<std::string, std::uint64_t>& freeByFolder,
                  std::vector<std::string>* asked = nullptr, bool poolGiven = false) {
    try {
        ensureRoomFor(
            files,
            [&](const std::string& folder) -> std::optional<std::uint64_t> {
                if (asked != nullptr) asked->push_back(folder);
                const auto found = freeByFolder.find(folder);
                if (found == freeByFolder.end()) return std::nullopt;
                return found->second;
            },
            poolGiven);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, exit_code::kRunError);
        return failure.message;
    }
    return "";
}

TEST(DiskSpace, TheFilesOfAFolderMustFitItsFreeSpace) {
    testing::TemporaryFolder folder;
    const std::string a = folder.file("m.txt.phy");
    const std::string b = folder.file("m.txt.nex");
    const std::map<std::string, std::uint64_t> roomFor150 = {{folder.path(), 150}};
    EXPECT_EQ(check({{a, 100}, {b, 50}}, roomFor150), "");
    EXPECT_EQ(check({{a, 100}, {b, 51}}, roomFor150),
              "Error: the output files need 151 bytes, " + folder.path() +
                  " has 150 bytes free (-pool merges repeated statements)");
    // Relative names: the folder as given, "." for none.
    EXPECT_EQ(check({{"m.txt.phy", 7}}, {{".", 6}}),
              "Error: the output files need 7 bytes, . has 6 bytes free (-pool merges repeated statements)");
    // -pool given: nothing to suggest.
    EXPECT_EQ(check({{"m.txt.phy", 7}}, {{".", 6}}, nullptr, true), "Error: the output files need 7 bytes, . has 6 bytes free");
    // Free space that cannot be told: nothing to check against.
    EXPECT_EQ(check({{a, 1ull << 62}}, {}), "");
    // Sums that would overflow still fail.
    EXPECT_NE(check({{a, UINT64_MAX}, {b, UINT64_MAX}}, {{folder.path(), UINT64_MAX - 1}}), "");
}

TEST(DiskSpace, NamesThatAreNoRegularFileTakeNoRoomAndLinksCountWhereTheyLead) {
    testing::TemporaryFolder folder;
    testing::TemporaryFolder elsewhere;
    fs::create_symlink("/dev/null", folder.file("null.phy"));
    fs::create_directory(folder.file("dir.phy"));
    fs::create_symlink(folder.file("missing"), folder.file("dangling.phy"));
    testing::writeFile(elsewhere.file("target.nex"), "old");
    fs::create_symlink(elsewhere.file("target.nex"), folder.file("m.txt.nex"));
    std::vector<std::string> asked;
    EXPECT_EQ(check({{folder.file("null.phy"), 1ull << 50},
                     {folder.file("dir.phy"), 1ull << 50},
                     {folder.file("dangling.phy"), 1ull << 50},
                     {folder.file("m.txt.nex"), 10}},
                    {{folder.path(), 0}, {fs::canonical(elsewhere.path()).string(), 10}}, &asked),
              "");
    EXPECT_EQ(asked, std::vector<std::string>{fs::canonical(elsewhere.path()).string()});
}

TEST(DiskSpace, TheSystemTellsTheFreeSpaceOfAnExistingFolder) {
    testing::TemporaryFolder folder;
    EXPECT_TRUE(freeBytesIn(folder.path()).has_value());
    EXPECT_FALSE(freeBytesIn(folder.file("no such folder")).has_value());
}

}  // namespace
}  // namespace kelvoran
