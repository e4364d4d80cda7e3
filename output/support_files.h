#pragma once

#include <string>
#include <vector>

#include "core/kelvoran.h"

namespace kelvoran {

// File suffixes of the resampling's files and the picture, after the input's name.
inline constexpr const char* kSupportTreeSuffix = ".support.tre";
inline constexpr const char* kMajorityTreeSuffix = ".majority.tre";
inline constexpr const char* kSupportTableSuffix = ".support.csv";
inline constexpr const char* kPictureSuffix = ".svg";

// The text of the ".support.csv" file: the header
// "group,frequency,gc,taxa,names", then one line per group in the order
// given: its number from 1, frequency and GC in percent with one decimal,
// the taxon numbers from 1 joined by blanks and the names (as the tree files
// write them, each guarded as csvName() does) joined by "|", quoted for CSV
// when they hold a comma, a quote or a line break. CR LF line ends.
std::string supportTable(const std::vector<ConversionSummary::GroupSupport>& groups,
                         const std::vector<std::string>& treeNames);

}  // namespace kelvoran
