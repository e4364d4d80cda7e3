// The tree search on statement sets of realistic size: characters evolved
// along a random tree (so that the statements have structure), every (i,j|k)
// of each character, merged inside the search.
//
//   exact, n taxa, 200 binary characters:   BM_ExactSearch/16, /18, /20
//   heuristic, 55 taxa, 38 binary characters with a tenth unknown: about 395,000
//   statements, 77,000 distinct; 20 replicates: BM_HeuristicSearch/55

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <tuple>

#include "search/search.h"
#include "support/random_statements.h"

namespace kelvoran::bench {
namespace {

using test_support::CharacterModel;

std::size_t distinctStatements(const std::vector<WeightedStatement>& statements) {
    std::set<std::tuple<int, int, int>> distinct;
    for (const auto& s : statements) distinct.emplace(std::min(s.pairA, s.pairB), std::max(s.pairA, s.pairB), s.third);
    return distinct.size();
}

void runSearch(benchmark::State& state, const CharacterModel& model, SearchMethod method, int threads) {
    std::mt19937_64 random(static_cast<std::uint64_t>(model.taxa) * 7919);
    const auto statements = test_support::evolvedStatements(model, random);
    SearchSettings settings;
    settings.method = method;
    settings.threads = threads;
    double fit = 0;
    for (auto _ : state) {
        auto outcome = findBestTrees(model.taxa, statements, settings);
        const auto& result = std::get<SearchResult>(outcome);
        fit = result.fit();
        benchmark::DoNotOptimize(result.score);
    }
    state.counters["statements"] = static_cast<double>(statements.size());
    state.counters["distinct"] = static_cast<double>(distinctStatements(statements));
    state.counters["fit"] = fit;
}

void BM_ExactSearch(benchmark::State& state) {
    const CharacterModel model{static_cast<int>(state.range(0)), 200, 2, 0.25, 0.0};
    runSearch(state, model, SearchMethod::Exact, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ExactSearch)->Args({16, 0})->Args({16, 1})->Args({18, 0})->Args({20, 0})->Args({20, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeuristicSearch(benchmark::State& state) {
    const CharacterModel model{static_cast<int>(state.range(0)), 38, 2, 0.05, 0.1};
    runSearch(state, model, SearchMethod::Heuristic, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_HeuristicSearch)->Args({55, 0})->Args({55, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelvoran::bench

BENCHMARK_MAIN();
