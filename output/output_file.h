#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/progress_line.h"
#include "core/report.h"

namespace kelvoran {

// An output file. A regular file (or a new one) is written under a temporary
// name in its folder and renamed into place by close(), so a failed, killed
// or interrupted run never leaves a truncated file under the output's name
// and never destroys the file of that name from an earlier run.
//
// - The temporary name is random and created exclusively, never through a
//   symlink, so a file or link planted beside the output can neither redirect
//   the run nor block it.
// - A name that is a symlink is followed: the file it points to is replaced
//   the same way, in its own folder, and the link stays. A dangling link is a
//   failure, not a new file wherever it points.
// - A replaced file keeps its permission bits, and its owner and group where
//   the process may set them.
// - A folder that takes no new file but holds a writable file of that name:
//   the file is rewritten in place, after a warning that an interrupted run
//   then leaves it truncated.
// - A name that is no regular file (a device, a pipe) is written directly.
//
// Any failure to create, write or close ends the run with "Cannot write
// output file: NAME" and, on a second line, the system's reason.
class OutputFile {
public:
    // cancel: when set, the next write ends the run as cancelled.
    OutputFile(Report& report, std::string path, const std::atomic<bool>* cancel = nullptr);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void close();

    // For long writes to a terminal: one line on standard error, updated in
    // place, with the rows written so far and the speed; erased on close.
    void showProgress(std::int64_t rowsWritten, std::int64_t rowsTotal);

private:
    void open();
    void openInPlace(const std::string& folder);
    void discardTemporary();
    void abandon();
    void checkCancelled();
    // reason: the errno of the failed call.
    [[noreturn]] void fail(int reason);

    Report& report_;
    const std::atomic<bool>* cancel_;
    std::string path_;           // the name as given, for messages
    std::string target_;         // the file written: path_, or where its symlinks lead
    std::string temporaryPath_;  // empty when writing the target directly
    int descriptor_ = -1;
    std::uint64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
    ProgressLine progress_;
};

// The folder part of a file name as given: "." when it has none.
std::string folderOf(const std::string& path);

}  // namespace kelvoran
