#pragma once

#include <string>

#include "core/kelvoran.h"

namespace kelvoran {

// The output files' path without its suffix: the input's path, or with an
// output folder the input's file name inside that folder.
std::string outputBasePath(const ConvertOptions& options);

// The recoded binary matrix of ordered input, which the run's other files are named after.
std::string recodedMatrixPath(const std::string& basePath);

}  // namespace kelvoran
