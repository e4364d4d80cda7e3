#pragma once

#include <cstdint>
#include <string_view>

namespace kelvoran {

// Kind of the input matrix; the values are those the decoding compares with.
enum class InputType : std::int32_t {
    Binary = 0,
    Integer = 1,
    OrderedMultistate = 2,
    UnorderedMultistate = 3,
    DnaRna = 4,
    Protein = 5,
};

// Kind of the statement symbols written.
enum class OutputType : std::int32_t {
    Binary = 0,
    Multistate = 1,
    DnaRna = 2,
    Protein = 3,
};

// The numeric kinds read a number per field, the others a symbol.
inline bool isNumericInput(InputType type) { return static_cast<std::int32_t>(type) <= 1; }

// State value v is written as kStateSymbols[v]; "?" is missing.
inline constexpr std::string_view kStateSymbols = "0123456789:<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace kelvoran
