#pragma once

#include <string_view>

namespace kelvoran {

bool isAsciiLetter(int c);

// Whether the lower-case word names a command of TNT's (ccode and cnames
// also by the starts of their names that files use).
bool isTntCommand(std::string_view lower);

// Commands that may come before xread; they change nothing we read but the
// states nstates allows.
bool isPreambleCommand(std::string_view lower);

// TNT takes any unambiguous start of a command name; files spell these.
bool isCcode(std::string_view lower);
bool isCnames(std::string_view lower);

// Whether the text, after blanks and '...' comments, starts with a TNT
// command: xread, mxram, nstates or taxname standing alone, or a first line
// whose every field (split at ';' and ',' as a text matrix splits it) is a
// TNT command. A semicolon matrix whose first taxon is named like a command
// has cells after the name, which no command is.
bool startsAsTnt(std::string_view text);

}  // namespace kelvoran
