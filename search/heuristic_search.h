#pragma once

#include "search/character_scores.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/triple_table.h"

namespace kelvoran {

// Heuristic search (three taxa or more): settings.replicates replicates (see
// ReplicateSearch), spread over the threads. Their best trees are merged in
// replicate order, each distinct tree once, at most maxTrees of the best
// score, so the same seed gives the same trees whatever the number of
// threads. claimedGainError: for tests, a fault in the move gains.
SearchResult heuristicSearch(const TripleTable& table, const SearchSettings& settings, SearchControl& control,
                             double claimedGainError = 0);

// The same, scoring trees per character.
SearchResult heuristicSearch(const CharacterScores& scores, const SearchSettings& settings, SearchControl& control);

// Ratchet iterations of a search of this many taxa when not asked for.
int defaultRatchet(int taxonCount);

}  // namespace kelvoran
