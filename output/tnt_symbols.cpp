#include "output/tnt_symbols.h"

#include "core/kinds.h"
#include "output/strict_symbols.h"

namespace kelvoran {

char tntSymbol(char ourSymbol) {
    const std::size_t state = kStateSymbols.find(ourSymbol);
    if (state != std::string_view::npos && state >= static_cast<std::size_t>(kTntMaxStates)) return 0;
    return strictSymbol(ourSymbol);
}

}  // namespace kelvoran
