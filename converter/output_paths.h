#pragma once

#include <string>
#include <vector>

#include "core/kelvoran.h"

namespace kelvoran {

// The output files' path without its suffix: the input's path, or with an
// output folder the input's file name inside that folder.
std::string outputBasePath(const ConvertOptions& options);

// The recoded binary matrix of ordered input, which the run's other files are named after.
std::string recodedMatrixPath(const std::string& basePath);

// Every file a run with these options writes, in the order it writes them
// (ordered input: the recoded matrix, then the second run's files).
std::vector<std::string> outputPathsOf(const ConvertOptions& options);

// Before the matrix is read, so that a run that could not write its files
// ends before its work: the output folder made, with its parents, and every
// output file checked as its writer will treat it (-11 and the reason when
// one cannot be written).
void prepareOutputFiles(const ConvertOptions& options);

}  // namespace kelvoran
