/*
 * Decides whether a heuristic search scores trees per character, and builds the per-character
 * scores from the plan's layouts, with an optional per-character draw count for resampled
 * matrices.
 */
#include "converter/character_scoring.h"

#include <algorithm>
#include <vector>

#include "search/search.h"

namespace kelvoran {

bool scoresPerCharacter(const StatementStream& stream, std::uint64_t budget) {
    if (!stream.takesEveryStatement()) return false;
    const int taxa = stream.input().matrix.taxonCount();
    const StatementPlan& plan = stream.columns().plan;
    // Over the byte budget, the per-character form is the only one that fits.
    if (tripleFormBytes(taxa, static_cast<std::uint64_t>(plan.columnCount)) > budget) return true;
    const auto withStatements = std::count_if(plan.characters.begin(), plan.characters.end(),
                                              [](const CharacterLayout& layout) { return layout.columnCount > 0; });
    // Example: with 10 taxa, per-character scoring is chosen while characters with statements
    // number at most ten times the per-taxon limit.
    return withStatements <= std::int64_t{kMostCharactersPerTaxonScoredPerCharacter} * taxa;
}

CharacterScores characterScoresOf(const StatementStream& stream) {
    return characterScoresOf(stream, [](const CharacterLayout&) { return std::uint32_t{1}; });
}

CharacterScores characterScoresOf(const StatementStream& stream,
                                  const std::function<std::uint32_t(const CharacterLayout&)>& times) {
    const Matrix& matrix = stream.input().matrix;
    const StatementPlan& plan = stream.columns().plan;
    CharacterScores scores(matrix.taxonCount());
    std::vector<std::int8_t> states(static_cast<std::size_t>(matrix.taxonCount()));
    std::vector<std::int8_t> pairStates;
    for (const CharacterLayout& layout : plan.characters) {
        // With an outgroup of unknown state the character has no third taxon.
        if (plan.hasOutgroup && layout.outgroupState < 0) continue;
        const std::uint32_t drawn = times(layout);
        if (drawn == 0) continue;
        const auto column = static_cast<std::size_t>(layout.character);
        for (std::size_t t = 0; t < states.size(); ++t) states[t] = matrix.rows[t][column];
        pairStates.clear();
        for (std::uint32_t s = 0; s < layout.pairStateCount; ++s)
            pairStates.push_back(plan.pairStates[layout.firstPairState + s].state);
        // Example: a character drawn 3 times with statement weight 0.5 adds with weight 1.5;
        // without an outgroup, -1 is passed as its state.
        scores.add(drawn * stream.statementWeight(layout), states, pairStates,
                   plan.hasOutgroup ? layout.outgroupState : std::int8_t{-1});
    }
    return scores;
}

}  // namespace kelvoran
