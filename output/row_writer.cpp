#include "output/row_writer.h"

#include <cstring>

#include "output/output_file.h"
#include "output/row_source.h"

namespace kelvoran {

void writeNamedRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    char separator, std::vector<char>& line) {
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    rows.beginPass();
    for (int r = 0; r < rowCount; ++r) {
        const std::string& name = names[static_cast<std::size_t>(r)];
        const std::size_t head = name.size() + 1;
        if (line.size() != head + columns + 2) line.resize(head + columns + 2);
        std::memcpy(line.data(), name.data(), name.size());
        line[name.size()] = separator;
        rows.fillRow(r, line.data() + head);
        line[head + columns] = '\r';
        line[head + columns + 1] = '\n';
        file.write(line.data(), line.size());
        file.showProgress(r + 1, rowCount);
    }
}

void writeCommaRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    std::vector<char>& line, std::vector<char>& symbols) {
    const std::size_t columns = static_cast<std::size_t>(rows.columnCount());
    symbols.resize(columns + 1);
    rows.beginPass();
    for (int r = 0; r < rowCount; ++r) {
        const std::string& name = names[static_cast<std::size_t>(r)];
        const std::size_t head = name.size() + 1;
        if (line.size() != head + 2 * columns + 2) line.resize(head + 2 * columns + 2);
        std::memcpy(line.data(), name.data(), name.size());
        line[name.size()] = ',';
        rows.fillRow(r, symbols.data());
        char* cell = line.data() + head;
        for (std::size_t j = 0; j < columns; ++j, cell += 2) {
            cell[0] = symbols[j];
            cell[1] = ',';
        }
        cell[0] = '\r';
        cell[1] = '\n';
        file.write(line.data(), line.size());
        file.showProgress(r + 1, rowCount);
    }
}

}  // namespace kelvoran
