#include "statements/column_selection.h"

#include <cstring>

namespace kelvoran {

void SelectedRows::fillRow(int r, char* destination) {
    full_.fillRow(r, destination);
    // Every selected column moves to the left or stays, so the row can be
    // compacted in place, front to back.
    const char* from = destination;
    char* to = destination;
    const std::vector<std::uint64_t>& words = selection_.words();
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint64_t word = words[w];
        const char* base = from + w * 64;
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

}  // namespace kelvoran
