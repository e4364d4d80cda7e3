#pragma once

#include "core/kelvoran.h"

namespace kelvoran {

// After "Done.", for a person at a terminal (standard error is one, as for
// the progress lines): "Wrote FILE (N bytes)" per file written, on standard
// error. Scripts and pipes see the console as without it.
void reportWrittenFiles(const ConversionSummary& summary, Report& report);

}  // namespace kelvoran
