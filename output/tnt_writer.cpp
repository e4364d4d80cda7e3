// The file is laid out as TNT's command help describes its data files (help
// file tnt.htm, "TNT commands": xread, ccode, nstates, mxram, taxname, proc),
// as read by the TNT parser of the PCG project (amnh/PCG, File.Format.TNT:
// "xread", optional comments in single quotes, the number of characters before
// the number of taxa, "name states" per taxon, ";"; "ccode" with "/N", "[",
// "]" and "a.b" column ranges counted from 0) and as the TNT writer of the R
// package Claddis (write_tnt_matrix) lays it out: "mxram", "taxname +N" and
// "nstates num N" before "xread", "ccode" after the matrix, "proc/;" last.
#include "output/tnt_writer.h"

#include "core/failure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/row_source.h"

namespace kelvoran {
namespace {

// A row of a wide matrix is megabytes long; it is translated and written in
// pieces of this many symbols, each while it is still in the cache.
constexpr std::size_t kPieceSymbols = 256 * 1024;

constexpr double kWarnRelativeError = 0.01;

using SymbolTable = std::array<char, 256>;

SymbolTable tntSymbolTable() {
    SymbolTable table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = tntSymbol(static_cast<char>(c));
    return table;
}

int stateOfTntSymbol(char symbol) {
    if (symbol >= '0' && symbol <= '9') return symbol - '0';
    if (symbol >= 'A' && symbol <= 'V') return symbol - 'A' + 10;
    return -1;
}

[[noreturn]] void rejectSymbol(int row, std::int64_t column, char symbol) {
    fail(exit_code::kRunError, "Error: TNT output: row " + std::to_string(row + 1) + ", column " +
                                   std::to_string(column + 1) + " holds \"" + std::string(1, symbol) +
                                   "\", a state TNT cannot take (it has 32)");
}

// The number of states in the rows, with one pass over them.
int countStates(RowSource& rows, std::vector<char>& symbols, const SymbolTable& table) {
    const std::int64_t columns = rows.columnCount();
    int highest = 1;
    rows.beginPass();
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (r == 0) {
            rows.fillRow(r, symbols.data());
        } else {
            rows.refillRow(r, symbols.data());
        }
        for (std::int64_t j = 0; j < columns; ++j) {
            const char symbol = table[static_cast<unsigned char>(symbols[static_cast<std::size_t>(j)])];
            if (symbol == 0) rejectSymbol(r, j, symbols[static_cast<std::size_t>(j)]);
            highest = std::max(highest, stateOfTntSymbol(symbol));
        }
    }
    return highest + 1;
}

// TNT sizes its state sets by "nstates"; fewer states take less memory.
int nstatesFor(int stateCount) {
    if (stateCount <= 8) return 8;
    if (stateCount <= 16) return 16;
    return kTntMaxStates;
}

std::string percent(double fraction) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g%%", fraction * 100);
    return text;
}

std::string scaleText(double scale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", scale);
    return text;
}

std::string commentFor(bool weighted, const TntWeightScale& scale) {
    std::string comment = "KELVORAN three-item statement matrix";
    if (!weighted) return comment;
    if (!scale.scaled) return comment + "; weights are column counts";
    return comment + "; weights multiplied by " + scaleText(scale.scale) +
           " and rounded to integers, largest relative rounding error " + percent(scale.largestRelativeError);
}

std::size_t longestName(const std::vector<std::string>& names, int rowCount) {
    std::size_t longest = 0;
    for (int r = 0; r < rowCount; ++r) longest = std::max(longest, names[static_cast<std::size_t>(r)].size());
    return longest;
}

void writeRows(const std::function<void(std::string_view)>& write, RowSource& rows,
               const std::vector<std::string>& names, const SymbolTable& table) {
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    const std::size_t piece = std::min(columns, kPieceSymbols);
    // The source may rewrite only the cells that change from row to row, so
    // its buffer keeps our symbols; TNT's go into the line buffer.
    std::vector<char> symbols(static_cast<std::size_t>(rows.fillWidth()) + 1);
    std::vector<char> line;
    rows.beginPass();
    for (int r = 0; r < rows.rowCount(); ++r) {
        const std::string& name = names[static_cast<std::size_t>(r)];
        if (r == 0) {
            rows.fillRow(r, symbols.data());
        } else {
            rows.refillRow(r, symbols.data());
        }
        line.resize(name.size() + 1 + piece + 2);
        std::copy(name.begin(), name.end(), line.begin());
        line[name.size()] = ' ';
        std::size_t used = name.size() + 1;
        for (std::size_t j = 0;;) {
            const std::size_t count = std::min(columns - j, piece);
            char* cell = line.data() + used;
            for (std::size_t k = 0; k < count; ++k) {
                const char symbol = table[static_cast<unsigned char>(symbols[j + k])];
                if (symbol == 0) rejectSymbol(r, static_cast<std::int64_t>(j + k), symbols[j + k]);
                cell[k] = symbol;
            }
            used += count;
            j += count;
            if (j == columns) break;
            write(std::string_view(line.data(), used));
            used = 0;
        }
        line[used] = '\r';
        line[used + 1] = '\n';
        write(std::string_view(line.data(), used + 2));
    }
}

// Everything before the rows.
std::string header(int rowCount, std::int64_t columns, const std::vector<std::string>& tntNames, bool weighted,
                   const TntWeightScale& scale, int stateCount) {
    const int nstates = nstatesFor(stateCount);
    std::string text = "mxram " + std::to_string(tntMemoryMegabytes(rowCount, columns, nstates)) + ";\r\n";
    text += "nstates num " + std::to_string(nstates) + ";\r\n";
    const std::size_t longest = longestName(tntNames, rowCount);
    if (longest > static_cast<std::size_t>(kTntDefaultNameLength)) {
        text += "taxname +" + std::to_string(longest) + ";\r\n";
    }
    text += "xread\r\n'" + commentFor(weighted, scale) + "'\r\n";
    text += std::to_string(columns) + " " + std::to_string(rowCount) + "\r\n";
    return text;
}

}  // namespace

long long tntMemoryMegabytes(int rowCount, std::int64_t columnCount, int nstates) {
    const double bytesPerCell = nstates <= 8 ? 1 : nstates <= 16 ? 2 : 4;
    // The matrix itself, and state sets for the about 2 x rows nodes of a tree
    // under search: three row-sized sets per taxon.
    const double bytes = 3.0 * (static_cast<double>(rowCount) + 1) * static_cast<double>(columnCount) * bytesPerCell;
    const long long needed = static_cast<long long>(std::ceil(bytes / (1024.0 * 1024.0))) + 64;
    return std::max(needed, 128LL);
}

void writeTnt(const std::function<void(std::string_view)>& write, RowSource& rows,
              const std::vector<std::string>& tntNames, const TntWeights* weights, std::ostream& warnings,
              int stateCount) {
    const int rowCount = rows.rowCount();
    const std::int64_t columns = rows.columnCount();
    if (static_cast<int>(tntNames.size()) < rowCount) fail(exit_code::kRunError, "Error: TNT output: a name is missing");
    if (weights != nullptr && weights->columnCount != columns) {
        fail(exit_code::kRunError, "Error: TNT output: weights for " + std::to_string(weights->columnCount) +
                                       " columns, matrix of " + std::to_string(columns));
    }
    const SymbolTable table = tntSymbolTable();
    if (stateCount <= 0) {
        std::vector<char> symbols(static_cast<std::size_t>(rows.fillWidth()) + 1);
        stateCount = countStates(rows, symbols, table);
    }
    if (stateCount > kTntMaxStates) fail(exit_code::kRunError, "Error: TNT output: more than 32 states");

    TntWeightScale scale;
    if (weights != nullptr) {
        scale = chooseTntWeightScale(*weights);
        if (scale.scaled && scale.largestRelativeError > kWarnRelativeError) {
            warnings << "Warning: TNT weights are integers; scaled by " << scaleText(scale.scale)
                     << ", they are off by up to " << percent(scale.largestRelativeError) << '\n';
            warnings.flush();
        }
    }

    write(header(rowCount, columns, tntNames, weights != nullptr, scale, stateCount));
    writeRows(write, rows, tntNames, table);
    write(";\r\n");
    if (weights != nullptr) writeTntWeightCommands(write, *weights, scale);
    write("proc/;\r\n");
}

std::uint64_t tntFileSize(int rowCount, std::int64_t columns, const std::vector<std::string>& tntNames,
                          const std::vector<TntWeightSpan>* spans, bool fractional, int stateCount) {
    TntWeightScale scale;
    std::uint64_t commands = 0;
    if (spans != nullptr) {
        // Each span stands for its columns: the same weights, so the same scale.
        TntWeights weights;
        weights.fractional = fractional;
        weights.columnCount = static_cast<std::int64_t>(spans->size());
        weights.weightOf = [spans](std::int64_t i) { return (*spans)[static_cast<std::size_t>(i)].weight; };
        scale = chooseTntWeightScale(weights);
        writeTntWeightCommands([&commands](std::string_view piece) { commands += piece.size(); }, *spans, scale);
    }
    std::uint64_t size = header(rowCount, columns, tntNames, spans != nullptr, scale, stateCount).size();
    for (int r = 0; r < rowCount; ++r) {
        size += tntNames[static_cast<std::size_t>(r)].size() + 1 + static_cast<std::uint64_t>(columns) + 2;
    }
    return size + 3 + commands + 8;  // ";\r\n", the weights, "proc/;\r\n"
}

}  // namespace kelvoran
