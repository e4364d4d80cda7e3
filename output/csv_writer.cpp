#include <charconv>
#include <string>

#include "core/limits.h"
#include "output/chunked_text.h"
#include "output/decimal_width.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"

namespace kelvoran {
namespace {

// "character" widened to a name's kNameWidth characters, then per column the
// number of its source character, each followed by a comma.
void writeHeader(const WriteJob& job) {
    ChunkedText header(job.file);
    std::string& chunk = header.text();
    chunk = "character";
    chunk.resize(kNameWidth, ' ');
    chunk += ',';
    ColumnCursor cursor(job.columns);
    // Millions of cells, mostly the same number as the cell before: format a
    // number only when it changes.
    std::int64_t shown = -2;
    char cell[24];
    std::size_t cellSize = 0;
    const std::int64_t columnCount = job.rows.columnCount();
    for (std::int64_t j = 0; j < columnCount; ++j) {
        const std::int64_t number = cursor.sourceCharacterOf(j) + 1;
        if (number != shown) {
            shown = number;
            char* end = std::to_chars(cell, cell + sizeof cell - 1, number).ptr;
            *end++ = ',';
            cellSize = static_cast<std::size_t>(end - cell);
        }
        chunk.append(cell, cellSize);
        header.writeIfFull();
    }
    chunk += "\r\n";
    header.finish();
}

}  // namespace

void writeCsv(const WriteJob& job) {
    writeHeader(job);
    writeCommaRows(job.file, job.rows, job.names, job.rows.rowCount(), job.buffers.line, job.buffers.symbols);
}

void writeRecodedMatrix(const WriteJob& job) {
    writeCommaRows(job.file, job.rows, job.names, job.rows.rowCount(), job.buffers.line, job.buffers.symbols);
}

std::uint64_t csvBytes(const FileShape& shape) {
    // "character" widened to kNameWidth and a comma; per column its character's
    // number and a comma (0 for a column outside every block); CR LF.
    std::uint64_t header = 76 + 2;
    std::int64_t start = 0;
    for (const ColumnMap::Block& block : shape.columns.blocks) {
        const std::int64_t end = block.end < shape.columnCount ? block.end : shape.columnCount;
        if (end > start) {
            header += static_cast<std::uint64_t>(end - start) *
                      (decimalWidth(static_cast<std::uint64_t>(block.sourceCharacter) + 1) + 1);
            start = end;
        }
    }
    if (shape.columnCount > start) header += 2 * static_cast<std::uint64_t>(shape.columnCount - start);
    return header + commaRowsBytes(shape.names, shape.rowCount, shape.columnCount);
}

std::uint64_t recodedMatrixBytes(const FileShape& shape) {
    return commaRowsBytes(shape.names, shape.rowCount, shape.columnCount);
}

}  // namespace kelvoran
