/*
 * Scores every split of a set of taxa (a bitmask) into two nonempty sides, and returns the best
 * score with every side within tolerance of it. scan runs three passes in order, each filling
 * buffers the next reads. loadPairWeights lists the members and gives each pair the cube's weight
 * summed over thirds inside the set. fillHalfTables splits the members into a low and a high half,
 * and tabulates each half-subset's taxon mask and inner pair weight. fillSubsetValues combines
 * these into a value for every subset. A split scores the value of one side plus that of its
 * complement.
 */
#include "search/split_scanner.h"

#include <bit>
#include <limits>

namespace kelvoran {

namespace {

// pairWeight_ is a square table indexed by positions within the set, with rows kLargestExact
// apart.
constexpr auto kStride = static_cast<std::size_t>(kLargestExact);

}  // namespace

SplitScanner::SplitScanner(const StatementCube& cube, const std::vector<double>& lost) : cube_(cube), lost_(lost) {}

void SplitScanner::loadPairWeights(std::uint32_t set) {
    size_ = 0;
    // Clears the lowest set bit each round, so members_ lists the set's taxa in ascending order
    // and size_ counts them.
    for (std::uint32_t rest = set; rest != 0; rest &= rest - 1) members_[static_cast<std::size_t>(size_++)] = std::countr_zero(rest);
    const auto n = static_cast<std::size_t>(cube_.taxonCount);
    for (int a = 0; a < size_; ++a) {
        for (int b = a + 1; b < size_; ++b) {
            // For positions a < b, reads the cube row of (member a, member b) and sums it over
            // every third c inside the set. The same sum is stored in both orders.
            const double* thirds = &cube_.weight[(static_cast<std::size_t>(members_[static_cast<std::size_t>(a)]) * n +
                                                  static_cast<std::size_t>(members_[static_cast<std::size_t>(b)])) * n];
            double sum = 0;
            for (int c = 0; c < size_; ++c) sum += thirds[members_[static_cast<std::size_t>(c)]];
            pairWeight_[static_cast<std::size_t>(a) * kStride + static_cast<std::size_t>(b)] = sum;
            pairWeight_[static_cast<std::size_t>(b) * kStride + static_cast<std::size_t>(a)] = sum;
        }
    }
}

void SplitScanner::fillHalfTables() {
    // The low half is the first size_/2 members and the high half is the rest. For example, 5
    // members give 2 low and 3 high, so 4 and 8 half-subsets.
    lowSize_ = size_ / 2;
    highSize_ = size_ - lowSize_;
    const std::size_t lowCount = std::size_t{1} << lowSize_, highCount = std::size_t{1} << highSize_;
    lowMask_.resize(lowCount);
    lowQ_.resize(lowCount);
    highMask_.resize(highCount);
    highQ_.resize(highCount);
    highToLow_.resize(highCount * static_cast<std::size_t>(lowSize_));
    cross_.resize(lowCount);

    // A half's subsets one from another: subset = (subset without its lowest
    // member) + that member, whose pair weights with the rest are added.
    auto fillHalf = [&](int offset, std::vector<std::uint32_t>& masks, std::vector<double>& q) {
        masks[0] = 0;
        q[0] = 0;
        for (std::size_t subset = 1; subset < masks.size(); ++subset) {
            const auto added = static_cast<std::size_t>(std::countr_zero(subset));
            const std::size_t rest = subset & (subset - 1);
            const std::size_t member = added + static_cast<std::size_t>(offset);
            masks[subset] = masks[rest] | (std::uint32_t{1} << members_[member]);
            double sum = q[rest];
            for (std::size_t r = rest; r != 0; r &= r - 1)
                sum += pairWeight_[member * kStride + static_cast<std::size_t>(std::countr_zero(r)) + static_cast<std::size_t>(offset)];
            q[subset] = sum;
        }
    };
    fillHalf(0, lowMask_, lowQ_);
    fillHalf(lowSize_, highMask_, highQ_);

    const auto lowSize = static_cast<std::size_t>(lowSize_);
    // The empty high subset shares no weight with any low member.
    for (std::size_t x = 0; x < lowSize; ++x) highToLow_[x] = 0;
    for (std::size_t high = 1; high < highCount; ++high) {
        const std::size_t added = static_cast<std::size_t>(std::countr_zero(high)) + lowSize;
        const double* from = &highToLow_[(high & (high - 1)) * lowSize];
        double* to = &highToLow_[high * lowSize];
        for (std::size_t x = 0; x < lowSize; ++x) to[x] = from[x] + pairWeight_[x * kStride + added];
    }
}

void SplitScanner::fillSubsetValues() {
    const std::size_t lowCount = lowMask_.size(), highCount = highMask_.size();
    subsetValue_.resize(lowCount * highCount);
    const auto lowSize = static_cast<std::size_t>(lowSize_);
    const double* lost = lost_.data();
    for (std::size_t high = 0; high < highCount; ++high) {
        const double* toLow = &highToLow_[high * lowSize];
        const double highPart = highQ_[high];
        const std::uint32_t highMask = highMask_[high];
        // The row for high starts at high * lowCount, so a subset's index is its local bit pattern
        // with the low members in the low bits. scan reads a side directly by that mask. Each
        // value is the pair weight inside the subset minus lost_ for its taxon mask.
        double* value = &subsetValue_[high * lowCount];
        value[0] = highPart - lost[highMask];
        cross_[0] = 0;
        for (std::size_t low = 1; low < lowCount; ++low) {
            // Rebuilt for each high row: the low subset's pair weight with this high subset, grown
            // one low member at a time.
            const double cross = cross_[low & (low - 1)] + toLow[std::countr_zero(low)];
            cross_[low] = cross;
            value[low] = (lowQ_[low] + highPart + cross) - lost[lowMask_[low] | highMask];
        }
    }
}

SetScore SplitScanner::scan(std::uint32_t set, double tolerance, std::vector<std::uint32_t>& optimalSides) {
    loadPairWeights(set);
    fillHalfTables();
    fillSubsetValues();

    SetScore score;
    const std::size_t fullHigh = highMask_.size() - 1;
    // Pair weight over every pair of the set: the full low half, the full high half and every pair
    // across them.
    score.within = lowQ_.back() + highQ_[fullHigh];
    for (std::size_t x = 0; x < static_cast<std::size_t>(lowSize_); ++x)
        score.within += highToLow_[fullHigh * static_cast<std::size_t>(lowSize_) + x];

    // Sides without the highest member (the top bit) pair with their
    // complements, which hold it: each unordered split once.
    const std::uint32_t all = (std::uint32_t{1} << size_) - 1, half = std::uint32_t{1} << (size_ - 1);
    const double* value = subsetValue_.data();
    double best = -std::numeric_limits<double>::infinity();
    candidates_.clear();
    // Starting at 1 skips the empty side and its complement, the whole set.
    for (std::uint32_t side = 1; side < half; ++side) {
        const double v = value[side] + value[all ^ side];
        // A split enters the candidates when it is within tolerance of the best so far. One
        // clearly better clears them.
        if (v >= best - tolerance) {
            if (v > best + tolerance) candidates_.clear();
            candidates_.push_back(side);
            if (v > best) best = v;
        }
    }
    // Drops candidates kept against an earlier, lower best. For example, with tolerance 1 and
    // splits scoring 5, 5.8 and 6.5, all three become candidates, but 5 falls below 6.5 − 1.
    optimalSides.clear();
    const std::uint32_t lowAll = static_cast<std::uint32_t>(lowMask_.size() - 1);
    for (auto side : candidates_) {
        if (value[side] + value[all ^ side] >= best - tolerance)
            optimalSides.push_back(lowMask_[side & lowAll] | highMask_[side >> lowSize_]);
    }
    // With a single member no side is scanned, so best stays minus infinity and no side is
    // returned.
    score.best = best;
    return score;
}

}  // namespace kelvoran
