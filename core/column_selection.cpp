#include "core/column_selection.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvoran {
namespace {

// Moves the selected cells of the row to its front, one by one. Every
// selected column moves to the left or stays, so this works in place.
void compactBytes(char* row, const std::vector<std::uint64_t>& words, std::size_t fromWord, char* to) {
    for (std::size_t w = fromWord; w < words.size(); ++w) {
        std::uint64_t word = words[w];
        const char* base = row + w * 64;
        if (word == ~0ull) {
            if (to != base) std::memmove(to, base, 64);
            to += 64;
            continue;
        }
        while (word != 0) {
            *to++ = base[__builtin_ctzll(word)];
            word &= word - 1;
        }
    }
}

#if defined(__x86_64__)
// Each 8-bit piece of the selection as a mask of whole bytes.
constexpr std::array<std::uint64_t, 256> kByteMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned b = 0; b < 8; ++b) {
            if ((bits >> b) & 1u) masks[bits] |= 0xFFull << (8 * b);
        }
    }
    return masks;
}();

// The same eight cells at a time: the selected bytes of eight cells are
// gathered with one bit extraction and stored together. A store may reach
// past the cells kept so far, but never past the eight just read.
__attribute__((target("bmi2,popcnt"))) void compactWords(char* row, std::int64_t columns,
                                                  const std::vector<std::uint64_t>& words) {
    char* to = row;
    const std::size_t wholeWords = static_cast<std::size_t>(columns / 64);
    for (std::size_t w = 0; w < wholeWords; ++w) {
        const std::uint64_t word = words[w];
        const char* base = row + w * 64;
        if (word == ~0ull) {
            if (to != base) std::memmove(to, base, 64);
            to += 64;
            continue;
        }
        for (unsigned piece = 0; piece < 8; ++piece) {
            const unsigned bits = static_cast<unsigned>(word >> (8 * piece)) & 0xFFu;
            if (bits == 0) continue;
            std::uint64_t cells;
            std::memcpy(&cells, base + 8 * piece, 8);
            const std::uint64_t kept = _pext_u64(cells, kByteMasks[bits]);
            std::memcpy(to, &kept, 8);
            to += __builtin_popcount(bits);
        }
    }
    compactBytes(row, words, wholeWords, to);
}

const bool kHaveBitExtraction = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#endif

}  // namespace

void SelectedRows::fillRow(int r, char* destination) {
    full_.fillRow(r, destination);
#if defined(__x86_64__)
    if (kHaveBitExtraction && compaction_ == Compaction::Fastest) {
        compactWords(destination, selection_.columnCount(), selection_.words());
        return;
    }
#endif
    compactBytes(destination, selection_.words(), 0, destination);
}

}  // namespace kelvoran
