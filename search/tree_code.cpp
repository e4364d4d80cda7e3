/*
 * Encodes a binary WorkingTree as a string of fixed-width numbers in preorder: a marker for each
 * internal node and the taxon number for each leaf. Children are taken in order of the smallest
 * taxon below them, so the code does not depend on how the nodes are numbered. parentsOfCode reads
 * a code back into a parent array, numbering internal nodes from taxonCount in the order they
 * appear.
 */
#include "search/tree_code.h"

#include <cstring>
#include <utility>

namespace kelvoran {

namespace {

// From 65535 taxa on, four-byte values are used; below that, every taxon number stays under the
// 0xFFFF marker.
bool wideCode(int taxonCount) { return taxonCount >= 65535; }

void append(std::string& code, std::uint32_t value, bool wide) {
    if (wide) {
        char bytes[4];
        // memcpy keeps the machine's byte order, so a code must be read on a machine with the same
        // order.
        std::memcpy(bytes, &value, 4);
        code.append(bytes, 4);
    } else {
        const auto narrow = static_cast<std::uint16_t>(value);
        char bytes[2];
        std::memcpy(bytes, &narrow, 2);
        code.append(bytes, 2);
    }
}

std::uint32_t read(const std::string& code, std::size_t index, bool wide) {
    if (wide) {
        std::uint32_t value;
        std::memcpy(&value, code.data() + index * 4, 4);
        return value;
    }
    std::uint16_t value;
    std::memcpy(&value, code.data() + index * 2, 2);
    return value;
}

}  // namespace

std::string treeCode(const WorkingTree& tree) {
    const int n = tree.taxonCount();
    const bool wide = wideCode(n);
    const std::uint32_t marker = wide ? 0xFFFFFFFFu : 0xFFFFu;
    // Smallest taxon below each node, children before parents.
    std::vector<std::int32_t> smallest(static_cast<std::size_t>(tree.nodeCount()), 0);
    std::vector<std::int32_t> order{tree.root()};
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] >= n)
            for (auto c : tree.children(order[i])) order.push_back(c);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto v = static_cast<std::size_t>(*it);
        // Only the first two children are read, as the tree is taken to be binary.
        smallest[v] = *it < n ? *it
                              : std::min(smallest[static_cast<std::size_t>(tree.children(*it)[0])],
                                         smallest[static_cast<std::size_t>(tree.children(*it)[1])]);
    }
    std::string code;
    code.reserve(order.size() * (wide ? 4 : 2));
    std::vector<std::int32_t> stack{tree.root()};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (v < n) {
            append(code, static_cast<std::uint32_t>(v), wide);
            continue;
        }
        append(code, marker, wide);
        auto [first, second] = tree.children(v);
        if (smallest[static_cast<std::size_t>(second)] < smallest[static_cast<std::size_t>(first)]) std::swap(first, second);
        stack.push_back(second);
        // first is pushed last so that it pops first; e.g. ((1,2),0) encodes as marker, 0, marker,
        // 1, 2.
        stack.push_back(first);
    }
    return code;
}

std::vector<std::int32_t> parentsOfCode(const std::string& code, int taxonCount) {
    const bool wide = wideCode(taxonCount);
    const std::uint32_t marker = wide ? 0xFFFFFFFFu : 0xFFFFu;
    const std::size_t length = code.size() / (wide ? 4 : 2);
    std::vector<std::int32_t> parents(length, -1);
    // Internal nodes waiting for children, with how many they still need.
    std::vector<std::pair<std::int32_t, int>> open;
    std::int32_t nextInternal = taxonCount;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t value = read(code, i, wide);
        // A marker takes the next internal number, so internal nodes are numbered in preorder from
        // taxonCount.
        const std::int32_t node = value == marker ? nextInternal++ : static_cast<std::int32_t>(value);
        if (!open.empty()) {
            parents[static_cast<std::size_t>(node)] = open.back().first;
            // Each internal node takes exactly two children; once both are filled it leaves the
            // stack, and later nodes attach to the node below it.
            if (--open.back().second == 0) open.pop_back();
        }
        if (value == marker) open.emplace_back(node, 2);
    }
    return parents;
}

Tree treeOfCode(const std::string& code, int taxonCount) {
    return *Tree::fromParents(taxonCount, parentsOfCode(code, taxonCount));
}

}  // namespace kelvoran
