#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "search/search_limits.h"

namespace kelvoran {

// Weights of the statements among at most kLargestExact taxa as a cube: at
// [(x * n + y) * n + z] the weight of (x,y|z), the same as of (y,x|z).
struct StatementCube {
    int taxonCount = 0;
    std::vector<double> weight;
    double at(int x, int y, int z) const {
        return weight[(static_cast<std::size_t>(x) * static_cast<std::size_t>(taxonCount) + static_cast<std::size_t>(y)) *
                          static_cast<std::size_t>(taxonCount) + static_cast<std::size_t>(z)];
    }
};

// What the best tree on a set of taxa is worth.
struct SetScore {
    double best = 0;    // weight held by the best tree on the set
    double within = 0;  // weight of the statements with all three taxa in the set
};

// Scores every split of one set of taxa S into A|B in constant time each.
//
// With V(x,y) = sum over z in S of w(x,y|z) and q(A) = sum over pairs {x,y}
// in A of V(x,y) (the weight of statements whose pair is in A and third in
// S), a tree A|B with the best trees below holds
//     best(A) + best(B) + gain(A,B) = X(A) + X(B),  X(A) = q(A) - lost(A),
// where lost(A) = within(A) - best(A) is the weight the best tree on A fails:
// gain(A,B) is q(A) - within(A) + q(B) - within(B). So the scan fills X for
// all 2^|S| subsets and pairs each A with its complement.
//
// q is quadratic in A: S's taxa are split into a low and a high half and
//     q(A) = qLow(A_low) + qHigh(A_high) + cross(A_low, A_high),
// where cross(L, H) = sum over x in L of d_x(H) and d_x(H) = sum over y in H
// of V(x,y). For each H the cross terms of all L follow one from another by
// adding one taxon (cross(L) = cross(L - lowest) + d_lowest(H)), so each
// subset costs a few additions; the tables per half are 2^(|S|/2) long.
class SplitScanner {
public:
    // lost: per subset mask of the taxa, lost(A) for every set smaller than
    // those scanned (kept by the caller, read as it changes).
    SplitScanner(const StatementCube& cube, const std::vector<double>& lost);

    // The best score of set S over its splits, and the sides of its optimal
    // splits (within tolerance of the best): each split's side that does not
    // hold S's highest taxon, ascending. S holds at least two taxa.
    SetScore scan(std::uint32_t set, double tolerance, std::vector<std::uint32_t>& optimalSides);

private:
    void loadPairWeights(std::uint32_t set);
    void fillHalfTables();
    void fillSubsetValues();

    const StatementCube& cube_;
    const std::vector<double>& lost_;
    int size_ = 0, lowSize_ = 0, highSize_ = 0;
    std::array<int, 32> members_{};
    // V for members a, b at [a * kLargestExact + b]
    std::array<double, kLargestExact * kLargestExact> pairWeight_{};
    std::vector<std::uint32_t> lowMask_, highMask_;  // member subsets of each half as taxon masks
    std::vector<double> lowQ_, highQ_;
    std::vector<double> highToLow_;  // d_x(H) at [H * lowSize + x]
    std::vector<double> cross_;
    std::vector<double> subsetValue_;  // X by member subset
    std::vector<std::uint32_t> candidates_;
};

}  // namespace kelvoran
