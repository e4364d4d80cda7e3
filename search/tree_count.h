#pragma once

#include <string>

namespace kelvoran {

// Counts of trees outgrow 64 bits from 22 taxa on; every count up to 24 taxa
// ((2*24-3)!! rooted binary trees, about 1.2e28) fits in 128.
using TreeCount = unsigned __int128;

// The count in full decimal digits.
std::string formatCount(TreeCount count);

// Number of rooted binary trees on n taxa, (2n-3)!!; 1 for no taxa or one.
TreeCount rootedBinaryTreeCount(int taxonCount);

}  // namespace kelvoran
