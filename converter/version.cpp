#include "core/kelvoran.h"
#include "core/version.h"

namespace kelvoran {

// The program name joined at compile time to the version text.
std::string_view version() { return "kelvoran " KELVORAN_VERSION_TEXT; }

}  // namespace kelvoran
