#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/report.h"
#include "output/disk_space.h"
#include "output/output_names.h"
#include "output/write_job.h"

namespace kelvoran {

// The statement matrix as the writers take it.
struct WrittenMatrix {
    RowSource& rows;
    const ColumnMap& columns;
    const std::vector<std::string>& names;  // as read, with "-og" the "Out" row's after them
    bool nexusNames;
    OutputType outputType;
    std::uint64_t writtenStates;
    bool strict = false;  // "-strict": PHYLIP and NEXUS files for strict readers, and the names file
};

// The names file of a strict run, written after the PHYLIP file: per row
// "short<TAB>name" and CR LF.
inline constexpr std::string_view kNamesFileSuffix = ".names";

// What the sizes of the files depend on: the matrix without its rows.
struct MatrixShape {
    const ColumnMap& columns;
    const std::vector<std::string>& names;  // as WrittenMatrix::names
    bool nexusNames;
    OutputType outputType;
    std::uint64_t writtenStates;
    bool strict = false;
};

// The files writeAll writes for a matrix of this shape, in its order, with
// their sizes in bytes, computed from the counts, names and weights (no row
// is built).
std::vector<PlannedFile> outputFileSizes(const std::vector<OutputFormat>& formats, const std::string& basePath,
                                         const MatrixShape& shape);

// The bytes writeRecoded writes to path for rows of columnCount columns.
std::uint64_t recodedFileBytes(const std::string& path, const std::vector<std::string>& names, bool nexusNames,
                               std::int64_t columnCount);

// Whether the line buffer of the recoded binary matrix of ordered input is
// reserved too.
enum class RecodedMatrixBuffer { None, Reserved };

// The output files of one conversion, written in the order of the format
// table. The line buffers are reserved when it is made, before any file.
class OutputStage {
public:
    // warnings: the run's, so that a name changed alike in several files,
    // of either run of ordered input, is reported once.
    // cancel: the host's flag to stop the run (may be null). A row buffer
    // that memory cannot hold ends the run (-10).
    OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, WarningsOnce& warnings,
                RecodedMatrixBuffer recoded = RecodedMatrixBuffer::None, const std::atomic<bool>* cancel = nullptr);

    // Writes each file as basePath + its suffix; returns their paths.
    std::vector<std::string> writeAll(const std::string& basePath, const WrittenMatrix& matrix, Report& report);

    // The recoded binary matrix of ordered input, to path, with the names
    // as read; they are written as CSV files write them.
    void writeRecoded(const std::string& path, RowSource& rows, const std::vector<std::string>& names,
                      bool nexusNames, Report& report);

private:
    void reserve(std::int64_t columnCount, RecodedMatrixBuffer recoded);
    [[noreturn]] static void rowTooLarge(std::int64_t columnCount);

    std::vector<OutputFormat> formats_;
    WarningsOnce& warnings_;
    const std::atomic<bool>* cancel_;
    RowBuffers namedRows_;
    RowBuffers commaRows_;
};

}  // namespace kelvoran
