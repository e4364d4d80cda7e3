#include "input/text_mode_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <stdexcept>

#include "core/failure.h"

namespace kelvoran {
namespace {
constexpr std::size_t kChunkSize = 1 << 20;
// Room for the longest line the reader ever looks at, plus one chunk.
constexpr std::size_t kBufferSize = kChunkSize + (1 << 19);
// How often a wait for a pipe looks at the cancel flag.
constexpr int kPollMilliseconds = 100;
}  // namespace

TextModeFile::~TextModeFile() { close(); }

bool TextModeFile::open(const std::string& path, const std::atomic<bool>* cancel) {
    close();
    // Not blocking: a named pipe with no writer yet would hold open() for as
    // long as none comes, deaf to the host's request to stop.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat info {};
    if (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        close();
        return false;
    }
    regular_ = S_ISREG(info.st_mode);
    cancel_ = cancel;
    buffer_.resize(kBufferSize);
    position_ = length_ = 0;
    endOfFile_ = false;
    pendingCarriageReturn_ = false;
    return true;
}

void TextModeFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Waits until a pipe or device has bytes or has ended, watching the cancel
// flag; a regular file is always ready.
void TextModeFile::waitReadable() const {
    if (regular_) return;
    pollfd ready{fd_, POLLIN, 0};
    for (;;) {
        throwIfCancelled(cancel_);
        const int got = ::poll(&ready, 1, kPollMilliseconds);
        if (got > 0) return;
        if (got < 0 && errno != EINTR) throw std::runtime_error("cannot read input file");
    }
}

// Fills up to room bytes, as fread does: fewer only at the end of the file.
std::size_t TextModeFile::readFully(char* into, std::size_t room) {
    std::size_t got = 0;
    while (got < room) {
        waitReadable();
        const ssize_t read = ::read(fd_, into + got, room - got);
        if (read == 0) break;
        if (read < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            throw std::runtime_error("cannot read input file");
        }
        got += static_cast<std::size_t>(read);
    }
    return got;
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
    const std::size_t got = readFully(start + held, room);
    if (got < room) endOfFile_ = true;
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
