/*
 * Turns one field of a matrix row into an 8-bit state value. Symbol kinds look up the field's
 * first byte in a 256-entry table that buildSymbolValues fills once from the kind's symbols.
 * Numeric kinds scan the field as a decimal integer with scanInteger, which saturates instead of
 * overflowing. Undecodable symbols and numbers above the largest state end the run through fail.
 */
#include "input/state_decoding.h"

#include <string>

#include "core/failure.h"
#include "core/limits.h"

namespace kelvoran {
namespace {

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

// The first place a symbol appears wins, so a repeated symbol keeps its lower index, and '?' or
// '.' get -1 only when the symbols do not already list them.
SymbolValues buildSymbolValues(std::string_view stateSymbols) {
    SymbolValues table;
    table.values.fill(SymbolValues::kAbsent);
    auto add = [&](char symbol, int value) {
        auto& slot = table.values[static_cast<unsigned char>(symbol)];
        if (slot == SymbolValues::kAbsent) slot = static_cast<std::int16_t>(value);
    };
    for (std::size_t i = 0; i < stateSymbols.size(); ++i) add(stateSymbols[i], static_cast<int>(i));
    add('?', -1);
    add('.', -1);
    return table;
}

ScannedInteger scanInteger(std::string_view field, std::int32_t limit) {
    std::size_t i = 0;
    while (i < field.size() && isScanSpace(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    if (i >= field.size() || field[i] < '0' || field[i] > '9') return {false, false, false, 0};
    // Saturate instead of overflowing: every value past the limit behaves alike.
    std::int64_t magnitude = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        // Digits stop counting once the magnitude passes 1000000, so "1234567" and "99999999" both
        // end as 1000001 below.
        if (magnitude <= 1000000) magnitude = magnitude * 10 + (field[i] - '0');
    }
    if (negative) {
        // A "-0" scans as found but not negative.
        return {true, magnitude != 0, false,
                static_cast<std::int32_t>(magnitude > 1000000 ? -1000001 : -magnitude)};
    }
    return {true, false, magnitude > limit, static_cast<std::int32_t>(magnitude > 1000000 ? 1000001 : magnitude)};
}

std::int8_t decodeState(std::string_view field, InputType kind, const SymbolValues& symbolValues, int fieldIndex,
                        int rowIndex) {
    if (isNumericInput(kind)) {
        ScannedInteger scanned = scanInteger(field, kLargestNumericState);
        // A field with no digit, such as "?" or "x", reads as missing (-1).
        if (!scanned.found) return -1;
        // aboveLimit is only set for positive values, so negative numbers never fail here.
        if (scanned.aboveLimit) {
            fail(exit_code::kIllegalValue, "illegal value '" + std::string(field) + "', line: " + std::to_string(rowIndex) +
                         " position: " + std::to_string(fieldIndex));
        }
        // Negative numbers are missing values; keep them negative within 8 bits.
        if (scanned.value < -128) return -128;
        return static_cast<std::int8_t>(scanned.value);
    }
    // Only the field's first byte is looked at, so the field must hold at least one byte.
    std::int16_t value = symbolValues[field[0]];
    if (value == SymbolValues::kAbsent) {
        fail(exit_code::kUndecodableSymbol, "cannot decode character '" + std::string(1, field[0]) + "', line: " +
                     std::to_string(rowIndex) + " position: " + std::to_string(fieldIndex));
    }
    return static_cast<std::int8_t>(value);
}

}  // namespace kelvoran
