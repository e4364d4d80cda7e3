#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/tree.h"
#include "search/working_tree.h"

namespace kelvoran {

// A whole binary tree in a few bytes a taxon, the same for every drawing of
// the same tree: its nodes in preorder, children in the order of the
// smallest taxon below them, each taxon as its number and each internal
// node as one marker (two bytes a node up to 65,534 taxa, four beyond).
// Equal codes are equal trees, so codes serve to keep trees distinct.
std::string treeCode(const WorkingTree& tree);

// parents[node] of the tree a code describes (internal nodes numbered in
// preorder from taxonCount), as WorkingTree::assign and Tree::fromParents take.
std::vector<std::int32_t> parentsOfCode(const std::string& code, int taxonCount);

Tree treeOfCode(const std::string& code, int taxonCount);

}  // namespace kelvoran
