#pragma once

#include "converter/console.h"
#include "converter/kinds.h"
#include "input/matrix.h"

namespace kelvoran {

class TextModeFile;

// Reads the first DATA or CHARACTERS block of a NEXUS file into a Matrix.
Matrix readNexusMatrix(TextModeFile& file, InputType kind, const Console& console);

}  // namespace kelvoran
