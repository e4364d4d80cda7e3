#include "converter/tree_stage.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/failure.h"
#include "converter/support_stage.h"
#include "converter/worker_threads.h"
#include "core/limits.h"
#include "core/progress_line.h"
#include "output/weight_format.h"
#include "search/newick.h"
#include "search/search.h"

namespace kelvoran {
namespace {

bool searchesExactly(const ConvertOptions& options, int taxonCount) {
    return options.tree == TreeSearch::Exact ||
           (options.tree == TreeSearch::Automatic && taxonCount <= kLargestAutomaticExactSearch);
}

// A score: a sum of fractional weights, or a whole count of statements.
std::string scoreText(double value, bool fractional) {
    if (fractional) return summedWeightText(value);
    return std::to_string(std::llround(value));
}

// Clusters of the consensus other than single taxa and the whole set.
std::size_t informativeClusters(const Tree& tree) {
    std::size_t count = 0;
    for (const auto& cluster : tree.clusters()) {
        if (cluster.size() >= 2 && static_cast<int>(cluster.size()) < tree.taxonCount()) ++count;
    }
    return count;
}

// Per source character: its statements and the weight the consensus holds.
class CharacterFitRows : public StatementConsumer {
public:
    explicit CharacterFitRows(const Tree& consensus) : consensus_(consensus) {}
    void take(const StreamedStatement& s) override {
        const std::size_t c = static_cast<std::size_t>(s.sourceCharacter);
        if (rowOf_.size() <= c) rowOf_.resize(c + 1, -1);
        if (rowOf_[c] < 0) {
            rowOf_[c] = static_cast<std::int32_t>(rows_.size());
            rows_.push_back(CharacterFit{s.sourceCharacter, 0, 0, 0});
        }
        CharacterFit& row = rows_[static_cast<std::size_t>(rowOf_[c])];
        ++row.statements;
        row.total += s.weight;
        if (consensus_.holds(s.statement.pairA, s.statement.pairB, s.statement.third)) row.held += s.weight;
    }
    std::vector<CharacterFit> takeRows() { return std::move(rows_); }

private:
    const Tree& consensus_;
    std::vector<CharacterFit> rows_;
    std::vector<std::int32_t> rowOf_;
};

}  // namespace

void checkTreeSearchSize(const ConvertOptions& options, int taxonCount) {
    if (options.tree == TreeSearch::Exact && taxonCount > kLargestExactSearch) {
        fail(exit_code::kRunError,
             "Error: exact tree search holds at most " + std::to_string(kLargestExactSearch) + " taxa");
    }
}

TreeFiles searchTreesOf(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                        ConversionSummary& summary) {
    const StatementStream& stream = matrix.stream;
    const std::vector<std::string>& names = matrix.names;
    const int taxonCount = stream.input().matrix.taxonCount();
    std::ostream& out = report.out();
    const bool exact = searchesExactly(options, taxonCount);
    if (exact) {
        out << "Searching trees (exact)..." << std::endl;
    } else {
        out << "Searching trees (heuristic, " << options.replicates << " replicates)..." << std::endl;
    }

    TreeSearchFeed feed;
    feedStatements(stream, feed);

    SearchSettings settings;
    settings.method = exact ? SearchMethod::Exact : SearchMethod::Heuristic;
    settings.replicates = options.replicates;
    settings.maxTrees = options.maxTrees;
    settings.seed = options.seed;
    settings.threads = threadsFor(options.threads);
    settings.cancel = options.cancel;
    ProgressLine progress(report);
    settings.progress = [&](double done) {
        char line[64];
        std::snprintf(line, sizeof line, "Searching trees: %3.0f%% ", 100 * done);
        progress.show(line);
    };
    auto outcome = startingThreads([&] { return searchTrees(taxonCount, feed.takeStatements(), settings); });
    progress.erase();
    if (const SearchError* error = std::get_if<SearchError>(&outcome)) fail(error->exitCode, error->message);
    const SearchResult& result = std::get<SearchResult>(outcome);
    throwIfCancelled(options.cancel);
    if (result.cancelled) fail(exit_code::kCancelled, "Conversion cancelled");

    const bool fractional = options.fractionalWeights && stream.weighted();
    char fit[32];
    std::snprintf(fit, sizeof fit, "%.4f", result.fit());
    const std::string score = scoreText(result.score, fractional) + " of " + scoreText(result.total, fractional);
    out << "Best score: " << score << " (fit " << fit << ")" << std::endl;
    const std::string trees = result.exact ? formatCount(result.optimalTreeCount) : std::to_string(result.treesFound);
    out << (result.exact ? "Optimal trees: " : "Best trees found: ") << trees << std::endl;
    out << "Strict consensus: " << informativeClusters(result.consensus) << " clusters" << std::endl;

    TreeFiles files;
    for (const Tree& tree : result.trees) files.trees.push_back(toNewick(tree, names));
    files.consensus = toNewick(result.consensus, names);
    addSupportAndPicture(matrix, options, report, result,
                         "Strict consensus of " + trees + (trees == "1" ? " tree" : " trees") + ", score " + score +
                             ", fit " + fit,
                         files, summary);

    CharacterFitRows fitRows(result.consensus);
    feedStatements(stream, fitRows);
    files.fit = fitRows.takeRows();
    files.fractional = fractional;

    summary.searched = true;
    summary.exactSearch = result.exact;
    summary.score = result.score;
    summary.total = result.total;
    summary.optimalTreeCount = result.exact ? formatCount(result.optimalTreeCount) : "";
    summary.trees = files.trees;
    summary.consensus = files.consensus;
    return files;
}

}  // namespace kelvoran
