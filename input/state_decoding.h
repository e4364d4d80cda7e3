#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "core/kinds.h"

namespace kelvoran {


// Symbol -> state value for the symbol input kinds; kAbsent marks a character
// that cannot be decoded.
struct SymbolValues {
    static constexpr std::int16_t kAbsent = -1000;
    std::array<std::int16_t, 256> values;
    std::int16_t operator[](char symbol) const { return values[static_cast<unsigned char>(symbol)]; }
};

SymbolValues buildSymbolValues(std::string_view stateSymbols);

// Outcome of scanning a field as a decimal integer, as a "%d" scan reads it.
struct ScannedInteger {
    bool found;        // at least one digit after optional blanks and sign
    bool negative;
    bool aboveLimit;   // positive and greater than the largest state value
    std::int32_t value; // saturated: the exact value when found and in range
};
ScannedInteger scanInteger(std::string_view field, std::int32_t limit);

// State value of one character field (fieldIndex 1 for a line's first
// character, rowIndex the taxon's zero-based row, both for the messages).
// Ends the run with its message on a field that cannot be decoded.
std::int8_t decodeState(std::string_view field, InputType kind, const SymbolValues& symbolValues, int fieldIndex,
                        int rowIndex);

}  // namespace kelvoran
