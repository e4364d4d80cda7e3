#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/options.h"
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
    OutputStage(std::vector<OutputFormat> formats, std::int64_t columnCount, bool recodedMatrix = false);

    // Writes each file as basePath + its suffix.
    void writeAll(const std::string& basePath, const WrittenMatrix& matrix, const Console& console);

    // The recoded binary matrix of ordered input, to path; names as the file
    // writes them (see namesForCommaFiles).
    void writeRecoded(const std::string& path, RowSource& rows, const std::vector<std::string>& names,
                      const Console& console);

private:
    std::vector<OutputFormat> formats_;
    RowBuffers namedRows_;
    RowBuffers commaRows_;
};

}  // namespace kelvoran
