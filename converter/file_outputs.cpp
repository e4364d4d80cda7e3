#include "converter/file_outputs.h"

#include "output/disk_space.h"
#include "output/output_formats.h"

namespace kelvoran {

FileOutputs::FileOutputs(Run& run, const Matrix& matrix, std::string basePath)
    : run_(run),
      matrix_(matrix),
      basePath_(std::move(basePath)),
      formats_(filesToWrite(run.options)),
      rowNames_(rowNamesOf(matrix.names, run.options.outRow)) {}

void FileOutputs::checkRoom(const ColumnMap& columns, std::uint64_t writtenStates, const TreeFiles* trees) const {
    const ConvertOptions& o = run_.options;
    std::vector<PlannedFile> planned = outputFileSizes(
        formats_, basePath_, MatrixShape{columns, rowNames_, matrix_.nexusNames, o.outputType, writtenStates, o.strict});
    if (trees != nullptr) {
        const std::vector<PlannedFile> more = treeFileSizes(basePath_, *trees);
        planned.insert(planned.end(), more.begin(), more.end());
    }
    ensureRoomFor(planned, freeBytesIn, o.pool);
}

void FileOutputs::reserve(std::int64_t columnCount) {
    stage_.emplace(formats_, columnCount, run_.nameWarnings, RecodedMatrixBuffer::None, run_.options.cancel);
}

void FileOutputs::write(StatementStream& stream, std::uint64_t writtenStates) {
    const ConvertOptions& o = run_.options;
    const std::unique_ptr<RowSource> rows = stream.takeRows(o.outputType == OutputType::Binary, o.outRow);
    const std::vector<std::string> written = stage_->writeAll(
        basePath_,
        WrittenMatrix{*rows, stream.columnMap(), rowNames_, matrix_.nexusNames, o.outputType, writtenStates, o.strict},
        run_.report);
    run_.summary.files.insert(run_.summary.files.end(), written.begin(), written.end());
}

void FileOutputs::writeTrees(const TreeFiles& trees) {
    const std::vector<std::string> written = writeTreeFiles(basePath_, trees, run_.report, run_.options.cancel);
    run_.summary.files.insert(run_.summary.files.end(), written.begin(), written.end());
}

}  // namespace kelvoran
