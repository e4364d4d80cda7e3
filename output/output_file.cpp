#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "core/failure.h"

namespace kelvoran {
namespace {

// Whether the name is free or a regular file (not a symlink): only then is
// the file replaced by renaming a new one over it.
bool replaceable(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT;
    return S_ISREG(named.st_mode);
}

// A new file beside path, created with the permissions a plain create gives.
int createTemporary(const std::string& path, std::string& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

}  // namespace

OutputFile::OutputFile(Report& report, std::string path, const std::atomic<bool>* cancel)
    : report_(report), cancel_(cancel), path_(std::move(path)) {
    if (replaceable(path_)) {
        descriptor_ = createTemporary(path_, temporaryPath_);
        if (descriptor_ < 0) {
            temporaryPath_.clear();
            // A folder that takes no new file may still hold a writable file
            // of that name: write it in place, as a plain create would.
            if (errno == EACCES || errno == EPERM || errno == EROFS) {
                descriptor_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            }
            if (descriptor_ < 0) fail();
        }
    } else {
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor_ < 0) fail();
    }
    progressAllowed_ = report.errIsTerminal();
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
            fail();
        }
        if (written == 0) fail();
        bytesWritten_ += static_cast<std::uint64_t>(written);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::close() {
    eraseProgress();
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) fail();
    if (!temporaryPath_.empty()) {
        if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) fail();
        temporaryPath_.clear();
    }
}

void OutputFile::showProgress(std::int64_t rowsWritten, std::int64_t rowsTotal) {
    if (!progressAllowed_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < std::chrono::seconds(1) || now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char line[160];
    std::snprintf(line, sizeof line, "\r%s: %lld of %lld rows, %.0f MB/s ", path_.c_str(),
                  static_cast<long long>(rowsWritten), static_cast<long long>(rowsTotal),
                  static_cast<double>(bytesWritten_) / 1e6 / seconds);
    report_.err() << line << std::flush;
    progressShown_ = true;
}

void OutputFile::eraseProgress() {
    if (!progressShown_) return;
    report_.err() << "\r\033[K" << std::flush;
    progressShown_ = false;
}

void OutputFile::abandon() {
    eraseProgress();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    discardTemporary();
}

void OutputFile::fail() {
    abandon();
    kelvoran::fail(exit_code::kCannotWriteOutput, "Cannot write output file: " + path_);
}

void OutputFile::checkCancelled() {
    if (cancel_ == nullptr || !cancel_->load(std::memory_order_relaxed)) return;
    abandon();
    throwIfCancelled(cancel_);
}

}  // namespace kelvoran
