#pragma once

#include <vector>

#include "output/tree_files.h"
#include "search/tree.h"
#include "statements/statement_stream.h"

namespace kelvoran {

// Per source character with statements, in the order the stream makes
// them: its statements, their weight and the weight the tree holds.
std::vector<CharacterFit> characterFitOf(const StatementStream& stream, const Tree& tree);

// The same, statement by statement (any stream).
std::vector<CharacterFit> characterFitByStatements(const StatementStream& stream, const Tree& tree);

// The same, counted per character from the taxa of each state in every
// clade (a character's statements are every pair in a pair state against
// every qualifying third): for a stream that takes every statement, with
// whole weights whose sums stay exact in double precision, where it gives
// the same numbers to the last bit. Empty otherwise.
std::vector<CharacterFit> characterFitByCounts(const StatementStream& stream, const Tree& tree);

}  // namespace kelvoran
