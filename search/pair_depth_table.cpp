/*
 * Builds a table of the depth at which every two taxa meet, for trees of 2 to
 * kLargestPairDepthTable taxa; other sizes leave it empty, and holds() then asks the tree. A first
 * walk lists the leaves in depth-first order, so that each node's taxa are the range [begin, end)
 * of that list, and records each node's depth. A second pass writes the node's depth for each pair
 * of taxa lying under two different children of a node.
 */
#include "search/pair_depth_table.h"

#include <utility>

namespace kelvoran {

PairDepthTable::PairDepthTable(const Tree& tree) : tree_(tree), taxonCount_(tree.taxonCount()) {
    if (taxonCount_ < 2 || taxonCount_ > kLargestPairDepthTable) return;
    const auto n = static_cast<std::size_t>(taxonCount_);
    depth_.assign(n * n, 0);
    // Leaves in depth-first order, each node's taxa a range of it.
    const auto nodes = static_cast<std::size_t>(tree.nodeCount());
    std::vector<std::int32_t> order, begin(nodes, 0), end(nodes, 0), depth(nodes, 0);
    order.reserve(n);
    // The flag is false on entering a node and true on leaving it, when end is set after all its
    // descendants have been listed.
    std::vector<std::pair<std::int32_t, bool>> stack{{tree.root(), false}};
    while (!stack.empty()) {
        const auto [node, left] = stack.back();
        stack.pop_back();
        const auto v = static_cast<std::size_t>(node);
        if (left) {
            end[v] = static_cast<std::int32_t>(order.size());
            continue;
        }
        begin[v] = static_cast<std::int32_t>(order.size());
        if (node < taxonCount_) {
            order.push_back(node);
            end[v] = begin[v] + 1;
            continue;
        }
        stack.push_back({node, true});
        const auto kids = tree.children(node);
        // Children are pushed in reverse so that the first is visited first. Each child's depth is
        // set from its parent's, the root being depth 0.
        for (std::size_t c = kids.size(); c-- > 0;) {
            depth[static_cast<std::size_t>(kids[c])] = depth[v] + 1;
            stack.push_back({kids[c], false});
        }
    }
    // Two taxa below different children of a node meet there.
    for (int node = taxonCount_; node < tree.nodeCount(); ++node) {
        const auto kids = tree.children(node);
        // Depth is below the taxon count, at most 2047 for a caterpillar of 2,048 taxa, so it fits
        // in 16 bits.
        const auto meet = static_cast<std::uint16_t>(depth[static_cast<std::size_t>(node)]);
        for (std::size_t c = 0; c < kids.size(); ++c)
            for (std::size_t d = c + 1; d < kids.size(); ++d) {
                const auto one = static_cast<std::size_t>(kids[c]), other = static_cast<std::size_t>(kids[d]);
                // Each pair is written only at its lowest common ancestor. For ((0,1),2), pair 0,1
                // gets 1 and pairs 0,2 and 1,2 get 0, so holds(0,1,2) compares 1 > 0 and is true.
                for (auto a = begin[one]; a < end[one]; ++a)
                    for (auto b = begin[other]; b < end[other]; ++b) {
                        const auto x = static_cast<std::size_t>(order[static_cast<std::size_t>(a)]);
                        const auto y = static_cast<std::size_t>(order[static_cast<std::size_t>(b)]);
                        depth_[x * n + y] = depth_[y * n + x] = meet;
                    }
            }
    }
}

}  // namespace kelvoran
