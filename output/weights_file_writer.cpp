#include <string>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/row_source.h"
#include "output/weight_format.h"

namespace kelvoran {

void writeWeightsFile(const WriteJob& job) {
    ColumnCursor cursor(job.columns);
    std::string chunk;
    const std::int64_t columnCount = job.columns.columnCount;
    for (std::int64_t j = 0; j < columnCount; ++j) {
        chunk += weightText(job.columns, j, cursor.sourceCharacterOf(j));
        chunk += "\r\n";
        if (chunk.size() >= (1u << 20)) {
            job.file.write(chunk);
            chunk.clear();
        }
    }
    job.file.write(chunk);
}

}  // namespace kelvoran
