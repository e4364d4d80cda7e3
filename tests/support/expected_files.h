#pragma once

// The files a conversion writes, built from hand-worked rows, for the
// end-to-end tests to compare byte for byte.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_kelvoran.h"

namespace kelvoran::testing {

using NamedRows = std::vector<std::pair<std::string, std::string>>;  // name, symbols

// Lines each ended by a line feed, as the console report holds them.
inline std::string consoleLines(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& line : list) text += line + "\n";
    return text;
}

inline std::size_t widthOf(const NamedRows& rows) { return rows.empty() ? 0 : rows.front().second.size(); }

// Name (75 characters), one blank and the symbols, CR LF.
inline std::string spacedRows(const NamedRows& rows) {
    std::string text;
    for (const auto& [name, symbols] : rows) text += padded(name) + " " + symbols + "\r\n";
    return text;
}

// Name and every symbol each followed by a comma, CR LF: the CSV rows and the
// recoded matrix of ordered input.
inline std::string commaRows(const NamedRows& rows) {
    std::string text;
    for (const auto& [name, symbols] : rows) {
        text += padded(name) + ",";
        for (char symbol : symbols) {
            text += symbol;
            text += ',';
        }
        text += "\r\n";
    }
    return text;
}

inline std::string phylipFile(const NamedRows& rows) {
    return std::to_string(rows.size()) + " " + std::to_string(widthOf(rows)) + "\r\n" + spacedRows(rows);
}

// weights: the entries of the weights block; none, no block.
inline std::string nexusFile(const NamedRows& rows, const std::string& symbolList,
                             const std::optional<std::string>& weights = std::nullopt) {
    std::string text = "#NEXUS\r\nBegin DATA;\r\nDimensions ntax=" + std::to_string(rows.size()) +
                       " nchar=" + std::to_string(widthOf(rows)) + ";\r\nFORMAT SYMBOLS=\"" + symbolList +
                       "\" MISSING=? GAP=-;\r\nMatrix\r\n" + spacedRows(rows) + ";\r\nEnd;\r\n";
    if (weights) text += "Begin paup;\r\nweights " + *weights + ";\r\nEnd;\r\n";
    return text;
}

// header: the source character numbers, each followed by a comma.
inline std::string csvFile(const std::string& header, const NamedRows& rows) {
    return padded("character") + "," + header + "\r\n" + commaRows(rows);
}

// The NEXUS weights entries "w1: 1, w2: 2, ...", one weight per column.
inline std::string weightEntries(const std::vector<std::string>& weights) {
    std::string entries;
    for (std::size_t j = 0; j < weights.size(); ++j) {
        if (j > 0) entries += ", ";
        entries += weights[j] + ": " + std::to_string(j + 1);
    }
    return entries;
}

// The same for runs of columns sharing a weight.
inline std::string weightRunEntries(const std::vector<std::pair<std::string, int>>& runs) {
    std::vector<std::string> weights;
    for (const auto& [weight, count] : runs) weights.insert(weights.end(), static_cast<std::size_t>(count), weight);
    return weightEntries(weights);
}

// The weights file of a pooled run: one weight a line.
inline std::string weightsFile(const std::vector<std::string>& weights) {
    std::string text;
    for (const std::string& w : weights) text += w + "\r\n";
    return text;
}

}  // namespace kelvoran::testing
