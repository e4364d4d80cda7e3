#pragma once

#include <string>
#include <vector>

#include "search/tree.h"

namespace kelvoran {

// One rooted tree as Newick text ending in ";" (no line end): children in the
// order of the smallest taxon below them, no branch lengths. labels[t] is
// taxon t's label, written as it is (quoted already where Newick needs it);
// a taxon without one is written as its number from 1.
std::string toNewick(const Tree& tree, const std::vector<std::string>& labels);

// The same with nodeLabels[node] written after the closing parenthesis of
// each internal node (a support value, unquoted); empty labels are left out.
std::string toNewick(const Tree& tree, const std::vector<std::string>& labels,
                     const std::vector<std::string>& nodeLabels);

}  // namespace kelvoran
