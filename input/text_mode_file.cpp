#include "input/text_mode_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelvoran {
namespace {
constexpr std::size_t kChunkSize = 1 << 20;
// Room for the longest line the reader ever looks at, plus one chunk.
constexpr std::size_t kBufferSize = kChunkSize + (1 << 19);
}  // namespace

TextModeFile::~TextModeFile() { close(); }

bool TextModeFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close();
        errno = reason;
        return false;
    }
    buffer_.resize(kBufferSize);
    position_ = length_ = 0;
    endOfFile_ = false;
    pendingCarriageReturn_ = false;
    return true;
}

void TextModeFile::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void TextModeFile::refill() {
    if (position_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + position_, length_ - position_);
        length_ -= position_;
        position_ = 0;
    }
    char* start = buffer_.data() + length_;
    std::size_t held = 0;
    if (pendingCarriageReturn_) {
        start[0] = '\r';
        held = 1;
        pendingCarriageReturn_ = false;
    }
    std::size_t room = buffer_.size() - length_ - held;
    if (room > kChunkSize) room = kChunkSize;
    std::size_t got = std::fread(start + held, 1, room, file_);
    if (got < room) {
        if (std::ferror(file_)) throw std::runtime_error("cannot read input file");
        endOfFile_ = true;
    }
    std::size_t raw = held + got;
    // A carriage return at the end of a chunk may be the first half of a CR LF
    // pair; keep it back until the next byte is known.
    if (!endOfFile_ && raw > 0 && start[raw - 1] == '\r') {
        pendingCarriageReturn_ = true;
        --raw;
    }
    // Drop every CR that a LF follows, compacting in place.
    std::size_t write = 0;
    std::size_t read = 0;
    while (read < raw) {
        const void* found = std::memchr(start + read, '\r', raw - read);
        std::size_t stop = found ? static_cast<const char*>(found) - start : raw;
        if (write != read) std::memmove(start + write, start + read, stop - read);
        write += stop - read;
        read = stop;
        if (read == raw) break;
        if (read + 1 < raw && start[read + 1] == '\n') {
            read += 1;  // skip the CR; the LF is copied with the next segment
        } else {
            start[write++] = '\r';
            read += 1;
        }
    }
    length_ += write;
}

TextModeFile::Line TextModeFile::readLine(char delimiter, std::size_t maxStored) {
    std::size_t scanned = 0;
    for (;;) {
        std::size_t available = length_ - position_;
        std::size_t limit = available < maxStored + 1 ? available : maxStored + 1;
        if (limit > scanned) {
            const char* from = buffer_.data() + position_;
            const void* found = std::memchr(from + scanned, delimiter, limit - scanned);
            if (found != nullptr) {
                std::size_t lineLength = static_cast<const char*>(found) - from;
                position_ += lineLength + 1;
                return {std::string_view(from, lineLength), true, false};
            }
            scanned = limit;
        }
        if (scanned >= maxStored + 1) {
            const char* from = buffer_.data() + position_;
            position_ += maxStored;
            return {std::string_view(from, maxStored), false, true};
        }
        if (endOfFile_) {
            const char* from = buffer_.data() + position_;
            position_ = length_;
            return {std::string_view(from, available), false, false};
        }
        refill();
    }
}

std::string_view TextModeFile::peek(std::size_t count) {
    while (length_ - position_ < count && !endOfFile_) refill();
    const std::size_t available = length_ - position_;
    return std::string_view(buffer_.data() + position_, available < count ? available : count);
}

std::string_view TextModeFile::readChunk() {
    while (position_ == length_ && !endOfFile_) refill();
    std::string_view chunk(buffer_.data() + position_, length_ - position_);
    position_ = length_;
    return chunk;
}

}  // namespace kelvoran
