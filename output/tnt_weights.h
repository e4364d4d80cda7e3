#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kelvoran {

// The column weights of a statement matrix as the TNT writer takes them.
struct TntWeights {
    bool fractional = false;  // fractional weights (to be scaled to integers) or counts (already integers)
    std::int64_t columnCount = 0;
    std::function<double(std::int64_t column)> weightOf;  // weight of written column j; j ascending is the common access
};

// TNT's character weights are integers ("ccode /N"); this is the largest one
// it takes.
inline constexpr std::int64_t kTntMaxWeight = 1000;

// How the weights become TNT's integers: weight w is written as
// integerWeight(w) = round(w * scale), at least 1 while w > 0.
struct TntWeightScale {
    bool scaled = false;  // false: counts within TNT's range, written as they are
    double scale = 1;
    double largestRelativeError = 0;  // max |integer / scale - w| / w over the columns
    std::int64_t integerWeight(double weight) const;
};

// Picks the scale that loses least: among the scales that map the largest
// weight to each integer K from 1 to kTntMaxWeight, the one whose largest
// relative rounding error is smallest (on a tie, the smallest K, so weights
// 1 and 0.5 become 2 and 1). Counts that fit TNT's range are not scaled.
TntWeightScale chooseTntWeightScale(const TntWeights& weights);

// Writes the "ccode" commands that give every column its integer weight:
// one command per weight, columns counted from 0, consecutive columns as the
// range "a.b", lines kept short. A column of weight 0 is deactivated ("]"),
// which is what weight 0 means for the tree length; columns of weight 1 are
// left out, 1 being TNT's default.
void writeTntWeightCommands(const std::function<void(std::string_view)>& write, const TntWeights& weights,
                            const TntWeightScale& scale);

// Columns first to last (from 0), all of one weight.
struct TntWeightSpan {
    std::int64_t first;
    std::int64_t last;
    double weight;
};

// The same commands from the weights given as spans of columns that cover
// every column in order: what a matrix whose columns of a character share a
// weight takes without a step per column.
void writeTntWeightCommands(const std::function<void(std::string_view)>& write,
                            const std::vector<TntWeightSpan>& spans, const TntWeightScale& scale);

}  // namespace kelvoran
