#pragma once

namespace kelvoran {

// TNT reads discrete states as 0-9 and then the letters A-V for states 10-31,
// so a matrix written for it can hold at most this many states.
inline constexpr int kTntMaxStates = 32;

// TNT's symbol for one of our state symbols: our state v (kStateSymbols[v]) is
// written as TNT's symbol for v, so our ":" (10) becomes "A" and our "A" (15)
// becomes "F". Missing ("?") stays "?". Returns 0 for a state beyond 31 and
// for anything that is not one of our symbols.
char tntSymbol(char ourSymbol);

}  // namespace kelvoran
