#include "converter/resampling.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "converter/character_scoring.h"
#include "converter/worker_threads.h"
#include "core/failure.h"
#include "core/limits.h"
#include "core/progress_line.h"
#include "search/search.h"
#include "search/triple_table.h"
#include "statements/statement_stream.h"

namespace kelvoran {
namespace {

// splitmix64: spreads nearby seeds and replicate numbers over unrelated
// streams.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The stream of one replicate: a function of the seed and its number alone.
struct ReplicateStream {
    std::uint64_t state;
    ReplicateStream(std::uint64_t seed, std::uint64_t replicate) : state(mix(seed) ^ mix(~replicate)) {}
    std::uint64_t next() { return mix(state++); }
    // Uniform in [0, bound), without the bias of a plain remainder.
    std::uint64_t below(std::uint64_t bound) {
        const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound);
        std::uint64_t value;
        do value = next();
        while (value >= limit);
        return value % bound;
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// The resampling unit of each source character: the character taken whole
// (an ordered character's recoded columns together), numbered densely in
// the order of the columns.
struct Units {
    std::vector<std::int32_t> ofSource;  // per source character as the user numbers them
    std::vector<std::int32_t> ofColumn;  // per column of the matrix converted
    std::size_t count = 0;
};

Units unitsOf(const StatementInput& input, std::size_t characters) {
    Units units;
    const auto columns = static_cast<std::size_t>(input.matrix.characterCount);
    for (std::size_t c = 0; c < columns; ++c) {
        const auto source = static_cast<std::size_t>(
            input.sourceCharacterOfColumn != nullptr ? (*input.sourceCharacterOfColumn)[c] : static_cast<std::int32_t>(c));
        if (units.ofSource.size() <= source) units.ofSource.resize(source + 1, -1);
        if (units.ofSource[source] < 0) units.ofSource[source] = static_cast<std::int32_t>(units.count++);
        units.ofColumn.push_back(units.ofSource[source]);
    }
    // Characters without columns are drawn too (and give nothing).
    units.count = std::max(units.count, characters);
    return units;
}

// What one worker reuses from replicate to replicate.
struct Worker {
    GroupTally tally;
};

// The statements of one resampled matrix, summed per triple as they are
// made: each drawn character's statements with its weight times the times it
// was drawn.
TripleTable resampledTable(const StatementStream& stream, const Units& units, const std::vector<std::uint32_t>& drawn,
                           std::uint64_t statements) {
    TripleTable table(stream.input().matrix.taxonCount(), statements);
    stream.forEachStatement([&](const StreamedStatement& s) {
        const auto unit = units.ofSource[static_cast<std::size_t>(s.sourceCharacter)];
        const std::uint32_t times = drawn[static_cast<std::size_t>(unit)];
        if (times > 0 && s.weight > 0) table.add(s.statement.pairA, s.statement.pairB, s.statement.third, times * s.weight);
    });
    table.seal();
    return table;
}

// The statements of one resampled matrix per character: each drawn
// character with its weight times the times it was drawn, the same draws
// the triples follow.
CharacterScores resampledScores(const StatementStream& stream, const Units& units,
                                const std::vector<std::uint32_t>& drawn) {
    return characterScoresOf(stream, [&](const CharacterLayout& layout) {
        return drawn[static_cast<std::size_t>(units.ofColumn[static_cast<std::size_t>(layout.character)])];
    });
}

// How one replicate is searched: exactly for small matrices, else the best
// trees of -resample-searches random-addition searches.
SearchSettings replicateSettings(bool exact, const ConvertOptions& options, std::uint64_t replicate) {
    SearchSettings settings;
    settings.method = exact ? SearchMethod::Exact : SearchMethod::Heuristic;
    settings.replicates = options.resampleSearches;
    settings.maxTrees = exact ? 0 : options.maxTrees;
    settings.seed = mix(options.seed ^ mix(replicate));
    settings.ratchet = 0;  // one good tree per replicate is what resampling needs
    settings.threads = 1;
    settings.cancel = options.cancel;
    return settings;
}

// The strict consensus of one replicate's best trees.
template <class Statements>
Tree consensusOf(const Statements& statements, const SearchSettings& settings) {
    auto outcome = findBestTrees(statements, settings);
    if (const SearchError* error = std::get_if<SearchError>(&outcome)) throw *error;
    return std::get<SearchResult>(std::move(outcome)).consensus;
}

// One replicate's consensus. A heuristic search on it scores per character
// when perCharacter (where the triples would not fit or cost more to
// search); otherwise its statements are summed per triple.
Tree replicateConsensus(const StatementStream& stream, const Units& units, const ConvertOptions& options,
                        std::uint64_t replicate, bool perCharacter) {
    const auto drawn = drawMultiplicities(units.count, options.bootstrap > 0, options.seed, replicate);
    const bool exact = stream.input().matrix.taxonCount() <= kLargestExactReplicate;
    const SearchSettings settings = replicateSettings(exact, options, replicate);
    if (perCharacter && !exact) return consensusOf(resampledScores(stream, units, drawn), settings);
    const auto statements = static_cast<std::uint64_t>(stream.columns().plan.columnCount);
    return consensusOf(resampledTable(stream, units, drawn, statements), settings);
}

// The replicates done, on the terminal's progress line at most ten times a second.
class ResamplingProgress {
public:
    explicit ResamplingProgress(Report& report) : line_(report) {}
    void show(std::size_t done, std::size_t total) {
        if (!line_.allowed()) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        shown_ = true;
        char text[64];
        std::snprintf(text, sizeof text, "Resampling: %zu of %zu ", done, total);
        line_.show(text);
    }
    void erase() { line_.erase(); }

private:
    ProgressLine line_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

// The whole tally on process 0, from every process's share.
GroupTally gathered(GroupTally mine, ReplicateDistributor& distributor) {
    const std::vector<std::string> shares = distributor.gather(mine.encode());
    if (distributor.rank() != 0) return mine;
    GroupTally all(mine.taxonCount());
    for (const std::string& share : shares) {
        if (!all.mergeEncoded(share)) fail(exit_code::kRunError, "Error: a process sent replicates that cannot be read");
    }
    return all;
}

}  // namespace

std::vector<std::uint32_t> drawMultiplicities(std::size_t units, bool bootstrap, std::uint64_t seed,
                                              std::uint64_t replicate) {
    ReplicateStream stream(seed, replicate);
    std::vector<std::uint32_t> drawn(units, 0);
    if (bootstrap) {
        for (std::size_t d = 0; d < units; ++d) ++drawn[stream.below(units)];
    } else {
        const double deleted = std::exp(-1.0);
        for (auto& times : drawn) times = stream.unit() < deleted ? 0 : 1;
    }
    return drawn;
}

GroupTally resampleGroups(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report) {
    // A replicate holds at most every statement of the run (those of a
    // character drawn k times once, with k times the weight): the rule that
    // picks the run's own form picks the replicates'.
    return resampleGroups(matrix, options, report, scoresPerCharacter(matrix.stream));
}

GroupTally resampleGroups(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                          bool perCharacter) {
    const bool bootstrap = options.bootstrap > 0;
    const auto replicates = static_cast<std::size_t>(bootstrap ? options.bootstrap : options.jackknife);
    report.out() << "Resampling (" << (bootstrap ? "bootstrap" : "jackknife") << ", " << replicates
                 << " replicates)..." << std::endl;
    const StatementStream& stream = matrix.stream;
    const int taxonCount = stream.input().matrix.taxonCount();
    const Units units = unitsOf(stream.input(), matrix.characters);
    const int rank = options.distributor != nullptr ? options.distributor->rank() : 0;
    const int processes = options.distributor != nullptr ? options.distributor->processes() : 1;
    // This process's share: every processes-th replicate from its rank on.
    const std::size_t share = replicates > static_cast<std::size_t>(rank)
                                  ? (replicates - static_cast<std::size_t>(rank) + processes - 1) / processes
                                  : 0;
    const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threadsFor(options.threads)),
                                                               std::max<std::size_t>(share, 1)));
    std::vector<Worker> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    // The per-character form cannot leave single statements out.
    perCharacter = perCharacter && stream.takesEveryStatement();
    for (int w = 0; w < threads; ++w) workers.push_back(Worker{GroupTally(taxonCount)});

    ResamplingProgress progress(report);
    std::atomic<std::size_t> done{0};
    runOnWorkers(
        share, threads,
        [&](int w, std::size_t item) {
            const std::uint64_t replicate = item * static_cast<std::size_t>(processes) + static_cast<std::size_t>(rank);
            Worker& worker = workers[static_cast<std::size_t>(w)];
            const Tree consensus = replicateConsensus(stream, units, options, replicate, perCharacter);
            throwIfCancelled(options.cancel);
            worker.tally.add(consensus);
            done.fetch_add(1, std::memory_order_relaxed);
        },
        [&] { progress.show(done.load(std::memory_order_relaxed) * static_cast<std::size_t>(processes), replicates); },
        [&] { return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed); });
    progress.erase();
    throwIfCancelled(options.cancel);

    GroupTally tally(taxonCount);
    for (const Worker& worker : workers) tally.merge(worker.tally);
    if (options.distributor != nullptr) return gathered(std::move(tally), *options.distributor);
    return tally;
}

}  // namespace kelvoran
