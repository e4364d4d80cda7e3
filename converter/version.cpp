#include "core/kelvoran.h"

namespace kelvoran {

std::string_view version() { return "kelvoran 1.2"; }

}  // namespace kelvoran
