#pragma once

#include <iostream>

namespace kelvoran {

// Where a run reports: standard output and standard error in the program,
// string streams in tests and fuzz targets.
struct Console {
    std::ostream* out = &std::cout;
    std::ostream* err = &std::cerr;
};

}  // namespace kelvoran
