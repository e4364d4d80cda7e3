// The heuristic search through its two statement forms on one matrix: the
// triples summed in a table (as a run does below the budget) or the
// characters counted per clade (above it). The matrix: a random tree of n
// taxa, CHARACTERS characters of 3 states evolved along it (a change on a
// fifth of the branches), a tenth of the entries unknown.
//
//   kelvoran_search_forms TAXA CHARACTERS REPLICATES RATCHET triples|characters [--threads N]
//
// Prints the score, the CPU and wall seconds of building the form and of the
// search. Run one form per process to read each one's peak memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <variant>

#include "search/character_scores.h"
#include "search/search.h"
#include "search/tree.h"
#include "search/working_tree.h"
#include "support/random_statements.h"

namespace {

using namespace kelvoran;
using namespace kelvoran::test_support;

struct Clock {
    std::clock_t cpu = std::clock();
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    void print(const char* what) const {
        std::printf("%s: %.2f s CPU, %.2f s wall\n", what, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
    }
};

// Every statement of one character, by state: each pair of its taxa
// against each known taxon of another state.
void sumInto(TripleTable& table, const std::vector<int>& row) {
    for (int state = 0; state < 3; ++state) {
        std::vector<int> members, thirds;
        for (int t = 0; t < static_cast<int>(row.size()); ++t) {
            const int own = row[static_cast<std::size_t>(t)];
            if (own == state) members.push_back(t);
            else if (own >= 0) thirds.push_back(t);
        }
        for (std::size_t a = 0; a < members.size(); ++a)
            for (std::size_t b = a + 1; b < members.size(); ++b)
                for (const int third : thirds) table.add(members[a], members[b], third, 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: kelvoran_search_forms TAXA CHARACTERS REPLICATES RATCHET triples|characters [--threads N]\n");
        return 2;
    }
    const int taxa = std::atoi(argv[1]), characters = std::atoi(argv[2]);
    const bool perCharacter = std::strcmp(argv[5], "characters") == 0;
    SearchSettings settings;
    settings.method = SearchMethod::Heuristic;
    settings.replicates = std::atoi(argv[3]);
    settings.ratchet = std::atoi(argv[4]);
    settings.threads = argc > 7 && std::strcmp(argv[6], "--threads") == 0 ? std::atoi(argv[7]) : 1;

    std::mt19937_64 random(static_cast<std::uint64_t>(taxa) * 7919);
    const auto matrix = evolveCharacters({taxa, characters, 3, 0.2, 0.1}, random);
    const std::vector<std::int8_t> pairStates{0, 1, 2};
    const Clock building;
    std::variant<SearchResult, SearchError> outcome;
    if (perCharacter) {
        CharacterScores scores(taxa);
        for (const auto& row : matrix) scores.add(1, std::vector<std::int8_t>(row.begin(), row.end()), pairStates, -1);
        building.print("per character");
        const Clock searching;
        outcome = findBestTrees(scores, settings);
        searching.print("search");
        // Every tree found, counted afresh: the search must hold what it claims.
        if (const auto* result = std::get_if<SearchResult>(&outcome))
            for (const Tree& tree : result->trees) {
                std::vector<std::int32_t> parents(static_cast<std::size_t>(tree.nodeCount()));
                for (int v = 0; v < tree.nodeCount(); ++v) parents[static_cast<std::size_t>(v)] = tree.parent(v);
                WorkingTree working(taxa);
                working.assign(parents);
                const double held = CharacterScorer(scores).score(working);
                if (held != result->score) std::printf("a tree holds %.0f, not %.0f\n", held, result->score);
            }
    } else {
        TripleTable table(taxa);
        for (const auto& row : matrix) sumInto(table, row);
        table.seal();
        building.print("triple table");
        const Clock searching;
        outcome = findBestTrees(table, settings);
        searching.print("search (with the index)");
    }
    const auto& result = std::get<SearchResult>(outcome);
    std::printf("score %.0f of %.0f, trees %zu\n", result.score, result.total, result.treesFound);
    return 0;
}
