#pragma once

#include <cstdint>
#include <functional>

#include "search/character_scores.h"
#include "search/search_limits.h"
#include "statements/statement_stream.h"

namespace kelvoran {

// Whether a heuristic search over the stream's statements scores trees per
// character: when every statement the characters make takes part (the
// per-character form cannot leave some out) and either the statements,
// summed per distinct triple, would take more than budget bytes, or the
// characters are few for the taxa (then it is the faster form).
bool scoresPerCharacter(const StatementStream& stream, std::uint64_t budget = kTripleFormBudget);

// The stream's statements per character: each laid-out character's states,
// pair states, third rule and weight, as the statement walk makes them.
CharacterScores characterScoresOf(const StatementStream& stream);

// The same with each character's weight multiplied by times(its layout) (a
// resampled matrix: the times it was drawn); a character given 0 is left
// out, as its statements hold nothing on any tree.
CharacterScores characterScoresOf(const StatementStream& stream,
                                  const std::function<std::uint32_t(const CharacterLayout&)>& times);

}  // namespace kelvoran
