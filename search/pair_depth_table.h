#pragma once

#include <cstdint>
#include <vector>

#include "search/tree.h"

namespace kelvoran {

// Whether a tree holds statements, asked once per statement of a run (the
// fit of every character): up to kLargestPairDepthTable taxa from a table
// of the depth where every two taxa meet (two reads a statement, 2 bytes a
// pair: 8 MB at 2,048 taxa), beyond from the tree's own index.
class PairDepthTable {
public:
    static constexpr int kLargestPairDepthTable = 2048;

    explicit PairDepthTable(const Tree& tree);

    // Whether some cluster holds taxa i and j but not k (distinct, in range).
    bool holds(int i, int j, int k) const {
        if (depth_.empty()) return tree_.holds(i, j, k);
        const std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(taxonCount_);
        return depth_[row + static_cast<std::size_t>(j)] > depth_[row + static_cast<std::size_t>(k)];
    }

private:
    const Tree& tree_;
    int taxonCount_;
    std::vector<std::uint16_t> depth_;  // [i * taxonCount + j]: depth of lca(i, j)
};

}  // namespace kelvoran
