/*
 * Adds resampling support and the consensus pictures after a tree search. When a bootstrap or
 * jackknife is asked for, resampleGroups yields a tally of groups. addSupport turns that tally
 * into the count of well-supported groups of the best tree, the support and majority-rule Newick
 * texts and the support table. drawnTree copies a Tree into the DrawnTree shape that both the SVG
 * and the text cladogram read, with support labels on the consensus when a tally exists.
 */
#include "converter/support_stage.h"

#include <optional>
#include <ostream>

#include "converter/resampling.h"
#include "core/limits.h"
#include "output/support_files.h"
#include "output/tree_drawing.h"
#include "search/newick.h"
#include "search/support_table.h"

namespace kelvoran {
namespace {

// Taxa drawn on a terminal at most: beyond, the lines scroll away.
constexpr int kLargestTextDrawing = 60;

// Copies each node's children into plain vectors. names is resized to the taxon count, so a longer
// list is cut and a shorter one is padded with empty names.
DrawnTree drawnTree(const Tree& tree, const std::vector<std::string>& names, std::vector<std::string> labels) {
    DrawnTree drawn;
    drawn.taxonCount = tree.taxonCount();
    drawn.root = tree.root();
    drawn.children.resize(static_cast<std::size_t>(tree.nodeCount()));
    for (int v = 0; v < tree.nodeCount(); ++v) {
        const auto kids = tree.children(v);
        drawn.children[static_cast<std::size_t>(v)].assign(kids.begin(), kids.end());
    }
    drawn.names = names;
    drawn.names.resize(static_cast<std::size_t>(tree.taxonCount()));
    drawn.labels = std::move(labels);
    return drawn;
}

void addSupport(const GroupTally& tally, const SearchResult& result, const std::vector<std::string>& labels,
                Report& report, TreeFiles& files, ConversionSummary& summary) {
    // The first tree found stands for the best tree; when no trees were kept, the consensus stands
    // in for it.
    const Tree& best = result.trees.empty() ? result.consensus : result.trees.front();
    const std::vector<std::vector<std::int32_t>> groups = groupsOf(best);
    std::size_t supported = 0;
    for (const auto& group : groups)
        if (2 * tally.countOf(group) >= tally.replicates()) ++supported;
    report.out() << "Groups of the best tree with support >= 50 %: " << supported << " of " << groups.size()
                 << std::endl;

    files.resampled = true;
    files.supportTree = toNewick(best, labels, supportLabels(best, tally)) + "\r\n";
    const Tree majority = tally.majorityRule();
    files.majorityTree = toNewick(majority, labels, supportLabels(majority, tally)) + "\r\n";
    // Cleared before filling, so summary.support holds only this run's rows.
    summary.support.clear();
    for (GroupSupport& row : tally.table(kListedSupportPercent))
        summary.support.push_back(ConversionSummary::GroupSupport{std::move(row.taxa), row.frequency, row.gc});
    files.supportTable = supportTable(summary.support, labels);
}

}  // namespace

void addSupportAndPicture(const SearchedMatrix& matrix, const ConvertOptions& options, Report& report,
                          const SearchResult& result, const std::string& title, TreeFiles& files,
                          ConversionSummary& summary) {
    std::optional<GroupTally> tally;
    if (options.bootstrap > 0 || options.jackknife > 0) {
        tally = resampleGroups(matrix, options, report);
        // Other processes have done their share; process 0 reports it all.
        if (options.distributor != nullptr && options.distributor->rank() != 0) return;
        addSupport(*tally, result, matrix.labels, report, files, summary);
    }
    const int taxa = result.consensus.taxonCount();
    const bool drawText = report.errIsTerminal() && taxa >= 2 && taxa <= kLargestTextDrawing;
    // When neither picture is wanted, no labels are made and no DrawnTree is built.
    if (!options.svg && !drawText) return;
    std::vector<std::string> labels;
    if (tally) labels = supportLabels(result.consensus, *tally);
    const DrawnTree drawn = drawnTree(result.consensus, matrix.names, std::move(labels));
    if (options.svg) files.picture = svgCladogram(drawn, title);
    if (drawText) report.err() << textCladogram(drawn) << std::flush;
}

}  // namespace kelvoran
