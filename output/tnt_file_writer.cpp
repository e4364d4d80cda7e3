#include <bit>
#include <string_view>

#include "output/matrix_writers.h"
#include "output/output_file.h"
#include "output/tnt_writer.h"

namespace kelvoran {

namespace {

// The weights as the TNT writer takes them: fractional or counts.
bool fractionalForTnt(const ColumnMap& columns) {
    return columns.weights == ColumnMap::Weights::PerCharacter || columns.fractional;
}

// The highest state written tells how many states TNT must hold.
int tntStateCount(std::uint64_t writtenStates) {
    const int stateCount = writtenStates == 0 ? 2 : 64 - std::countl_zero(writtenStates);
    return stateCount < 2 ? 2 : stateCount;
}

}  // namespace

std::uint64_t tntFileBytes(const FileShape& shape) {
    const ColumnMap& columns = shape.columns;
    if (columns.weights == ColumnMap::Weights::None) {
        return tntFileSize(shape.rowCount, shape.columnCount, shape.names, nullptr, false,
                           tntStateCount(shape.writtenStates));
    }
    // Columns of one character share a fractional weight: one span per
    // block; pooled sums differ column by column.
    std::vector<TntWeightSpan> spans;
    std::int64_t start = 0;
    if (columns.weights == ColumnMap::Weights::PerCharacter) {
        for (const ColumnMap::Block& block : columns.blocks) {
            spans.push_back({start, block.end - 1, columns.weightOf(start, block.sourceCharacter)});
            start = block.end;
        }
    } else {
        spans.reserve(static_cast<std::size_t>(columns.columnCount));
        for (std::int64_t j = 0; j < columns.columnCount; ++j) spans.push_back({j, j, columns.weightOf(j, -1)});
    }
    return tntFileSize(shape.rowCount, shape.columnCount, shape.names, &spans, fractionalForTnt(columns),
                       tntStateCount(shape.writtenStates));
}

void writeTntFile(const WriteJob& job) {
    const ColumnMap& columns = job.columns;
    TntWeights weights;
    if (columns.weights != ColumnMap::Weights::None) {
        weights.fractional = fractionalForTnt(columns);
        weights.columnCount = columns.columnCount;
        // The weights are read column by column, in passes from the first.
        weights.weightOf = [&columns, cursor = ColumnCursor(columns), last = std::int64_t{-1}](
                               std::int64_t column) mutable {
            if (column < last) cursor = ColumnCursor(columns);
            last = column;
            return columns.weightOf(column, cursor.sourceCharacterOf(column));
        };
    }
    writeTnt([&job](std::string_view piece) { job.file.write(piece); }, job.rows, job.names,
             columns.weights != ColumnMap::Weights::None ? &weights : nullptr, job.report.err(),
             tntStateCount(job.writtenStates));
}

}  // namespace kelvoran
