#include "output/tnt_symbols.h"

#include "core/kinds.h"

namespace kelvoran {

char tntSymbol(char ourSymbol) {
    if (ourSymbol == '?') return '?';
    const std::size_t state = kStateSymbols.find(ourSymbol);
    if (state == std::string_view::npos || state >= static_cast<std::size_t>(kTntMaxStates)) return 0;
    return state < 10 ? static_cast<char>('0' + state) : static_cast<char>('A' + (state - 10));
}

}  // namespace kelvoran
