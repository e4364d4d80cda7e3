#pragma once

#include <cstddef>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran {

// A file read the way a text-mode stream reads it on systems with CR LF line
// ends: a carriage return directly followed by a line feed is dropped, a lone
// carriage return stays. Lines are handed out as views into an internal
// buffer, valid until the next call.
class TextModeFile {
public:
    TextModeFile() = default;
    ~TextModeFile();
    TextModeFile(const TextModeFile&) = delete;
    TextModeFile& operator=(const TextModeFile&) = delete;

    // False when the path cannot be opened for reading as a file. While it
    // waits for a pipe's writer or bytes, reading watches cancel (when not
    // null) and ends with the cancelled failure once it is set.
    bool open(const std::string& path, const std::atomic<bool>* cancel = nullptr);
    void close();

    struct Line {
        std::string_view text;     // the stored characters, line end excluded
        bool endedByDelimiter;     // the line end was found and consumed
        bool overflowed;           // maxStored characters stored, no line end after them
    };

    // Reads up to the delimiter, storing at most maxStored characters, like
    // getline on a buffer of maxStored + 1. A line of exactly maxStored
    // characters followed by the delimiter still ends normally.
    Line readLine(char delimiter, std::size_t maxStored);

    // Up to count of the next characters, without consuming them (fewer only
    // at the end of the file). count must not exceed kPeekLimit.
    static constexpr std::size_t kPeekLimit = 1 << 19;
    std::string_view peek(std::size_t count);
    // Consumes count characters that peek returned.
    void skip(std::size_t count) { position_ += count; }

    // The next bytes of the file (CR LF already read as LF), as many as are
    // buffered, at least one unless the file has ended; empty at its end.
    // Valid until the next call.
    std::string_view readChunk();

    bool atEnd() const { return endOfFile_ && position_ == length_; }

private:
    void refill();
    void waitReadable() const;
    std::size_t readFully(char* into, std::size_t room);

    int fd_ = -1;
    bool regular_ = true;
    const std::atomic<bool>* cancel_ = nullptr;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool endOfFile_ = false;
    bool pendingCarriageReturn_ = false;
};

}  // namespace kelvoran
