#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kelvoran.h"
#include "core/limits.h"

// The search's limits and defaults in one place.
namespace kelvoran {

// The exact search's limits are the program's (core/limits.h).
inline constexpr int kLargestExact = kLargestExactSearch;
inline constexpr int kLargestAutomaticExact = kLargestAutomaticExactSearch;

// Up to this many taxa the triple table is dense (8 bytes for every pair and
// third: 66 MB at 256 taxa); beyond, it is hashed by triple, so its memory
// follows the triples that carry weight, unless the statements are many
// enough to fill a dense one.
inline constexpr int kLargestDenseTripleTable = 256;

// Up to this many taxa a search by triples keeps, for the tree at hand,
// the children of every pair's lowest common ancestor (8 bytes a pair,
// refilled at one write per pair when the tree changes).
inline constexpr int kLargestPairTable = 256;

// With the pair table, a search by triples also keeps per internal node
// sums over the pairs (16 bytes a pair: 8 MB at 100 taxa, 53 MB at 188)
// when they fit in this much; beyond, moves are scored triple by triple.
inline constexpr std::uint64_t kPairSumBudget = std::uint64_t{64} << 20;

// A heuristic search whose statements, summed per distinct triple and
// listed under each taxon, would take more memory than this scores trees
// per character instead (memory: taxa × characters).
inline constexpr std::uint64_t kTripleFormBudget = std::uint64_t{1} << 30;

// Below the budget too, a heuristic search scores per character when the
// characters with statements are at most this many per taxon. A move costs
// per character the nodes times the characters the moved taxa have a state
// in (read off rows in one stream), per triple one pass over the pairs of
// taxa (with the pair sums) or over the triples of the moved taxa, and the
// triples must first be summed into their table. On the bench's evolved
// matrices (50 to 250 taxa) the characters took, of the triples' search
// time, 0.3 to 1.3 at 1 to 2 per taxon, 0.7 to 1.7 at 3 to 4 (the less the
// more taxa), 4 to 8 at 5 to 10; and they take a tenth of the memory or
// less, without the table to fill.
inline constexpr int kMostCharactersPerTaxonScoredPerCharacter = 4;

// The per-character regraft rows hold products of two sibling clades' taxon
// counts, at most (n/2)²: up to this many taxa they fit 16 bits. Reading the
// rows is most of a per-character search and bound by memory, so the narrow
// rows take about 40 % off it (500 taxa × 1,000 characters).
inline constexpr int kMostTaxaForNarrowRows = 511;

// Scores within this share of the total weight count as equal (sums of
// fractional weights differ in their last bits with the order of adding);
// when every weight summed is a whole number the sums are exact and only
// equal scores tie (a difference of 1 in 10^10 is a worse tree).
inline constexpr double kTieShareOfTotal = 1e-9;
inline double tieTolerance(double total, bool wholeWeights) {
    const double share = kTieShareOfTotal * total;
    return wholeWeights && share > 0.5 ? 0.5 : share;
}

// The numbers a run may ask for, and their defaults, are those of ConvertOptions.
inline constexpr int kDefaultReplicates = ConvertOptions::kDefaultReplicates;
inline constexpr int kDefaultMaxTrees = ConvertOptions::kDefaultMaxTrees;
inline constexpr std::uint64_t kDefaultSeed = 1;

// Ratchet iterations after each replicate's descent, from this many taxa
// on (below, random addition alone finds the best trees). Each costs about
// what a replicate does; on 100 taxa of random statements, 10 replicates
// with 3 iterations beat 20 without in every seed tried, for twice the time.
inline constexpr int kDefaultRatchet = 2;
inline constexpr int kLeastTaxaForRatchet = 41;

// The replicates' final trees kept for fusing (distinct, the best first):
// most of the default replicates' trees. Each costs one pass over the
// triples (about 2 ms at 100 taxa); more never fused better on the bench.
inline constexpr std::size_t kFusingPoolSize = 16;

}  // namespace kelvoran
