/*
 * Writes the weights file as one weight line per column, each ending in CRLF. Lines are built in
 * ChunkedText, which writeIfFull may write out between lines. weightsFileBytes counts the same
 * text, with two bytes per line for the CRLF.
 */
#include <string>

#include "output/chunked_text.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/weight_format.h"

namespace kelvoran {

void writeWeightsFile(const WriteJob& job) {
    ColumnCursor cursor(job.columns);
    ChunkedText lines(job.file);
    const std::int64_t columnCount = job.columns.columnCount;
    for (std::int64_t j = 0; j < columnCount; ++j) {
        lines.text() += columnWeightText(job.columns, j, cursor.sourceCharacterOf(j));
        lines.text() += "\r\n";
        lines.writeIfFull();
    }
    lines.finish();
}

std::uint64_t weightsFileBytes(const FileShape& shape) {
    return columnWeightTextBytes(shape.columns) + 2 * static_cast<std::uint64_t>(shape.columns.columnCount);
}

}  // namespace kelvoran
