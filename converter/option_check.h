#pragma once

#include "core/report.h"

namespace kelvoran {

// The rules that depend on the input kind: the input and output kinds that
// go together, and no fractional weights for ordered characters (with its
// notice). Run by checkOptions when the kind is known beforehand, else once
// the file has told it. anyOrdered: mixed input holds an ordered character.
Status checkKind(ConvertOptions& options, bool anyOrdered, Report& report);

}  // namespace kelvoran
