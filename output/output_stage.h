#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kinds.h"
#include "core/report.h"
#include "output/write_job.h"

namespace kelvoran {

// The statement matrix as the writers take it.
struct WrittenMatrix {
    RowSource& rows;
    const ColumnMap& columns;
    const std::vector<std::string>& names;  // 75 characters each, "-og" row included
    bool nexusNames;
    OutputType outputType;
    std::uint64_t writtenStates;
};

// The output files of one conversion, written in the order of the format
// table. The line buffers are reserved when it is made, before any file.
class OutputStage {
public:
    // recodedMatrix: the recoded binary matrix of ordered input is written too.
    // cancel: the host's flag to stop the run (may be null).
    OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, bool recodedMatrix = false,
                const std::atomic<bool>* cancel = nullptr);

    // Writes each file as basePath + its suffix; returns their paths.
    std::vector<std::string> writeAll(const std::string& basePath, const WrittenMatrix& matrix, Report& report);

    // The recoded binary matrix of ordered input, to path; names as the file
    // writes them (see namesForCommaFiles).
    void writeRecoded(const std::string& path, RowSource& rows, const std::vector<std::string>& names,
                      Report& report);

private:
    std::vector<OutputFormat> formats_;
    const std::atomic<bool>* cancel_;
    RowBuffers namedRows_;
    RowBuffers commaRows_;
};

}  // namespace kelvoran
