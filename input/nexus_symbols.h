#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kinds.h"

namespace kelvoran {

enum class NexusDatatype { Standard, Dna, Rna, Nucleotide, Protein };

// The datatype a FORMAT DATATYPE word names, if it is one this reader takes.
std::optional<NexusDatatype> nexusDatatypeNamed(std::string_view word);

// The symbol settings of a FORMAT command.
struct NexusSymbolSettings {
    std::string symbols;  // SYMBOLS as declared, blanks removed and ranges expanded
    bool respectCase = false;
    char missing = '?';
    std::optional<char> gap;
    std::optional<char> matchChar;
};

// Per state value, its place among the declared symbols (−1: none).
using StatePlaceTable = std::array<std::int8_t, 64>;

// What each byte means as (part of) a matrix cell of one character: a state
// value (>= 0) or one of the negative codes.
struct CellTable {
    static constexpr std::int16_t kBlank = -1;
    static constexpr std::int16_t kLineEnd = -2;
    static constexpr std::int16_t kMissing = -3;
    static constexpr std::int16_t kGap = -4;
    static constexpr std::int16_t kMatch = -5;
    static constexpr std::int16_t kPolymorphicOpen = -6;
    static constexpr std::int16_t kUncertainOpen = -7;
    static constexpr std::int16_t kCommentOpen = -8;
    static constexpr std::int16_t kMatrixEnd = -9;
    static constexpr std::int16_t kAmbiguity = -10;    // an ambiguity code such as R or N: an uncertain cell
    static constexpr std::int16_t kUndecodable = -11;  // a declared state the symbol kinds cannot decode
    static constexpr std::int16_t kIllegal = -12;      // a declared state beyond the numeric kinds' range
    static constexpr std::int16_t kUndeclared = -13;
    std::array<std::int16_t, 256> code;
    // The symbol as declared (its case), for state and ambiguity bytes.
    std::array<char, 256> declared;
    // Per state value, its place among the declared symbols (−1: none). An
    // ordered character steps from one symbol to the next in that order,
    // which the values of the symbol kinds do not keep: they leave room
    // between 9 and A for the symbols only the text format has.
    StatePlaceTable placeOfState;

    std::int16_t operator[](char c) const { return code[static_cast<unsigned char>(c)]; }
};

// The cell table of one datatype; the reason when the settings do not fit
// together (a symbol used twice over, a reserved byte as a symbol).
struct CellTableOrProblem {
    CellTable table;
    std::string problem;
};
CellTableOrProblem buildCellTable(NexusDatatype datatype, const NexusSymbolSettings& settings, InputType kind,
                                  bool userSymbolsApply);

// What outlives the reading of the cell tables: per character, the place of
// each state value among its declared symbols (−1: none).
struct StatePlaces {
    std::vector<StatePlaceTable> tables;
    std::vector<std::uint32_t> tableOfCharacter;  // empty: the first table for every character

    const StatePlaceTable& forCharacter(std::size_t character) const {
        return tables[tableOfCharacter.empty() ? 0 : tableOfCharacter[character]];
    }
};

// Cell tables of a matrix and which one each character uses (MIXED data).
class CellDecoder {
public:
    explicit CellDecoder(CellTable single) : tables_{single} {}
    CellDecoder(std::vector<CellTable> tables, std::vector<std::uint32_t> tableOfCharacter)
        : tables_(std::move(tables)), tableOfCharacter_(std::move(tableOfCharacter)) {}

    const CellTable& forCharacter(std::int32_t character) const {
        return tableOfCharacter_.empty() ? tables_[0]
                                         : tables_[tableOfCharacter_[static_cast<std::size_t>(character)]];
    }

    // The one table of every character, or null for MIXED data.
    const CellTable* uniformTable() const { return tableOfCharacter_.empty() ? &tables_[0] : nullptr; }

    StatePlaces statePlaces() const {
        StatePlaces places{{}, tableOfCharacter_};
        for (const CellTable& table : tables_) places.tables.push_back(table.placeOfState);
        return places;
    }

private:
    std::vector<CellTable> tables_;
    std::vector<std::uint32_t> tableOfCharacter_;
};

}  // namespace kelvoran
