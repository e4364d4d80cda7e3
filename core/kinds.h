#pragma once

#include <string_view>

#include "core/kelvoran.h"

namespace kelvoran {

// The numeric kinds read a number per field, the others a symbol.
inline bool isNumericInput(InputType type) { return static_cast<std::int32_t>(type) <= 1; }

// State value v is written as kStateSymbols[v]; "?" is missing.
inline constexpr std::string_view kStateSymbols = "0123456789:<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace kelvoran
