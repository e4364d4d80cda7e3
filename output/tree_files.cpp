#include "output/tree_files.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "output/output_file.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

// Enough to tell apart any two weights the file may compare.
constexpr int kFitDigits = 9;

void writeWhole(const std::string& path, const std::string& text, Report& report, const std::atomic<bool>* cancel) {
    OutputFile file(report, path, cancel);
    file.write(text);
    file.close();
}

}  // namespace

std::vector<std::string> treeLabels(const std::string& basePath, const RowNames& taxa, WarningsOnce& warnings,
                                    Report& report) {
    std::ostringstream lines;
    std::vector<std::string> labels = namesForFile(NameStyle::Newick, taxa, basePath + kTreesSuffix, lines);
    namesForFile(NameStyle::Newick, taxa, basePath + kConsensusSuffix, lines);
    warnings.print(lines.str(), report);
    return labels;
}

// Whole counts in full: totals run to millions, which six significant
// digits would round.
std::string weightNumber(double weight, bool fractional, int significantDigits) {
    char text[48];
    if (fractional) {
        std::snprintf(text, sizeof text, "%.*g", significantDigits, weight);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(weight)));
    }
    return text;
}

std::string fitTable(const std::vector<CharacterFit>& fit, bool fractional) {
    std::string text = "character,statements,total,held,fit\r\n";
    for (const CharacterFit& row : fit) {
        text += std::to_string(row.character + 1);
        text += ',';
        text += std::to_string(row.statements);
        text += ',';
        text += weightNumber(row.total, fractional, kFitDigits);
        text += ',';
        text += weightNumber(row.held, fractional, kFitDigits);
        text += ',';
        if (row.total > 0) {
            char value[32];
            std::snprintf(value, sizeof value, "%.4f", row.held / row.total);
            text += value;
        }
        text += "\r\n";
    }
    return text;
}

std::vector<PlannedFile> treeFileSizes(const std::string& basePath, const TreeFiles& files) {
    std::uint64_t trees = 0;
    for (const std::string& tree : files.trees) trees += tree.size() + 2;
    return {{basePath + kTreesSuffix, trees},
            {basePath + kConsensusSuffix, files.consensus.size() + 2},
            {basePath + kFitSuffix, fitTable(files.fit, files.fractional).size()}};
}

std::vector<std::string> writeTreeFiles(const std::string& basePath, const TreeFiles& files, Report& report,
                                        const std::atomic<bool>* cancel) {
    std::string trees;
    for (const std::string& tree : files.trees) {
        trees += tree;
        trees += "\r\n";
    }
    const std::vector<std::string> paths = {basePath + kTreesSuffix, basePath + kConsensusSuffix,
                                            basePath + kFitSuffix};
    writeWhole(paths[0], trees, report, cancel);
    writeWhole(paths[1], files.consensus + "\r\n", report, cancel);
    writeWhole(paths[2], fitTable(files.fit, files.fractional), report, cancel);
    return paths;
}

}  // namespace kelvoran
