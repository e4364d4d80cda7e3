#include <string>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "core/row_source.h"
#include "output/row_writer.h"

namespace kelvoran {

void writePhylip(const WriteJob& job) {
    job.file.write(std::to_string(job.rows.rowCount()) + " " + std::to_string(job.rows.columnCount()) + "\r\n");
    writeNamedRows(job.file, job.rows, job.names, job.rows.rowCount(), ' ', job.buffers.line);
}

}  // namespace kelvoran
