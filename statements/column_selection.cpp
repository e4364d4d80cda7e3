#include "statements/column_selection.h"

#include <cstring>

namespace kelvoran {

void SelectedRows::beginPass() {
    full_.beginPass();
    // One byte more, so that even an empty row has a buffer to point at.
    fullRow_.resize(static_cast<std::size_t>(full_.columnCount()) + 1);
    refill_ = false;
}

void SelectedRows::fillRow(int r, char* destination) {
    // The full row stays in its own buffer, so the next one can be refilled
    // in place from it.
    if (refill_) {
        full_.refillRow(r, fullRow_.data());
    } else {
        full_.fillRow(r, fullRow_.data());
        refill_ = true;
    }
    const char* from = fullRow_.data();
    char* to = destination;
    const std::vector<std::uint64_t>& words = selection_.words();
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint64_t word = words[w];
        const char* base = from + w * 64;
        if (word == ~0ull) {
            std::memcpy(to, base, 64);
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
