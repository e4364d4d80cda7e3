#pragma once

#include <cstdint>

namespace kelvoran {

// The characters of n written in decimal, n >= 0.
inline std::uint64_t decimalWidth(std::uint64_t n) {
    std::uint64_t width = 1;
    for (; n >= 10; n /= 10) ++width;
    return width;
}

// The characters of the numbers 1 to n written in decimal, all together.
inline std::uint64_t decimalWidthOfOneTo(std::uint64_t n) {
    std::uint64_t total = 0;
    std::uint64_t low = 1;  // first number of the current width
    for (std::uint64_t width = 1; low <= n; ++width) {
        const std::uint64_t high = low > UINT64_MAX / 10 ? UINT64_MAX : low * 10 - 1;
        total += ((n < high ? n : high) - low + 1) * width;
        if (high >= n) break;
        low = high + 1;
    }
    return total;
}

}  // namespace kelvoran
