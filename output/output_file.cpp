#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "converter/converter.h"

namespace kelvoran {

OutputFile::OutputFile(const Converter& converter, std::string path)
    : converter_(converter), path_(std::move(path)) {
    descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) fail();
    struct stat opened {};
    if (::fstat(descriptor_, &opened) == 0 && S_ISREG(opened.st_mode)) {
        discardable_ = true;
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
    }
    progressAllowed_ = converter.console.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Reached before a successful close() only when the run is failing (a
    // write error, or a library exception while the file was being written):
    // an incomplete file must not stay behind looking like output. Only the
    // plain file this object created or truncated is removed, never a link,
    // device or other file that has taken its name since.
    if (!finished_ && discardable_) {
        struct stat named {};
        if (::lstat(path_.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == device_ &&
            named.st_ino == inode_) {
            ::unlink(path_.c_str());
        }
    }
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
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
    finished_ = true;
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
    converter_.err() << line << std::flush;
    progressShown_ = true;
}

void OutputFile::eraseProgress() {
    if (!progressShown_) return;
    converter_.err() << "\r\033[K" << std::flush;
    progressShown_ = false;
}

void OutputFile::fail() {
    eraseProgress();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    failWith(converter_.err(), "Cannot write output file: " + path_, exit_code::kCannotWriteOutput);
}

}  // namespace kelvoran
