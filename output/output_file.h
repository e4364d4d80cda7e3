#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvoran {

class Converter;

// An output file, created or truncated. Any failure to create, write or close
// it reports "Cannot write output file: " and ends the run: a half-written
// file must never pass for a finished one, so a file left unfinished (by that
// failure or by an exception while it is written) is removed again.
class OutputFile {
public:
    OutputFile(const Converter& converter, std::string path);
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
    [[noreturn]] void fail();

    const Converter& converter_;
    std::string path_;
    int descriptor_ = -1;
    std::uint64_t bytesWritten_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown_{};
    bool progressShown_ = false;
    bool progressAllowed_ = false;
    bool finished_ = false;
    bool discardable_ = false;  // a regular file, identified by device_ and inode_
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace kelvoran
