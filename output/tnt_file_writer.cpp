#include <bit>
#include <string_view>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/tnt_writer.h"

namespace kelvoran {

void writeTntFile(const WriteJob& job) {
    const ColumnMap& columns = job.columns;
    TntWeights weights;
    if (columns.weights != ColumnMap::Weights::None) {
        weights.fractional = columns.weights == ColumnMap::Weights::PerCharacter || columns.fractional;
        weights.columnCount = columns.columnCount;
        // The weights are read column by column, in passes from the first.
        weights.weightOf = [&columns, cursor = ColumnCursor(columns), last = std::int64_t{-1}](
                               std::int64_t column) mutable {
            if (column < last) cursor = ColumnCursor(columns);
            last = column;
            return columns.weightOf(column, cursor.sourceCharacterOf(column));
        };
    }
    // The highest state written tells how many states TNT must hold.
    const int stateCount = job.writtenStates == 0 ? 2 : 64 - std::countl_zero(job.writtenStates);
    writeTnt([&job](std::string_view piece) { job.file.write(piece); }, job.rows, job.names,
             columns.weights != ColumnMap::Weights::None ? &weights : nullptr, job.report.err(),
             stateCount < 2 ? 2 : stateCount);
}

}  // namespace kelvoran
