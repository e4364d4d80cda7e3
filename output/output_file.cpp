#include "output/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/failure.h"
#include "core/printable.h"

namespace kelvoran {
namespace {

// More links than this in a row are a loop, as the system counts them.
constexpr int kMaxLinkHops = 40;

// Follows path while it is a symlink. Returns the name the last link points
// to (which may not exist), or "" with errno set when a link cannot be read.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat named {};
        if (::lstat(current.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return current;
        std::string link(named.st_size > 0 ? static_cast<std::size_t>(named.st_size) + 1 : 4096, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) return "";
        link.resize(static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : folderOf(current) + "/" + link;
    }
    errno = ELOOP;
    return "";
}

// A random name that no earlier run used and that is short, so that the
// longest output name still has room in its folder.
std::string temporaryName() {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // No random source: a name from the clock, the process and a count,
        // still created exclusively.
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t mixed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (static_cast<std::uint64_t>(::getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mixed);
            mixed = (mixed >> 8) | (mixed << 56);
        }
    }
    std::string name = ".kelvoran-";
    for (unsigned char byte : random) name += kLetters[byte % kLetters.size()];
    return name;
}

// A new file in folder under a random name, created exclusively and never
// through a symlink, so that nothing planted there is followed or reused.
// -1 with errno set when the folder takes no new file.
int createTemporary(const std::string& folder, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + "/" + temporaryName();
        const int descriptor =
            ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The file an output name leads to, and what is there now.
struct OutputTarget {
    std::string target;  // the name, or where its symlinks lead
    bool isLink = false;
    bool exists = false;
    struct stat existing {};
    int error = 0;  // the reason the name cannot be written, found so far
};

OutputTarget resolveOutputTarget(const std::string& path) {
    OutputTarget resolved;
    struct stat named {};
    resolved.isLink = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
    resolved.target = resolved.isLink ? followLinks(path) : path;
    if (resolved.target.empty()) {
        resolved.error = errno;
        return resolved;
    }
    resolved.exists = ::lstat(resolved.target.c_str(), &resolved.existing) == 0;
    // A dangling link must not create a file wherever it happens to point.
    if (!resolved.exists && (resolved.isLink || errno != ENOENT)) resolved.error = errno;
    return resolved;
}

// A folder that refused a new file (reason) may still hold a file of that
// name to rewrite in place.
bool rewritableInPlace(const OutputTarget& resolved, int reason) {
    return resolved.exists && !resolved.isLink && (reason == EACCES || reason == EPERM);
}

}  // namespace

void checkOutputFile(const std::string& path) {
    const auto refuse = [&](int reason) {
        kelvoran::fail(exit_code::kCannotWriteOutput,
                       "Cannot write output file: " + printable(path) + "\nReason: " + std::strerror(reason));
    };
    const OutputTarget resolved = resolveOutputTarget(path);
    if (resolved.error != 0) refuse(resolved.error);
    if (resolved.exists && S_ISDIR(resolved.existing.st_mode)) refuse(EISDIR);
    if (resolved.exists && !S_ISREG(resolved.existing.st_mode)) {
        // Opening a pipe or a device could wait for a reader or act on the
        // device: asking is enough.
        if (::access(resolved.target.c_str(), W_OK) != 0) refuse(errno);
        return;
    }
    std::string temporaryPath;
    const int descriptor = createTemporary(folderOf(resolved.target), temporaryPath);
    if (descriptor >= 0) {
        ::close(descriptor);
        ::unlink(temporaryPath.c_str());
        return;
    }
    const int reason = errno;
    if (!rewritableInPlace(resolved, reason)) refuse(reason);
    const int inPlace = ::open(resolved.target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (inPlace < 0) refuse(errno);
    ::close(inPlace);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

OutputFile::OutputFile(Report& report, std::string path, const std::atomic<bool>* cancel)
    : report_(report), cancel_(cancel), path_(std::move(path)), progress_(report) {
    open();
}

void OutputFile::open() {
    const OutputTarget resolved = resolveOutputTarget(path_);
    if (resolved.error != 0) fail(resolved.error);
    target_ = resolved.target;
    const bool exists = resolved.exists;
    const struct stat& existing = resolved.existing;
    if (exists && !S_ISREG(existing.st_mode)) {
        descriptor_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (descriptor_ < 0) fail(errno);
        return;
    }
    const std::string folder = folderOf(target_);
    descriptor_ = createTemporary(folder, temporaryPath_);
    if (descriptor_ < 0) {
        const int reason = errno;
        temporaryPath_.clear();
        if (rewritableInPlace(resolved, reason)) {
            openInPlace(folder);
            return;
        }
        fail(reason);
    }
    if (exists) {
        // The new file takes the place of the old one, with its owner, group
        // and permissions; an owner the process may not give (EPERM), or one
        // its user namespace cannot name (EINVAL), is left as is.
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            ::fchown(descriptor_, existing.st_uid, existing.st_gid) != 0 && errno != EPERM && errno != EINVAL) {
            fail(errno);
        }
        // A filesystem without permission bits (FAT) refuses to set them; its
        // files all look alike anyway.
        if (::fchmod(descriptor_, existing.st_mode & 07777) != 0 && errno != EPERM && errno != ENOTSUP) fail(errno);
    }
}

// A folder that takes no new file may still hold a writable file of that
// name: rewritten in place, as a plain create would, but the user is told
// first that the earlier file is lost if the run does not finish.
void OutputFile::openInPlace(const std::string& folder) {
    descriptor_ = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ < 0) fail(errno);
    report_.err() << "Warning: " << printable(folder) << " does not allow new files; " << printable(path_)
                  << " is rewritten in place" << std::endl;
    if (::ftruncate(descriptor_, 0) != 0) fail(errno);
}

OutputFile::~OutputFile() {
    // Reached before a successful close() only when the run is failing (a
    // write error, or a library exception while the file was being written):
    // the temporary file goes, the file of that name stays as it was.
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    discardTemporary();
}

void OutputFile::discardTemporary() {
    if (temporaryPath_.empty()) return;
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

void OutputFile::write(const char* data, std::size_t size) {
    checkCancelled();
    while (size > 0) {
        ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                checkCancelled();
                continue;
            }
            fail(errno);
        }
        if (written == 0) fail(EIO);
        bytesWritten_ += static_cast<std::uint64_t>(written);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::close() {
    progress_.erase();
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) fail(errno);
    if (!temporaryPath_.empty()) {
        if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) fail(errno);
        temporaryPath_.clear();
    }
}

void OutputFile::showProgress(std::int64_t rowsWritten, std::int64_t rowsTotal) {
    if (!progress_.allowed()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < std::chrono::seconds(1) || now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char line[160];
    std::snprintf(line, sizeof line, "%s: %lld of %lld rows, %.0f MB/s ", printable(path_).c_str(),
                  static_cast<long long>(rowsWritten), static_cast<long long>(rowsTotal),
                  static_cast<double>(bytesWritten_) / 1e6 / seconds);
    progress_.show(line);
}

void OutputFile::abandon() {
    progress_.erase();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    discardTemporary();
}

void OutputFile::fail(int reason) {
    abandon();
    kelvoran::fail(exit_code::kCannotWriteOutput,
                   "Cannot write output file: " + printable(path_) + "\nReason: " + std::strerror(reason));
}

void OutputFile::checkCancelled() {
    if (cancel_ == nullptr || !cancel_->load(std::memory_order_relaxed)) return;
    abandon();
    throwIfCancelled(cancel_);
}

}  // namespace kelvoran
