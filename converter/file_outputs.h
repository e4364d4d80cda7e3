#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/run.h"
#include "output/output_stage.h"
#include "output/tree_files.h"
#include "statements/statement_stream.h"

namespace kelvoran {

// The files of a run, attached to its statement stream: those the format
// table chooses for the options, checked against the disk, their line
// buffers reserved, then written from the stream.
class FileOutputs {
public:
    // basePath: the files' names without suffix.
    FileOutputs(Run& run, const Matrix& matrix, std::string basePath);

    bool empty() const { return formats_.empty(); }
    // Ends the run before any of the files when they would not fit on the
    // disk, the tree search's among them once it has run.
    void checkRoom(const ColumnMap& columns, std::uint64_t writtenStates, const TreeFiles* trees = nullptr) const;
    // Reserves the line buffers for rows of columnCount columns.
    void reserve(std::int64_t columnCount);
    void write(StatementStream& stream, std::uint64_t writtenStates);
    void writeTrees(const TreeFiles& trees);

private:
    Run& run_;
    const Matrix& matrix_;
    std::string basePath_;
    std::vector<OutputFormat> formats_;
    std::vector<std::string> rowNames_;
    std::optional<OutputStage> stage_;
};

}  // namespace kelvoran
