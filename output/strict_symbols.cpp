#include "output/strict_symbols.h"

#include <bit>

#include "core/failure.h"

namespace kelvoran {
namespace {

// The symbols the NEXUS data types define (IUPAC codes; missing and gap aside).
constexpr std::string_view kDnaSymbols = "ACGTRYSWKMBDHVN";
constexpr std::string_view kRnaSymbols = "ACGURYSWKMBDHVN";
constexpr std::string_view kProteinSymbols = "ACDEFGHIKLMNPQRSTVWYBZX";

// The written symbols missing from the list, blank-separated; empty when none.
std::string symbolsOutside(std::string_view list, std::uint64_t writtenStates) {
    std::string outside;
    for (std::size_t v = 0; v < kStateSymbols.size(); ++v) {
        if (((writtenStates >> v) & 1u) == 0 || list.find(kStateSymbols[v]) != std::string_view::npos) continue;
        if (!outside.empty()) outside += ' ';
        outside += kStateSymbols[v];
    }
    return outside;
}

}  // namespace

StrictFormat strictFormatFor(OutputType type, std::uint64_t writtenStates) {
    switch (type) {
        case OutputType::Binary:
            return {"STANDARD", "01", false};
        case OutputType::Multistate: {
            const int stateCount = std::max(2, 64 - std::countl_zero(writtenStates));
            if (stateCount > kStrictMaxStates) {
                fail(exit_code::kRunError, "Error: -strict files hold at most 36 states (0-9, A-Z); the statements hold " +
                                               std::to_string(stateCount));
            }
            std::string symbols;
            for (int v = 0; v < stateCount; ++v) symbols += strictSymbol(kStateSymbols[static_cast<std::size_t>(v)]);
            return {"STANDARD", symbols, true};
        }
        case OutputType::DnaRna: {
            if (symbolsOutside(kDnaSymbols, writtenStates).empty()) return {"DNA", "", false};
            if (symbolsOutside(kRnaSymbols, writtenStates).empty()) return {"RNA", "", false};
            const std::string outside = symbolsOutside(std::string(kDnaSymbols) + "U", writtenStates);
            fail(exit_code::kRunError,
                 outside.empty() ? std::string("Error: -strict DNA/RNA output cannot hold both T and U")
                                 : "Error: -strict DNA/RNA output cannot hold the symbols " + outside +
                                       " (DNA and RNA readers take the nucleotide codes only)");
        }
        case OutputType::Protein: {
            const std::string outside = symbolsOutside(kProteinSymbols, writtenStates);
            if (outside.empty()) return {"PROTEIN", "", false};
            fail(exit_code::kRunError, "Error: -strict protein output cannot hold the symbols " + outside +
                                           " (protein readers take the amino acid codes only)");
        }
    }
    return {"STANDARD", "01", false};
}

char strictSymbol(char ourSymbol) {
    if (ourSymbol == '?') return '?';
    const std::size_t state = kStateSymbols.find(ourSymbol);
    if (state == std::string_view::npos || state >= static_cast<std::size_t>(kStrictMaxStates)) return 0;
    return state < 10 ? static_cast<char>('0' + state) : static_cast<char>('A' + (state - 10));
}

std::array<char, 256> strictSymbolTable() {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = strictSymbol(static_cast<char>(c));
    return table;
}

}  // namespace kelvoran
