#pragma once

#include <optional>
#include <string>

#include "converter/run.h"
#include "statements/ordered_recoding.h"

namespace kelvoran {

// Reports the recoding of ordered input by the lines a run of its own
// reports for it, and writes the recoded matrix to binPath when one is
// given (a table of the statements keeps it in memory). The statements are
// then built from the recoded matrix, as from a file read back.
void reportRecoding(Run& run, const RecodedMatrix& recoded, const std::optional<std::string>& binPath);

}  // namespace kelvoran
