#include <string>

#include "output/decimal_width.h"
#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"

namespace kelvoran {

void writePhylip(const WriteJob& job) {
    job.file.write(std::to_string(job.rows.rowCount()) + " " + std::to_string(job.rows.columnCount()) + "\r\n");
    writeNamedRows(job.file, job.rows, job.names, job.rows.rowCount(), ' ', job.buffers.line);
}

std::uint64_t phylipBytes(const FileShape& shape) {
    return decimalWidth(static_cast<std::uint64_t>(shape.rowCount)) + 1 +
           decimalWidth(static_cast<std::uint64_t>(shape.columnCount)) + 2 +
           namedRowsBytes(shape.names, shape.rowCount, shape.columnCount);
}

}  // namespace kelvoran
