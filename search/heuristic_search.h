#pragma once

#include "search/search.h"
#include "search/search_control.h"
#include "search/statement_set.h"

namespace kelvoran {

// Heuristic search (three taxa or more): settings.replicates replicates, each
// adding the taxa in a random order (std::mt19937_64 seeded from the seed and
// the replicate's number), every taxon where it adds most, then subtree
// pruning and regrafting until no move raises the score. The best trees of
// all replicates are kept in replicate order, each distinct cluster set once,
// so the same seed gives the same trees whatever the number of threads.
//
// Moves are scored without rescanning the statements. With a subtree P
// pruned, only statements with exactly one taxon p in P depend on where P is
// put back (with two or three in P their fate is fixed). For such a triple
// {p, x, y}, with L = lca(x,y) and cx, cy its children towards x and y, P
// attached above node v holds (p,x|y) when v is in cx's clade, (p,y|x) when
// v is in cy's clade and (x,y|p) otherwise. Adding each weight at the top of
// its clade, a single walk down the remaining tree sums the score of every
// regraft position, in time proportional to the triples of P's taxa plus the
// tree's size.
SearchResult heuristicSearch(const StatementSet& statements, const SearchSettings& settings, SearchControl& control);

}  // namespace kelvoran
