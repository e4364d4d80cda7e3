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

#include "search/search.h"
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

// One character's statements at a time: all of them at once would not fit.
void sumInto(TripleTable& table, const std::vector<int>& row) {
    for (const auto& s : statementsOf({row})) table.add(s.pairA, s.pairB, s.third, s.weight);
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
