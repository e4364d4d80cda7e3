/*
 * Tree counts as decimal text, and the number of rooted binary trees as a product of odd numbers.
 */
#include "search/tree_count.h"

#include <algorithm>

namespace kelvoran {

std::string formatCount(TreeCount count) {
    std::string digits;
    do {
        digits += static_cast<char>('0' + static_cast<int>(count % 10));
        count /= 10;
    } while (count != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

TreeCount rootedBinaryTreeCount(int taxonCount) {
    TreeCount count = 1;
    // Four taxa: 3 × 5 = 15; under three taxa the loop never runs, leaving 1.
    for (int odd = 3; odd <= 2 * taxonCount - 3; odd += 2) count *= static_cast<TreeCount>(odd);
    return count;
}

}  // namespace kelvoran
