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

}  // namespace kelvoran
