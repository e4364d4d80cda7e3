/*
 * Turns a tree search's result into the texts of its output files and writes them. treeFilesOf
 * alone decides which files exist and what each holds, so treeFileSizes, used for the disk-space
 * check, measures exactly the texts that writeTreeFiles later writes, in the same order. Weights
 * in the fit table go through weightNumber, so whole counts come out as exact integers.
 */
#include "output/tree_files.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "output/output_file.h"
#include "output/support_files.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

// Enough to tell apart any two weights the file may compare.
constexpr int kFitDigits = 9;

// Writes one file's whole text through an OutputFile in a single write, then closes it explicitly;
// cancel is handed on to the OutputFile.
void writeWhole(const std::string& path, const std::string& text, Report& report, const std::atomic<bool>* cancel) {
    OutputFile file(report, path, cancel);
    file.write(text);
    file.close();
}

}  // namespace

std::vector<std::string> treeLabels(const std::string& basePath, const RowNames& taxa, WarningsOnce& warnings,
                                    Report& report) {
    std::ostringstream lines;
    // Both tree files get the same style of labels for the same taxa. The call is made once for
    // each path, both calls feed one stream that is printed once, and only the labels from the
    // .tre call are kept.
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
        // llround takes the nearest whole number with halves away from zero, so 2.5 prints as 3.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(weight)));
    }
    return text;
}

std::vector<PlannedTreeFile> treeFilesOf(const std::string& basePath, const TreeFiles& files) {
    std::string trees;
    // Each tree, the consensus and every fit line end in CRLF.
    for (const std::string& tree : files.trees) {
        trees += tree;
        trees += "\r\n";
    }
    std::vector<PlannedTreeFile> planned = {{basePath + kTreesSuffix, std::move(trees)},
                                            {basePath + kConsensusSuffix, files.consensus + "\r\n"},
                                            {basePath + kFitSuffix, fitTable(files.fit, files.fractional)}};
    if (files.resampled) {
        planned.push_back({basePath + kSupportTreeSuffix, files.supportTree});
        planned.push_back({basePath + kMajorityTreeSuffix, files.majorityTree});
        planned.push_back({basePath + kSupportTableSuffix, files.supportTable});
    }
    if (!files.picture.empty()) planned.push_back({basePath + kPictureSuffix, files.picture});
    return planned;
}

std::string fitTable(const std::vector<CharacterFit>& fit, bool fractional) {
    std::string text = "character,statements,total,held,fit\r\n";
    for (const CharacterFit& row : fit) {
        // Characters are numbered from 1 in the file, so character 0 is written as 1.
        text += std::to_string(row.character + 1);
        text += ',';
        text += std::to_string(row.statements);
        text += ',';
        text += weightNumber(row.total, fractional, kFitDigits);
        text += ',';
        text += weightNumber(row.held, fractional, kFitDigits);
        text += ',';
        // A character with no weight gets an empty fit field instead of a division by zero; held 3
        // of a total of 4 gives 0.7500.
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
    std::vector<PlannedFile> sizes;
    for (const PlannedTreeFile& file : treeFilesOf(basePath, files)) sizes.push_back({file.path, file.text.size()});
    return sizes;
}

std::vector<std::string> writeTreeFiles(const std::string& basePath, const TreeFiles& files, Report& report,
                                        const std::atomic<bool>* cancel) {
    std::vector<std::string> paths;
    for (const PlannedTreeFile& file : treeFilesOf(basePath, files)) {
        writeWhole(file.path, file.text, report, cancel);
        paths.push_back(file.path);
    }
    return paths;
}

}  // namespace kelvoran
