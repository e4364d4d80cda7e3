#pragma once

#include <cstdint>

namespace kelvoran {

// A 64-bit value whose bits each depend on every bit of x (the finaliser of
// SplitMix64): a hash that picks a random-looking part of a set by a salt.
inline std::uint64_t mixBits(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace kelvoran
