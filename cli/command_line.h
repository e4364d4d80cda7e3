#pragma once

#include <ostream>

#include "kelvoran/kelvoran.h"

namespace kelvoran {

// Reads the command line (argument 0 is the program's name) into options and
// checks them as the library does, reporting the notices of the adjusting
// rules. Without an input file the usage text goes to the report's standard
// output and the status is kUsage with no message; an unknown option gives
// kUnsupportedOption and its message.
Status parseCommandLine(int argumentCount, const char* const* arguments, ConvertOptions& options, Report& report);

void printUsage(std::ostream& out);

}  // namespace kelvoran
