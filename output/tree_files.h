#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/report.h"
#include "output/disk_space.h"
#include "output/output_names.h"

namespace kelvoran {

// How well the consensus tree fits one source character's statements.
struct CharacterFit {
    std::int32_t character;  // from 0 (ordered input: the ordered character)
    std::int64_t statements; // statement columns built from it (not pooled)
    double total;            // their weight
    double held;             // the weight of those the consensus tree holds
};

// The result of a tree search as its files carry it.
struct TreeFiles {
    std::vector<std::string> trees;  // Newick texts, each ending ";"
    std::string consensus;
    std::vector<CharacterFit> fit;
    // Fractional weights (-fw); else every weight is a whole count.
    bool fractional = false;
    // With resampling: the best tree with support labels, the majority-rule
    // consensus and the table of groups (".support.tre", ".majority.tre",
    // ".support.csv"); with a picture asked for, the ".svg" text.
    bool resampled = false;
    std::string supportTree;
    std::string majorityTree;
    std::string supportTable;
    std::string picture;
};

// File suffixes of the search's files, after the input's name.
inline constexpr const char* kTreesSuffix = ".tre";
inline constexpr const char* kConsensusSuffix = ".con.tre";
inline constexpr const char* kFitSuffix = ".fit.csv";

// The taxa's labels in the tree files (basePath + ".tre" and ".con.tre"),
// quoted where Newick needs it: each name read back by a Newick reader, as
// the input's reader read it. Prints the names' warnings once a run; a
// duplicate is reported for each tree file.
std::vector<std::string> treeLabels(const std::string& basePath, const RowNames& taxa, WarningsOnce& warnings,
                                    Report& report);

// A weight as the search reports it: a whole count in full, or a fractional
// weight with the given significant digits.
std::string weightNumber(double weight, bool fractional, int significantDigits);

// The text of the ".fit.csv" file: a header line, then one line per
// character; weights as exact integers, or with fractional weights to 9
// significant digits; fit with four decimals (empty for no weight).
std::string fitTable(const std::vector<CharacterFit>& fit, bool fractional);

// The files writeTreeFiles writes, with their texts.
struct PlannedTreeFile {
    std::string path;
    std::string text;
};
std::vector<PlannedTreeFile> treeFilesOf(const std::string& basePath, const TreeFiles& files);

// The files' paths and sizes, for the disk-space check.
std::vector<PlannedFile> treeFileSizes(const std::string& basePath, const TreeFiles& files);

// Writes basePath + ".tre" (one tree per line), ".con.tre" and ".fit.csv"
// (and the resampling's files and the picture when made), each replacing an earlier file only when complete; returns their paths.
std::vector<std::string> writeTreeFiles(const std::string& basePath, const TreeFiles& files, Report& report,
                                        const std::atomic<bool>* cancel);

}  // namespace kelvoran
