#include "output/tree_files.h"

#include <cstdio>

#include "output/output_file.h"
#include "output/support_files.h"
#include "output/weight_format.h"

namespace kelvoran {
namespace {

void writeWhole(const std::string& path, const std::string& text, Report& report, const std::atomic<bool>* cancel) {
    OutputFile file(report, path, cancel);
    file.write(text);
    file.close();
}

}  // namespace

std::vector<PlannedTreeFile> treeFilesOf(const std::string& basePath, const TreeFiles& files) {
    std::string trees;
    for (const std::string& tree : files.trees) {
        trees += tree;
        trees += "\r\n";
    }
    std::vector<PlannedTreeFile> planned = {{basePath + kTreesSuffix, std::move(trees)},
                                            {basePath + kConsensusSuffix, files.consensus + "\r\n"},
                                            {basePath + kFitSuffix, fitTable(files.fit)}};
    if (files.resampled) {
        planned.push_back({basePath + kSupportTreeSuffix, files.supportTree});
        planned.push_back({basePath + kMajorityTreeSuffix, files.majorityTree});
        planned.push_back({basePath + kSupportTableSuffix, files.supportTable});
    }
    if (!files.picture.empty()) planned.push_back({basePath + kPictureSuffix, files.picture});
    return planned;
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
    std::vector<std::string> paths;
    for (const PlannedTreeFile& file : treeFilesOf(basePath, files)) {
        writeWhole(file.path, file.text, report, cancel);
        paths.push_back(file.path);
    }
    return paths;
}

}  // namespace kelvoran
