#include <charconv>
#include <string>

#include "converter/converter.h"
#include "output/column_walk.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/row_source.h"
#include "output/row_writer.h"

namespace kelvoran {
namespace {

// "character" widened to the 75 characters of a name, then per column the
// number of its source character, each followed by a comma.
void writeHeader(const Converter& converter, OutputFile& file, std::int64_t columnCount) {
    std::string chunk = "character";
    chunk.resize(75, ' ');
    chunk += ',';
    ColumnWalk walk(converter.statementEnd);
    // Millions of cells, mostly the same number as the cell before: format a
    // number only when it changes.
    std::size_t shown = 0;
    char cell[24];
    std::size_t cellSize = 0;
    for (std::int64_t j = 0; j < columnCount; ++j) {
        const std::size_t number = walk.characterNumberOf(j);
        if (number != shown || cellSize == 0) {
            shown = number;
            char* end = std::to_chars(cell, cell + sizeof cell - 1, number).ptr;
            *end++ = ',';
            cellSize = static_cast<std::size_t>(end - cell);
        }
        chunk.append(cell, cellSize);
        if (chunk.size() >= (1u << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    chunk += "\r\n";
    file.write(chunk);
}

}  // namespace

void writeCsv(const Converter& converter, RowSource& rows) {
    const bool intermediate = converter.inputType == InputType::OrderedMultistate;
    OutputFile file(converter, intermediate ? converter.binPath : converter.csvPath);
    if (!intermediate) writeHeader(converter, file, rows.columnCount());
    writeCommaRows(file, rows, converter.taxonNames, intermediate ? converter.taxonCount : converter.outputTaxonCount,
                   converter.rowBuffers.line, converter.rowBuffers.symbols);
    file.close();
}

}  // namespace kelvoran
