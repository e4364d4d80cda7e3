#pragma once

#include <string>
#include <string_view>

namespace kelvoran {

// text as it may be echoed to a terminal: control characters (C0, DEL and
// the C1 controls as UTF-8 encodes them) are shown as \xHH, and so is a byte
// 80..9F outside any UTF-8 character, which a terminal using an 8-bit
// character set would take as a C1 control. A name read from a file cannot
// move the cursor, recolour or retitle the user's terminal. Everything else,
// UTF-8 and other 8-bit text included, is kept.
std::string printable(std::string_view text);

// The same for a message of one or more lines: its line breaks are kept.
// Text printable() gave passes unchanged, so a message holding names
// already escaped may pass through here as a whole.
std::string printableLines(std::string_view text);

}  // namespace kelvoran
