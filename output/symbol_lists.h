#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kinds.h"

namespace kelvoran {

inline constexpr std::string_view kBinarySymbolList = " 0 1";
inline constexpr std::string_view kMultistateSymbolList = " 0 1 2 3 4 5 6 7 8 9 : < = > @ A B C D E F G H I J K";
inline constexpr std::string_view kDnaSymbolList = " A C G T U R Y S W K M B D H V";
inline constexpr std::string_view kProteinSymbolList = " A C D E F G H I K L M N P Q R S T V W Y";

// The symbol list a NEXUS file declares for its output kind, with every
// written symbol that the list lacks appended in state order, so the file
// never holds a symbol it does not declare. writtenStates: bit v set when
// state v is written (its symbol kStateSymbols[v]).
std::string declaredSymbols(OutputType type, std::uint64_t writtenStates);

}  // namespace kelvoran
