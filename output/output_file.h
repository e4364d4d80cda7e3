#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/report.h"

namespace kelvoran {

// An output file. A regular file (or a new one) is written under a temporary
// name in its folder and renamed into place by close(), so a failed, killed
// or interrupted run never leaves a truncated file under the output's name
// and never destroys the file of that name from an earlier run. A name that
// is an existing symlink or no regular file (a device, a pipe) is written
// through directly. Any failure to create, write or close reports "Cannot
// write output file: " and ends the run.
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
    void eraseProgress();
    void discardTemporary();
    void abandon();
    void checkCancelled();
    [[noreturn]] void fail();

    Report& report_;
    const std::atomic<bool>* cancel_;
    std::string path_;
    std::string temporaryPath_;  // empty when writing through path_ directly
    int descriptor_ = -1;
    std::uint64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
    bool progressShown_ = false;
    bool progressAllowed_ = false;
};

}  // namespace kelvoran
