#include "output/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "core/failure.h"
#include "core/printable.h"
#include "output/output_file.h"

namespace kelvoran {
namespace {

// The folder the file will be written in, or nothing when it takes no room
// there: an existing name that is no regular file, or a symlink that leads
// nowhere (its write fails on its own).
std::optional<std::string> landingFolder(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return folderOf(path);
    if (S_ISLNK(named.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return std::nullopt;
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
        return folderOf(resolved);
    }
    if (!S_ISREG(named.st_mode)) return std::nullopt;
    return folderOf(path);
}

}  // namespace

std::optional<std::uint64_t> freeBytesIn(const std::string& folder) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
}

void ensureRoomFor(const std::vector<PlannedFile>& files, const FreeSpaceProbe& freeBytes, bool poolGiven) {
    // Per folder, in the order the files come: the bytes they need.
    std::vector<std::pair<std::string, std::uint64_t>> needed;
    for (const PlannedFile& file : files) {
        const std::optional<std::string> folder = landingFolder(file.path);
        if (!folder) continue;
        auto found = needed.begin();
        while (found != needed.end() && found->first != *folder) ++found;
        if (found == needed.end()) {
            needed.emplace_back(*folder, 0);
            found = needed.end() - 1;
        }
        // No sum of real file sizes comes near the limit; saturate anyway.
        found->second = found->second > UINT64_MAX - file.bytes ? UINT64_MAX : found->second + file.bytes;
    }
    for (const auto& [folder, bytes] : needed) {
        const std::optional<std::uint64_t> available = freeBytes(folder);
        if (!available || bytes <= *available) continue;
        fail(exit_code::kRunError, "Error: the output files need " + std::to_string(bytes) + " bytes, " +
                                       printable(folder) + " has " + std::to_string(*available) + " bytes free" +
                                       (poolGiven ? "" : " (-pool merges repeated statements)"));
    }
}

}  // namespace kelvoran
