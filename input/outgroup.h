#pragma once

#include <string_view>

#include "core/report.h"
#include "core/matrix.h"

namespace kelvoran {

// Makes the last taxon named wanted the matrix's outgroup and reports it, as
// an "Out" line of a text file or "-outgroup=" asks. Names from NEXUS match
// with "_" and blank as one character, others exactly. Ends the run when no
// taxon has that name.
void nameOutgroup(Matrix& matrix, std::string_view wanted, Report& report);

}  // namespace kelvoran
