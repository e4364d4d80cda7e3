/*
 * Runs the tree search over a run's statements and reports its result. searchTreesOf chooses an
 * exact or heuristic search and feeds the statements either per distinct triple through a
 * TreeSearchFeed or per character, showing progress on one line while the search runs. It then
 * prints the score and tree counts, writes every tree and the strict consensus as Newick, and
 * computes the characters' fit on the consensus. Finally it hands over to addSupportAndPicture and
 * copies the result into the summary.
 */
#include "converter/tree_stage.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "core/failure.h"
#include "converter/character_fit.h"
#include "converter/character_scoring.h"
#include "converter/support_stage.h"
#include "converter/worker_threads.h"
#include "core/limits.h"
#include "core/progress_line.h"
#include "output/weight_format.h"
#include "search/newick.h"
#include "search/search.h"

namespace kelvoran {
namespace {

// An automatic search goes exact only up to kLargestAutomaticExactSearch taxa; an explicit exact
// request is taken here at any size.
bool searchesExactly(const ConvertOptions& options, int taxonCount) {
    return options.tree == TreeSearch::Exact ||
           (options.tree == TreeSearch::Automatic && taxonCount <= kLargestAutomaticExactSearch);
}

// A score: a sum of fractional weights, or a whole count of statements.
std::string scoreText(double value, bool fractional) {
    if (fractional) return summedWeightText(value);
    // Whole counts are rounded to the nearest integer, so a floating sum of 41.9999 prints as 42.
    return std::to_string(std::llround(value));
}

// Clusters of the consensus other than single taxa and the whole set.
std::size_t informativeClusters(const Tree& tree) {
    std::size_t count = 0;
    for (const auto& cluster : tree.clusters()) {
        // With 5 taxa, clusters of 2, 3 or 4 taxa count, while single taxa and the 5-taxon cluster
        // of all taxa are left out.
        if (cluster.size() >= 2 && static_cast<int>(cluster.size()) < tree.taxonCount()) ++count;
    }
    return count;
}

// The run's statements summed for the search.
std::unique_ptr<TreeSearchFeed> sumStatements(const StatementStream& stream, int taxonCount) {
    // The table's layout is chosen from the column count of the stream's plan.
    auto feed = std::make_unique<TreeSearchFeed>(taxonCount, static_cast<std::uint64_t>(stream.columns().plan.columnCount));
    feedStatements(stream, *feed);
    // The table is sealed after the last statement has been added and before the search reads it.
    feed->table().seal();
    return feed;
}

// The search on the run's statements: summed per distinct triple, or, for a
// heuristic search whose triples would take too much memory, per character.
std::variant<SearchResult, SearchError> searchStatements(const StatementStream& stream, int taxonCount, bool exact,
                                                         const SearchSettings& settings) {
    // Only a heuristic search may score per character; an exact search always uses the triple
    // table.
    if (!exact && scoresPerCharacter(stream)) return findBestTrees(characterScoresOf(stream), settings);
    // The feed is held until findBestTrees returns, because the search reads its table.
    std::unique_ptr<TreeSearchFeed> feed = sumStatements(stream, taxonCount);
    return findBestTrees(feed->table(), settings);
}

// "Best score", the trees found and the consensus's clusters.
void printResult(const SearchResult& result, bool fractional, Report& report) {
    std::ostream& out = report.out();
    char fit[32];
    // The fit is printed with four decimals, for example 0.8125.
    std::snprintf(fit, sizeof fit, "%.4f", result.fit());
    out << "Best score: " << scoreText(result.score, fractional) << " of " << scoreText(result.total, fractional)
        << " (fit " << fit << ")" << std::endl;
    if (result.exact) {
        out << "Optimal trees: " << formatCount(result.optimalTreeCount) << std::endl;
    } else {
        out << "Best trees found: " << result.treesFound;
        // When -maxtrees stopped the collecting, the replicate counts are not printed.
        if (result.treeLimitReached)
            out << " (the limit -maxtrees; more trees of this score exist)";
        else
            out << " (best score hit by " << result.replicatesAtBest << " of " << result.replicatesRun << " replicates)";
        out << std::endl;
    }
    if (result.moveCapReached)
        report.err() << "Warning: a rearrangement stopped at its cap of moves; the trees may not be the best" << std::endl;
    out << "Strict consensus: " << informativeClusters(result.consensus) << " clusters" << std::endl;
}

// The picture's title: the number of trees, the score and the fit.
std::string pictureTitle(const SearchResult& result, bool fractional) {
    const std::string trees = result.exact ? formatCount(result.optimalTreeCount) : std::to_string(result.treesFound);
    char fit[32];
    std::snprintf(fit, sizeof fit, "%.4f", result.fit());
    std::string title = "Strict consensus of " + trees;
    // The singular is used only when the count text is exactly "1".
    title += trees == "1" ? " tree, score " : " trees, score ";
    title += scoreText(result.score, fractional);
    title += " of ";
    title += scoreText(result.total, fractional);
    title += ", fit ";
    title += fit;
    return title;
}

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
    const std::vector<std::string>& labels = matrix.labels;
    const int taxonCount = stream.input().matrix.taxonCount();
    std::ostream& out = report.out();
    const bool exact = searchesExactly(options, taxonCount);
    if (exact) {
        out << "Searching trees (exact)..." << std::endl;
    } else {
        out << "Searching trees (heuristic, " << options.replicates << " replicates)..." << std::endl;
    }

    SearchSettings settings;
    settings.method = exact ? SearchMethod::Exact : SearchMethod::Heuristic;
    settings.replicates = options.replicates;
    settings.maxTrees = options.maxTrees;
    settings.seed = options.seed;
    settings.ratchet = options.ratchet;
    settings.threads = threadsFor(options.threads);
    settings.cancel = options.cancel;
    ProgressLine progress(report);
    settings.progress = [&](double done) {
        char line[64];
        std::snprintf(line, sizeof line, "Searching trees: %3.0f%% ", 100 * done);
        progress.show(line);
    };
    auto outcome = searchStatements(stream, taxonCount, exact, settings);
    // The progress line is erased before any error or result is printed, so those lines start
    // clean.
    progress.erase();
    if (const SearchError* error = std::get_if<SearchError>(&outcome)) fail(error->code, error->message);
    const SearchResult& result = std::get<SearchResult>(outcome);
    // A cancel noticed after the search, or one the search itself reports, ends the run before any
    // result line is printed.
    throwIfCancelled(options.cancel);
    if (result.cancelled) fail(exit_code::kCancelled, "Conversion cancelled");

    // Scores print as fractional sums only when -fw was asked for and the stream carries weights;
    // otherwise they print as whole counts.
    const bool fractional = options.fractionalWeights && stream.weighted();
    printResult(result, fractional, report);

    TreeFiles files;
    for (const Tree& tree : result.trees) {
        // Checked between trees, so a cancel also stops the Newick writing partway.
        throwIfCancelled(options.cancel);
        files.trees.push_back(toNewick(tree, labels));
    }
    files.consensus = toNewick(result.consensus, labels);

    files.fit = characterFitOf(stream, result.consensus);
    files.fractional = fractional;
    addSupportAndPicture(matrix, options, report, result, pictureTitle(result, fractional), files, summary);

    summary.searched = true;
    summary.exactSearch = result.exact;
    summary.score = result.score;
    summary.total = result.total;
    // A heuristic search leaves the optimal tree count empty.
    summary.optimalTreeCount = result.exact ? formatCount(result.optimalTreeCount) : "";
    summary.trees = files.trees;
    summary.consensus = files.consensus;
    return files;
}

}  // namespace kelvoran
