#pragma once

#include <cstdint>

namespace kelvoran {

// A three-item statement (pairA,pairB|third): the pair shares a state that the
// third taxon does not have. Taxa are numbered from 0 in matrix order.
struct WeightedStatement {
    std::int32_t pairA = 0;
    std::int32_t pairB = 0;
    std::int32_t third = 0;
    double weight = 0;
};

}  // namespace kelvoran
