#pragma once

#include <string>
#include <vector>

#include "search/tree.h"

namespace kelvoran {

// One rooted tree as Newick text ending in ";" (no line end): children in the
// order of the smallest taxon below them, no branch lengths. A name is quoted
// ('...', a quote inside written twice) when it is empty or holds a blank, an
// underscore (which readers would turn into a blank), a control character or
// one of ()[]':;, — the characters that would end or change it unquoted.
// names[t] is taxon t's name; a taxon without one is written as its number from 1.
std::string toNewick(const Tree& tree, const std::vector<std::string>& names);

// The same with nodeLabels[node] written after the closing parenthesis of
// each internal node (a support value, unquoted); empty labels are left out.
std::string toNewick(const Tree& tree, const std::vector<std::string>& names,
                     const std::vector<std::string>& nodeLabels);

// The name as Newick has to write it.
std::string newickName(const std::string& name);

}  // namespace kelvoran
