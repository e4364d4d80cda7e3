#include "output/tree_files.h"

#include <cstdio>
#include <sstream>

#include "output/output_file.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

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

std::string fitTable(const std::vector<CharacterFit>& fit) {
    std::string text = "character,statements,total,held,fit\r\n";
    for (const CharacterFit& row : fit) {
        text += std::to_string(row.character + 1);
        text += ',';
        text += std::to_string(row.statements);
        text += ',';
        text += summedWeightText(row.total);
        text += ',';
        text += summedWeightText(row.held);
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
    writeWhole(paths[2], fitTable(files.fit), report, cancel);
    return paths;
}

}  // namespace kelvoran
