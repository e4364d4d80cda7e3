#pragma once

// A small Newick reader of our own, to read back what the search writes: a
// tree of names with no branch lengths or comments, names bare (an underscore
// read as a blank) or in single quotes ('' for a quote).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::test_support {

struct NewickNode {
    std::string name;  // leaves
    std::vector<NewickNode> children;
};

// One tree, ";" at its end and nothing after; empty on any fault.
std::optional<NewickNode> readNewick(std::string_view text);

// The taxa (positions in names) below every inner node but the root, each
// list ascending and the lists sorted; empty when a leaf's name is not in names.
std::optional<std::vector<std::vector<int>>> clustersOf(const NewickNode& root, const std::vector<std::string>& names);

// The clusters of a tree's text (up to 32 taxa) as taxon masks, ascending,
// the whole set and single taxa left out; empty on any fault.
std::optional<std::vector<std::uint32_t>> clusterMasksOfNewick(std::string_view text, const std::vector<std::string>& names);

}  // namespace kelvoran::test_support
