#pragma once

#include "converter/console.h"
#include "converter/options.h"

namespace kelvoran {

// Runs one conversion from the command line's options, reporting on the
// console. Returns the exit status: 0 after a completed run, else the code of
// the stage that ended it.
int runConversion(const Options& options, const Console& console);

}  // namespace kelvoran
