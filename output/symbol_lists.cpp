#include "output/symbol_lists.h"

namespace kelvoran {
namespace {

std::string_view symbolListOf(OutputType type) {
    switch (type) {
        case OutputType::Binary: return kBinarySymbolList;
        case OutputType::Multistate: return kMultistateSymbolList;
        case OutputType::DnaRna: return kDnaSymbolList;
        case OutputType::Protein: return kProteinSymbolList;
    }
    return kBinarySymbolList;
}

}  // namespace

std::string declaredSymbols(OutputType type, std::uint64_t writtenStates) {
    std::string list(symbolListOf(type));
    // Binary output writes "0" and "1" whatever the states were.
    if (type == OutputType::Binary) return list;
    for (std::size_t v = 0; v < kStateSymbols.size(); ++v) {
        if (((writtenStates >> v) & 1u) == 0) continue;
        const char symbol = kStateSymbols[v];
        bool declared = false;
        for (std::size_t i = 1; i < list.size(); i += 2) declared = declared || list[i] == symbol;
        if (!declared) {
            list += ' ';
            list += symbol;
        }
    }
    return list;
}

}  // namespace kelvoran
