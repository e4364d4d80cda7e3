#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/kinds.h"
#include "core/column_map.h"

namespace kelvoran {

class OutputFile;
class RowSource;
struct StrictFormat;

// The buffers a writer builds its lines in, reserved at their final width
// before any file is written, so a matrix too wide for memory fails first.
struct RowBuffers {
    std::vector<char> line;
    std::vector<char> symbols;
};

// Everything one writer needs for one file.
struct WriteJob {
    OutputFile& file;
    RowSource& rows;
    const std::vector<std::string>& names;  // one per row, as this format writes them
    const ColumnMap& columns;
    OutputType outputType;
    std::uint64_t writtenStates;  // bit v: state v is written in some column
    RowBuffers& buffers;
    Report& report;
    // Set for "-strict": the NEXUS file declares this format.
    const StrictFormat* strict = nullptr;
};

// What the size of a file depends on: everything but the symbols of its rows.
struct FileShape {
    int rowCount;
    std::int64_t columnCount;
    const std::vector<std::string>& names;  // one per row, as this format writes them
    const ColumnMap& columns;
    OutputType outputType;
    std::uint64_t writtenStates;
    const StrictFormat* strict = nullptr;  // as WriteJob::strict
};

}  // namespace kelvoran
