#pragma once

// Random character matrices for the benchmarks: the generator program writes
// them as input files, the micro-benchmarks build them in memory. Both draw
// the entries in the same order, so the same shape and seed give the same
// matrix either way.

#include <cstdint>
#include <string>

namespace kelvoran::bench {

// splitmix64: small, fast and good enough for test data.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

struct MatrixShape {
    long taxa = 0;
    long characters = 0;
    int states = 2;        // states 0 .. states - 1; 2 is binary
    double nonzero = -1;   // share of known entries not in state 0; negative: (states - 1) / states
    double missing = 0;    // share of missing entries
    std::uint64_t seed = 1;

    double nonzeroShare() const { return nonzero < 0 ? static_cast<double>(states - 1) / states : nonzero; }
};

// The next entry: -1 for missing, else a state. States other than 0 are
// equally likely among themselves.
inline int drawState(Random& random, const MatrixShape& shape) {
    if (random.unit() < shape.missing) return -1;
    if (random.unit() >= shape.nonzeroShare()) return 0;
    return 1 + static_cast<int>(random.next() % static_cast<std::uint64_t>(shape.states - 1));
}

// The name of taxon index (0-based): "t1", "t2", ...
inline std::string taxonName(long index) {
    std::string name(1, 't');
    name += std::to_string(index + 1);
    return name;
}

}  // namespace kelvoran::bench
