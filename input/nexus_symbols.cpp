#include "input/nexus_symbols.h"

#include "core/ascii_case.h"
#include "core/failure.h"
#include "core/kinds.h"
#include "core/limits.h"
#include "core/matrix.h"
#include "input/nexus_tokenizer.h"
#include "input/state_decoding.h"

namespace kelvoran {
namespace {


char otherCase(char c) {
    const char upper = asciiUpper(c);
    return upper != c ? upper : asciiLower(c);
}

std::string_view predefinedSymbols(NexusDatatype datatype) {
    switch (datatype) {
        // Readers of the field take the ten digits when no SYMBOLS are
        // declared; files that use only 0 and 1 read as before.
        case NexusDatatype::Standard: return "0123456789";
        case NexusDatatype::Dna:
        case NexusDatatype::Nucleotide: return "ACGT";
        case NexusDatatype::Rna: return "ACGU";
        case NexusDatatype::Protein: return "ACDEFGHIKLMNPQRSTVWY*";
    }
    return "";
}

// Ambiguity codes: each stands for a set of states, so a cell holding one is
// an uncertain cell.
std::string_view ambiguityCodes(NexusDatatype datatype) {
    switch (datatype) {
        case NexusDatatype::Standard: return "";
        case NexusDatatype::Dna:
        case NexusDatatype::Rna:
        case NexusDatatype::Nucleotide: return "RYMKSWHBVDNX";
        case NexusDatatype::Protein: return "BZX";
    }
    return "";
}

// Bytes that mean something of their own in a matrix and so cannot be symbols.
bool reservedInMatrix(char c) {
    const int byte = static_cast<unsigned char>(c);
    return NexusTokenizer::isBlank(byte) || NexusTokenizer::isControl(byte) || c == '(' || c == ')' || c == '{' ||
           c == '}' || c == '[' || c == ']' || c == ';';
}

}  // namespace

std::optional<NexusDatatype> nexusDatatypeNamed(std::string_view word) {
    const std::string lower = foldedCase(word);
    if (lower == "standard") return NexusDatatype::Standard;
    if (lower == "dna") return NexusDatatype::Dna;
    if (lower == "rna") return NexusDatatype::Rna;
    if (lower == "nucleotide") return NexusDatatype::Nucleotide;
    if (lower == "protein") return NexusDatatype::Protein;
    return std::nullopt;
}

namespace {

// The state symbols of a datatype: standard data takes the declared symbols
// instead of 0 1; the molecular types add them to their own.
std::string stateSymbolsOf(NexusDatatype datatype, const NexusSymbolSettings& settings, bool userSymbolsApply) {
    if (datatype == NexusDatatype::Standard && userSymbolsApply && !settings.symbols.empty()) return settings.symbols;
    std::string states(predefinedSymbols(datatype));
    if (userSymbolsApply) {
        // Molecular symbols are the same in either case: "atgc" adds nothing
        // to A C G T.
        for (char c : settings.symbols) states += asciiUpper(c);
    }
    return states;
}

// The table under construction, with what each byte was declared as, so
// that no byte is declared twice over.
class CellTableBuilder {
public:
    enum class Role : std::uint8_t { None, FormatCharacter, State, Ambiguity };

    explicit CellTableBuilder(CellTableOrProblem& result) : result_(result) {
        result.table.code.fill(CellTable::kUndeclared);
        result.table.declared.fill('\0');
        result.table.placeOfState.fill(-1);
    }

    Role& roleOf(char c) { return role_[static_cast<unsigned char>(c)]; }

    // Declares c as code; false, with the problem set, when it cannot be.
    bool claim(char c, std::int16_t code, Role as, const char* what) {
        if (reservedInMatrix(c)) {
            result_.problem = std::string(what) + " '" + describeByte(static_cast<unsigned char>(c)) +
                              "' cannot be used in a matrix";
            return false;
        }
        if (roleOf(c) != Role::None) {
            result_.problem = std::string(what) + " '" + std::string(1, c) + "' is declared twice over";
            return false;
        }
        roleOf(c) = as;
        result_.table.code[static_cast<unsigned char>(c)] = code;
        result_.table.declared[static_cast<unsigned char>(c)] = c;
        return true;
    }

    // Without RESPECTCASE a letter stands for its other case as well, and a
    // cell takes the case in which its symbol was declared.
    void foldCase() {
        CellTable& table = result_.table;
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const char other = otherCase(c);
            if (other == c || roleOf(other) == Role::None || roleOf(c) != Role::None) continue;
            table.code[static_cast<unsigned>(byte)] = table.code[static_cast<unsigned char>(other)];
            table.declared[static_cast<unsigned>(byte)] = table.declared[static_cast<unsigned char>(other)];
        }
    }

    // The bytes a matrix gives meaning to whatever the declarations.
    void addStructure() {
        CellTable& table = result_.table;
        for (char c : std::string_view(" \t\v\f")) table.code[static_cast<unsigned char>(c)] = CellTable::kBlank;
        table.code[static_cast<unsigned char>('\n')] = CellTable::kLineEnd;
        table.code[static_cast<unsigned char>('\r')] = CellTable::kLineEnd;
        table.code[static_cast<unsigned char>('(')] = CellTable::kPolymorphicOpen;
        table.code[static_cast<unsigned char>('{')] = CellTable::kUncertainOpen;
        table.code[static_cast<unsigned char>('[')] = CellTable::kCommentOpen;
        table.code[static_cast<unsigned char>(';')] = CellTable::kMatrixEnd;
    }

private:
    CellTableOrProblem& result_;
    std::array<Role, 256> role_{};
};

// The code of the state symbol at index of the declared states.
std::int16_t stateCodeOf(char symbol, std::int16_t index, InputType kind, bool respectCase,
                         const SymbolValues& symbolValues) {
    if (isNumericInput(kind)) return index > kLargestNumericState ? CellTable::kIllegal : index;
    // Without RESPECTCASE a letter and its capital are one symbol, which the
    // symbol kinds decode as the capital.
    const char decoded = respectCase ? symbol : asciiUpper(symbol);
    const std::int16_t value = symbolValues[decoded];
    return value == SymbolValues::kAbsent ? CellTable::kUndecodable : value < 0 ? CellTable::kMissing : value;
}

}  // namespace

CellTableOrProblem buildCellTable(NexusDatatype datatype, const NexusSymbolSettings& settings, InputType kind,
                                  bool userSymbolsApply) {
    using Role = CellTableBuilder::Role;
    CellTableOrProblem result;
    CellTableBuilder builder(result);
    if (!builder.claim(settings.missing, CellTable::kMissing, Role::FormatCharacter, "MISSING")) return result;
    if (settings.gap && !builder.claim(*settings.gap, CellTable::kGap, Role::FormatCharacter, "GAP")) return result;
    if (settings.matchChar &&
        !builder.claim(*settings.matchChar, CellTable::kMatch, Role::FormatCharacter, "MATCHCHAR")) {
        return result;
    }
    const SymbolValues symbolValues = buildSymbolValues(kStateSymbols);
    std::int16_t index = 0;
    for (char symbol : stateSymbolsOf(datatype, settings, userSymbolsApply)) {
        if (builder.roleOf(symbol) == Role::State) continue;  // listed twice: the first place counts
        const std::int16_t code = stateCodeOf(symbol, index, kind, settings.respectCase, symbolValues);
        if (!builder.claim(symbol, code, Role::State, "symbol")) return result;
        if (code >= 0 && static_cast<std::size_t>(code) < result.table.placeOfState.size() &&
            result.table.placeOfState[static_cast<std::size_t>(code)] < 0 && index <= INT8_MAX) {
            result.table.placeOfState[static_cast<std::size_t>(code)] = static_cast<std::int8_t>(index);
        }
        ++index;
    }
    for (char ambiguity : ambiguityCodes(datatype)) {
        if (builder.roleOf(ambiguity) == Role::None) {
            builder.claim(ambiguity, CellTable::kAmbiguity, Role::Ambiguity, "ambiguity code");
        }
    }
    if (!settings.respectCase) builder.foldCase();
    builder.addStructure();
    return result;
}

}  // namespace kelvoran
