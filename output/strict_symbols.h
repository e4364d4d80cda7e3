#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kinds.h"

namespace kelvoran {

// A strict NEXUS or PHYLIP file holds digits and letters only: states 0-9,
// then A-Z for states 10-35, as TNT numbers them.
inline constexpr int kStrictMaxStates = 36;

// How a file for strict readers declares and writes its cells.
struct StrictFormat {
    std::string_view datatype;  // STANDARD, DNA, RNA or PROTEIN
    // The SYMBOLS list, without blanks: the states 0 up to the highest
    // written. Empty for DNA, RNA and PROTEIN, whose readers refuse a list
    // beside their own.
    std::string symbols;
    // Our symbols become the strict ones (standard data); otherwise they are
    // written as they are (the letters of DNA, RNA and protein).
    bool translated = false;
};

// The format of a strict file of this output kind holding these states
// (bit v: state v). Ends the run (kRunError) when strict readers cannot take
// them: more than 36 states, or DNA/RNA or protein output holding symbols
// that those data types do not have.
StrictFormat strictFormatFor(OutputType type, std::uint64_t writtenStates);

// The strict symbol of one of our state symbols: our state v
// (kStateSymbols[v]) as 0-9 or A-Z; missing ("?") stays "?". 0 for a state
// beyond 35 and for anything that is not one of our symbols.
char strictSymbol(char ourSymbol);

// strictSymbol for every byte, for translating rows.
std::array<char, 256> strictSymbolTable();

}  // namespace kelvoran
