#include "output/row_writer.h"

#include <algorithm>
#include <cstring>

#include "output/output_file.h"
#include "core/row_source.h"

namespace kelvoran {

void writeNamedRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    char separator, std::vector<char>& line) {
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    const std::size_t width = static_cast<std::size_t>(rows.fillWidth());
    rows.beginPass();
    for (int r = 0; r < rowCount; ++r) {
        const std::string& name = names[static_cast<std::size_t>(r)];
        const std::size_t head = name.size() + 1;
        const std::size_t needed = head + std::max(width, columns + 2);
        if (line.size() != needed) line.resize(needed);
        std::memcpy(line.data(), name.data(), name.size());
        line[name.size()] = separator;
        // Only the symbols past the name change from row to row; a source
        // that finds the buffer moved fills it whole.
        char* destination = line.data() + head;
        if (r == 0) {
            rows.fillRow(r, destination);
        } else {
            rows.refillRow(r, destination);
        }
        line[head + columns] = '\r';
        line[head + columns + 1] = '\n';
        file.write(line.data(), head + columns + 2);
        file.showProgress(r + 1, rowCount);
    }
}

void writeCommaRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    std::vector<char>& line, std::vector<char>& symbols) {
    // A row of a wide matrix is megabytes long. Spreading it out whole and then
    // writing it would take every byte through memory twice; a piece of this
    // many symbols is spread and written while it is still in the cache.
    constexpr std::size_t kPieceSymbols = 256 * 1024;
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    const std::size_t piece = columns < kPieceSymbols ? columns : kPieceSymbols;
    symbols.resize(static_cast<std::size_t>(rows.fillWidth()) + 1);
    rows.beginPass();
    for (int r = 0; r < rowCount; ++r) {
        const std::string& name = names[static_cast<std::size_t>(r)];
        const std::size_t head = name.size() + 1;
        if (line.size() < head + 2 * piece + 2) line.resize(head + 2 * piece + 2);
        if (r == 0) {
            rows.fillRow(r, symbols.data());
        } else {
            rows.refillRow(r, symbols.data());
        }
        std::memcpy(line.data(), name.data(), name.size());
        line[name.size()] = ',';
        std::size_t used = head;
        for (std::size_t j = 0;;) {
            const std::size_t count = columns - j < piece ? columns - j : piece;
            const char* symbol = symbols.data() + j;
            char* cell = line.data() + used;
            for (std::size_t k = 0; k < count; ++k, cell += 2) {
                cell[0] = symbol[k];
                cell[1] = ',';
            }
            used += 2 * count;
            j += count;
            if (j == columns) break;
            file.write(line.data(), used);
            used = 0;
        }
        line[used] = '\r';
        line[used + 1] = '\n';
        file.write(line.data(), used + 2);
        file.showProgress(r + 1, rowCount);
    }
}

std::uint64_t namedRowsBytes(const std::vector<std::string>& names, int rowCount, std::int64_t columns) {
    std::uint64_t bytes = 0;
    for (int r = 0; r < rowCount; ++r) {
        bytes += names[static_cast<std::size_t>(r)].size() + 1 + static_cast<std::uint64_t>(columns) + 2;
    }
    return bytes;
}

std::uint64_t commaRowsBytes(const std::vector<std::string>& names, int rowCount, std::int64_t columns) {
    std::uint64_t bytes = 0;
    for (int r = 0; r < rowCount; ++r) {
        bytes += names[static_cast<std::size_t>(r)].size() + 1 + 2 * static_cast<std::uint64_t>(columns) + 2;
    }
    return bytes;
}

}  // namespace kelvoran
