#pragma once

#include "search/search.h"
#include "search/search_control.h"
#include "search/triple_table.h"

namespace kelvoran {

// Exact search by dynamic programming over the sets of taxa, smaller sets
// first (at most kLargestExact taxa):
//     best(S) = max over splits A|B of S of best(A) + best(B) + gain(A,B),
// gain(A,B) being the weight of statements within S whose pair lies on one
// side and third on the other (those the root of S resolves). Each split is
// scored in constant time by SplitScanner, so the work grows as 3^n; the sets
// of one size are shared among the threads.
//
// The number of optimal trees follows the same recursion, summing
// count(A) * count(B) over the optimal splits. The strict consensus comes from
// the counts, without listing trees: going down from the whole set, above(C)
// is the number of ways to complete an optimal tree above cluster C (summed
// over the optimal splits of each set P that reach it: above(P) times the
// count of the other side); C is in every optimal tree when above(C) *
// count(C) equals the number of optimal trees.
//
// The trees listed are the first maxTrees in this order: by the root split
// first, a set's optimal splits ordered by the taxon mask (bit t for taxon t)
// of the side without the set's highest taxon, ascending; within one split
// every tree of that side (in the same order) with every tree of the other.
SearchResult exactSearch(const TripleTable& table, const SearchSettings& settings, SearchControl& control);

}  // namespace kelvoran
