#pragma once

// Statement sets for the search tests and benchmarks: characters evolved along
// a random tree (related taxa share states, so the statements have structure
// and many repeat), and sets drawn at random.

#include <cstdint>
#include <random>
#include <vector>

#include "search/weighted_statement.h"

namespace kelvoran::test_support {

inline int drawBelow(std::mt19937_64& random, int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

// A random rooted binary tree as parents (taxa 0..n-1, then internal nodes;
// the last node is the root): random pairs of subtrees joined until one is left.
inline std::vector<int> randomJoinTree(int taxa, std::mt19937_64& random) {
    std::vector<int> parents(static_cast<std::size_t>(taxa), -1);
    std::vector<int> roots(static_cast<std::size_t>(taxa));
    for (int t = 0; t < taxa; ++t) roots[static_cast<std::size_t>(t)] = t;
    while (roots.size() > 1) {
        const auto a = static_cast<std::size_t>(drawBelow(random, static_cast<int>(roots.size())));
        std::swap(roots[a], roots.back());
        const int first = roots.back();
        roots.pop_back();
        const auto b = static_cast<std::size_t>(drawBelow(random, static_cast<int>(roots.size())));
        const int joint = static_cast<int>(parents.size());
        parents.push_back(-1);
        parents[static_cast<std::size_t>(first)] = joint;
        parents[static_cast<std::size_t>(roots[b])] = joint;
        roots[b] = joint;
    }
    return parents;
}

struct CharacterModel {
    int taxa = 10;
    int characters = 50;
    int states = 2;
    double changeRate = 0.2;  // chance that a branch changes the state
    double missing = 0;       // share of entries unknown
};

// characters[c][t]: state of taxon t, -1 unknown. All characters evolve on
// one random tree, from a random state at the root.
inline std::vector<std::vector<int>> evolveCharacters(const CharacterModel& model, std::mt19937_64& random) {
    const auto parents = randomJoinTree(model.taxa, random);
    std::vector<std::vector<int>> characters;
    for (int c = 0; c < model.characters; ++c) {
        std::vector<int> state(parents.size(), 0);
        // Parents come after their children, so walking backwards sets each
        // node after its parent.
        for (auto v = parents.size(); v-- > 0;) {
            const int p = parents[v];
            if (p == -1)
                state[v] = drawBelow(random, model.states);
            else if (std::uniform_real_distribution<double>(0, 1)(random) < model.changeRate)
                state[v] = (state[static_cast<std::size_t>(p)] + 1 + drawBelow(random, model.states - 1)) % model.states;
            else
                state[v] = state[static_cast<std::size_t>(p)];
        }
        state.resize(static_cast<std::size_t>(model.taxa));
        for (auto& s : state)
            if (std::uniform_real_distribution<double>(0, 1)(random) < model.missing) s = -1;
        characters.push_back(std::move(state));
    }
    return characters;
}

// Every (i,j|k) of each character: i and j share a known state that k, also
// known, does not have; weight per character (1 when weights is empty).
inline std::vector<WeightedStatement> statementsOf(const std::vector<std::vector<int>>& characters,
                                                   const std::vector<double>& weights = {}) {
    std::vector<WeightedStatement> statements;
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const auto& row = characters[c];
        const double weight = weights.empty() ? 1.0 : weights[c];
        const auto n = static_cast<std::int32_t>(row.size());
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t j = i + 1; j < n; ++j) {
                if (row[static_cast<std::size_t>(i)] < 0 || row[static_cast<std::size_t>(i)] != row[static_cast<std::size_t>(j)]) continue;
                for (std::int32_t k = 0; k < n; ++k)
                    if (row[static_cast<std::size_t>(k)] >= 0 && row[static_cast<std::size_t>(k)] != row[static_cast<std::size_t>(i)])
                        statements.push_back({i, j, k, weight});
            }
    }
    return statements;
}

inline std::vector<WeightedStatement> evolvedStatements(const CharacterModel& model, std::mt19937_64& random) {
    return statementsOf(evolveCharacters(model, random));
}

// count statements on random triples; weights 1..maxWeight, or fractional.
inline std::vector<WeightedStatement> randomStatements(int taxa, int count, int maxWeight, bool fractional,
                                                       std::mt19937_64& random) {
    std::vector<WeightedStatement> statements;
    while (static_cast<int>(statements.size()) < count) {
        const int i = drawBelow(random, taxa), j = drawBelow(random, taxa), k = drawBelow(random, taxa);
        if (i == j || i == k || j == k) continue;
        const double weight = fractional ? 1.0 / (1 + drawBelow(random, 7)) : 1 + drawBelow(random, maxWeight);
        statements.push_back({i, j, k, weight});
    }
    return statements;
}

}  // namespace kelvoran::test_support
