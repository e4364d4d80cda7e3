#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvoran {

// A file a run is about to write, and its size.
struct PlannedFile {
    std::string path;
    std::uint64_t bytes;
};

// The bytes of the filesystem holding folder that a user without privileges
// may still fill; nothing when that cannot be told.
std::optional<std::uint64_t> freeBytesIn(const std::string& folder);

using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

// Ends the run (-10) before any of the files is written when, in some folder,
// they would take more than its filesystem has free. Each file counts in the
// folder it will land in (a symlink's target's); a name that is no regular
// file (a device, a pipe) takes no room. A folder whose free space cannot be
// told is not checked: the write itself will say what is wrong. The message
// suggests -pool unless it was given (poolGiven).
void ensureRoomFor(const std::vector<PlannedFile>& files, const FreeSpaceProbe& freeBytes = freeBytesIn,
                   bool poolGiven = false);

}  // namespace kelvoran
