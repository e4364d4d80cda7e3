#pragma once

#include "core/report.h"
#include "core/kinds.h"
#include "core/matrix.h"
#include "input/text_mode_file.h"

namespace kelvoran {

// Reads the first DATA or CHARACTERS block of a NEXUS file into a Matrix.
// The file is open at its first byte (after a byte-order mark). Rows come in
// the order of a TAXA block before it, if there is one, else of the matrix.
// Warnings go to report.err(); a file that cannot be read ends the run with
// "Cannot read NEXUS file: ..." and -12, a state the input kind cannot take
// with -6 or -7, and dimensions beyond the limits with -9 or -5.
Matrix readNexusMatrix(TextModeFile& file, InputType kind, Report& report);

}  // namespace kelvoran
