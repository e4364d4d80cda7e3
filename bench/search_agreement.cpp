// How often the heuristic search misses the best score the exact search
// finds, per number of taxa, on two kinds of statement sets: structured
// matrices like those of the heuristic's test, and statements on random
// triples (no tree behind them: a rugged landscape, the harder case). A
// one-off measurement, too slow for the test suite at 20 taxa.
//
//   kelvoran_search_agreement [FROM_TAXA TO_TAXA CASES]   (default 10 20 20)

#include <cstdio>
#include <cstdlib>
#include <random>

#include "search/search.h"
#include "support/random_statements.h"

int main(int argc, char** argv) {
    using namespace kelvoran;
    using namespace kelvoran::test_support;
    const int from = argc > 1 ? std::atoi(argv[1]) : 10;
    const int to = argc > 2 ? std::atoi(argv[2]) : 20;
    const int cases = argc > 3 ? std::atoi(argv[3]) : 20;
    std::printf("taxa cases structured-misses random-misses\n");
    for (int taxa = from; taxa <= to; ++taxa) {
        std::mt19937_64 random(static_cast<std::uint64_t>(taxa) * 1000003);
        int misses[2] = {0, 0};
        for (int c = 0; c < 2 * cases; ++c) {
            const bool structured = c % 2 == 0;
            const CharacterModel model{taxa, 10 + drawBelow(random, 30), 2 + drawBelow(random, 2), 0.35, 0.1};
            const auto statements = structured ? evolvedStatements(model, random)
                                               : randomStatements(taxa, 10 * taxa, 3, false, random);
            SearchSettings settings;
            settings.method = SearchMethod::Exact;
            const auto exact = std::get<SearchResult>(findBestTrees(taxa, statements, settings));
            settings.method = SearchMethod::Heuristic;
            const auto heuristic = std::get<SearchResult>(findBestTrees(taxa, statements, settings));
            if (heuristic.score < exact.score - 1e-9 * exact.total) ++misses[structured ? 0 : 1];
        }
        std::printf("%d %d %d %d\n", taxa, cases, misses[0], misses[1]);
        std::fflush(stdout);
    }
}
