#pragma once

#include "converter/console.h"
#include "converter/options.h"
#include "input/matrix.h"

namespace kelvoran {

// Opens the input file once and reads it front to back: a NEXUS file when its
// first text is "#NEXUS", else a semicolon matrix. A UTF-8 byte-order mark at
// its start is skipped. Applies "-outgroup=". Ends the run on a bad file.
Matrix readMatrix(const Options& options, const Console& console);

// Whether the text, after blanks, starts with "#NEXUS" in any case.
bool startsAsNexus(std::string_view text);

}  // namespace kelvoran
