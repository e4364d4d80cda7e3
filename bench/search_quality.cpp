// The heuristic search's score and time per seed on a matrix generated with
// a known tree: a random tree of n taxa, 2n characters evolved along it with
// homoplasy (a change on a fifth of the branches, or RATE of them, 3 states),
// a tenth of the entries unknown; or (--random) as many statements on random triples. The
// statements are summed straight into the table, as a run does.
//
//   kelvoran_search_quality TAXA SEEDS REPLICATES RATCHET [--random] [--threads N] [--no-fuse] [--change RATE]
//                          [--first-seed N] [--characters]
//
// --characters scores the evolved matrix per character instead of per triple.
//
// Prints per seed: score, CPU seconds, wall seconds, best trees, replicates
// that reached the best score (0: fusing or the plateau went beyond them);
// then the best score.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "search/search.h"
#include "support/random_statements.h"

namespace {

using namespace kelvoran;
using namespace kelvoran::test_support;

TripleTable evolvedTable(const std::vector<std::vector<int>>& matrix, int taxa) {
    TripleTable table(taxa);
    for (const auto& row : matrix) {
        for (int i = 0; i < taxa; ++i)
            for (int j = i + 1; j < taxa; ++j) {
                const int state = row[static_cast<std::size_t>(i)];
                if (state < 0 || state != row[static_cast<std::size_t>(j)]) continue;
                for (int k = 0; k < taxa; ++k)
                    if (row[static_cast<std::size_t>(k)] >= 0 && row[static_cast<std::size_t>(k)] != state) table.add(i, j, k, 1);
            }
    }
    table.seal();
    return table;
}

// The same characters kept per character, as a run does when it scores trees that way.
CharacterScores evolvedScores(const std::vector<std::vector<int>>& matrix, int taxa) {
    CharacterScores scores(taxa);
    const std::vector<std::int8_t> pairStates{0, 1, 2};
    for (const auto& row : matrix) {
        const std::vector<std::int8_t> states(row.begin(), row.end());
        scores.add(1, states, pairStates, -1);
    }
    return scores;
}

TripleTable randomTable(int taxa, std::size_t count, std::mt19937_64& random) {
    TripleTable table(taxa);
    for (const auto& s : randomStatements(taxa, static_cast<int>(count), 3, false, random)) table.add(s.pairA, s.pairB, s.third, s.weight);
    table.seal();
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: kelvoran_search_quality TAXA SEEDS REPLICATES RATCHET [--random] [--threads N] [--no-fuse] [--change RATE]\n");
        return 2;
    }
    const int taxa = std::atoi(argv[1]), seeds = std::atoi(argv[2]);
    SearchSettings settings;
    settings.method = SearchMethod::Heuristic;
    settings.replicates = std::atoi(argv[3]);
    settings.ratchet = std::atoi(argv[4]);
    settings.threads = 1;
    bool random = false, perCharacter = false;
    double changeRate = 0.2;
    int firstSeed = 1;
    for (int a = 5; a < argc; ++a) {
        if (std::strcmp(argv[a], "--random") == 0) random = true;
        if (std::strcmp(argv[a], "--characters") == 0) perCharacter = true;
        if (std::strcmp(argv[a], "--no-fuse") == 0) settings.fuse = false;
        if (std::strcmp(argv[a], "--change") == 0 && a + 1 < argc) changeRate = std::atof(argv[++a]);
        if (std::strcmp(argv[a], "--first-seed") == 0 && a + 1 < argc) firstSeed = std::atoi(argv[++a]);
        if (std::strcmp(argv[a], "--threads") == 0 && a + 1 < argc) settings.threads = std::atoi(argv[++a]);
    }
    std::mt19937_64 generator(static_cast<std::uint64_t>(taxa) * 7919);
    std::vector<std::vector<int>> matrix;
    if (!random) matrix = evolveCharacters({taxa, 2 * taxa, 3, changeRate, 0.1}, generator);
    const CharacterScores scores = perCharacter ? evolvedScores(matrix, taxa) : CharacterScores(taxa);
    const TripleTable table = perCharacter ? TripleTable(taxa)
                              : random     ? randomTable(taxa, static_cast<std::size_t>(taxa) * 2000, generator)
                                           : evolvedTable(matrix, taxa);
    if (perCharacter) std::printf("taxa %d, per character, total %.0f\n", taxa, scores.total());
    else std::printf("taxa %d, triples %zu, total %.0f\n", taxa, table.tripleCount(), table.total());
    double best = 0;
    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        settings.seed = static_cast<std::uint64_t>(seed);
        const std::clock_t cpu = std::clock();
        const auto wall = std::chrono::steady_clock::now();
        const auto result = std::get<SearchResult>(perCharacter ? findBestTrees(scores, settings) : findBestTrees(table, settings));
        const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::printf("seed %d score %.0f cpu %.2f wall %.2f trees %zu hits %d\n", seed, result.score, cpuSeconds, wallSeconds,
                    result.treesFound, result.replicatesAtBest);
        std::fflush(stdout);
        best = std::max(best, result.score);
    }
    std::printf("best %.0f\n", best);
}
