#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvoran {

class OutputFile;
class RowSource;

// Writes rowCount rows, each as its name, the separator, the row's symbols
// and CR LF, with one write per row from a reused buffer.
void writeNamedRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    char separator, std::vector<char>& line);

// The same, with a comma after the name and after every symbol.
void writeCommaRows(OutputFile& file, RowSource& rows, const std::vector<std::string>& names, int rowCount,
                    std::vector<char>& line, std::vector<char>& symbols);

// The bytes the two functions above write for rowCount rows of columns
// symbols.
std::uint64_t namedRowsBytes(const std::vector<std::string>& names, int rowCount, std::int64_t columns);
std::uint64_t commaRowsBytes(const std::vector<std::string>& names, int rowCount, std::int64_t columns);

}  // namespace kelvoran
