#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/weighted_statement.h"

namespace kelvoran {

// One replicate's statement weights summed per (pair, third) as they are
// generated, in a dense table while it is small: the search then gets each
// distinct triple once instead of every statement to sort and merge.
class TripleSums {
public:
    // A table is made when it takes at most this, or no more than the list
    // of the statements it replaces would; else held() is false and add()
    // is not to be called.
    static constexpr std::size_t kSmallTable = std::size_t{32} << 20;  // bytes

    // statements: how many statements a replicate may list at most.
    TripleSums(int taxonCount, std::int64_t statements) : taxa_(static_cast<std::size_t>(std::max(taxonCount, 0))) {
        const std::size_t cells = taxa_ * (taxa_ > 0 ? taxa_ - 1 : 0) / 2 * taxa_;
        const std::size_t listed = static_cast<std::size_t>(std::max<std::int64_t>(statements, 0)) * sizeof(WeightedStatement);
        if (cells * sizeof(double) <= std::max(kSmallTable, listed)) sums_.assign(cells, 0.0);
        held_ = !sums_.empty() || taxa_ < 3;
    }

    bool held() const { return held_; }

    void add(std::int32_t a, std::int32_t b, std::int32_t third, double weight) {
        if (weight == 0) return;
        if (a > b) std::swap(a, b);
        const auto first = static_cast<std::size_t>(a), second = static_cast<std::size_t>(b);
        const std::size_t pair = first * (2 * taxa_ - first - 1) / 2 + (second - first - 1);
        const std::size_t cell = pair * taxa_ + static_cast<std::size_t>(third);
        if (sums_[cell] == 0) touched_.push_back(cell);
        sums_[cell] += weight;
    }

    // The sums as statements ordered by (pairA, pairB, third); empties the table.
    void drain(std::vector<WeightedStatement>& statements) {
        std::sort(touched_.begin(), touched_.end());
        std::size_t pair = 0, first = 0, second = 1;
        for (std::size_t cell : touched_) {
            // Walk the pairs forward to the cell's pair (cells come in order).
            while (pair < cell / taxa_) {
                ++pair;
                if (++second == taxa_) second = ++first + 1;
            }
            statements.push_back(WeightedStatement{static_cast<std::int32_t>(first), static_cast<std::int32_t>(second),
                                                   static_cast<std::int32_t>(cell % taxa_), sums_[cell]});
            sums_[cell] = 0;
        }
        touched_.clear();
    }

private:
    std::size_t taxa_;
    std::vector<double> sums_;
    std::vector<std::size_t> touched_;
    bool held_ = false;
};

}  // namespace kelvoran
