#pragma once

#include <string>
#include <string_view>

namespace kelvoran {

// text as it may be echoed to a terminal: control characters (C0, DEL and
// the C1 controls as UTF-8 encodes them) are shown as \xHH, so a name read
// from a file cannot move the cursor, recolour or retitle the user's
// terminal. Everything else, UTF-8 included, is kept.
std::string printable(std::string_view text);

}  // namespace kelvoran
