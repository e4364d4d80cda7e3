#pragma once

#include <optional>
#include <string>

#include "core/kinds.h"
#include "core/matrix.h"
#include "core/report.h"

namespace kelvoran {

// What to read: the file, its kind and the outgroup named by "-outgroup=".
struct MatrixSource {
    std::string path;
    InputType kind = InputType::Binary;
    std::optional<std::string> outgroupName;
};

// Opens the input file once and reads it front to back: a NEXUS file when its
// first text is "#NEXUS", else a semicolon matrix. A UTF-8 byte-order mark at
// its start is skipped. Applies "-outgroup=". Ends the run on a bad file.
Matrix readMatrix(const MatrixSource& source, Report& report);

// Whether the text, after blanks, starts with "#NEXUS" in any case.
bool startsAsNexus(std::string_view text);

}  // namespace kelvoran
