#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kinds.h"
#include "core/report.h"
#include "output/write_job.h"

namespace kelvoran {

// How a file writes the names of its rows.
enum class NameRule {
    None,        // the file holds no names
    Phylip,      // no blanks or punctuation; with "-strict" PHYLIP's own 10 characters
    Nexus,       // no blanks or punctuation; quoted or, with "-strict", plain letters
    Csv,         // unquoted comma-separated files: no ",", ";" or line break, no cell a spreadsheet would run
    Tnt,         // TNT's own rules
};

// The line buffer a format builds its rows in; reserved before any file.
enum class RowBuffer {
    None,   // no rows, or rows in buffers of its own
    Named,  // name, blank and the row's symbols
    Comma,  // name and symbols, each followed by a comma
};

// One output file: the suffix added to the input's name, how it names the
// rows, the buffer it builds lines in, when a run writes it and its write
// function. Adding a format is one row here, one writer and, where the user
// chooses it, one option row.
struct OutputFormatRow {
    OutputFormat format;
    std::string_view suffix;
    NameRule names;
    RowBuffer buffer;
    bool (*chosen)(const ConvertOptions&);  // whether a run with these options writes it
    void (*write)(const WriteJob&);
    std::uint64_t (*bytes)(const FileShape&);  // what write writes, from the shape alone
};

// In writing order.
const std::array<OutputFormatRow, kOutputFormatCount>& outputFormats();

// The files a run with these options writes, in table order.
std::vector<OutputFormat> filesToWrite(const ConvertOptions& options);

// The file a format writes: basePath followed by its suffix.
std::string outputFilePath(const std::string& basePath, OutputFormat format);

}  // namespace kelvoran
