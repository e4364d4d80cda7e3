#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/console.h"
#include "converter/exit_request.h"
#include "converter/kinds.h"

namespace kelvoran {

inline constexpr int kMaxTaxa = 5000;
// One entry more than the taxon limit: it holds the "Out" row when the file has
// exactly kMaxTaxa taxa, and the name of a taxon line beyond the limit while
// that line is still being checked.
inline constexpr int kTaxonNameCapacity = kMaxTaxa + 1;
inline constexpr int kSourceRowCapacity = 10000;

inline constexpr std::string_view kStateSymbols = "0123456789:<=>@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kBinarySymbolList = " 0 1";
inline constexpr std::string_view kMultistateSymbolList =
    " 0 1 2 3 4 5 6 7 8 9 : < = > @ A B C D E F G H I J K";
inline constexpr std::string_view kDnaSymbolList = " A C G T U R Y S W K M B D H V";
inline constexpr std::string_view kProteinSymbolList = " A C D E F G H I K L M N P Q R S T V W Y";

// Buffers the writers build each output line in, reserved once per run before
// anything is written, so a matrix too wide for memory fails before any file
// is touched.
struct RowBuffers {
    std::vector<char> line;
    std::vector<char> symbols;
};

class StatementPlan;
struct UniqueReduction;

// The one object of a conversion: settings, file names, the source matrix and
// the per-character records that the stages share.
class Converter {
public:
    // Reads the command line; prints usage or a rejection and throws
    // ExitRequest when it is not acceptable.
    Converter(int argumentCount, const char* const* arguments, Console console = Console{});
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Carries one conversion from reading the input to the written files.
    void run();

    void printUsage() const;

    std::ostream& out() const { return *console.out; }
    std::ostream& err() const { return *console.err; }

    Console console;

    std::string inputPath;
    std::string csvPath;
    std::string phylipPath;
    std::string nexusPath;
    std::string binPath;

    InputType inputType = InputType::Binary;
    OutputType outputType = OutputType::Binary;
    bool fractionalWeights = false;
    bool printOutgroup = false;
    bool nexusOutput = false;
    bool phylipOutput = false;
    bool csvOutput = false;
    bool binOutput = false;
    bool uniquePerStatement = false;

    std::int32_t characterCount = 0;
    std::int32_t taxonCount = 0;
    std::int32_t outputTaxonCount = 0;

    // Per source character (or, in the second run of ordered input, per
    // ordered character): the last statement column built from it, -1 if none.
    // Empty until the first taxon line is read.
    std::vector<std::int64_t> statementEnd;

    // Ordered input: the ordered character each binary column was recoded
    // from. The first run owns it; the second run borrows it.
    std::vector<std::int32_t> ownedSourceColumn;
    const std::vector<std::int32_t>* sourceColumn = nullptr;
    // Second run of ordered input: the first run's character count, so that
    // statementEnd has an entry for every ordered character.
    std::int32_t orderedCharacterCount = 0;

    std::vector<std::string> taxonNames;
    std::vector<std::vector<std::int8_t>> sourceRows;

    std::int64_t outputCharacterCount = 0;
    std::int64_t uniqueStatementCount = 0;

    std::vector<std::string_view> lineTokens;

    std::vector<float> characterWeights;
    std::int32_t outgroupIndex = -1;
    std::vector<std::int64_t> outgroupStatementCount;

    mutable RowBuffers rowBuffers;

    std::unique_ptr<StatementPlan> plan;
    std::unique_ptr<UniqueReduction> reduction;

private:
    void runStages();
    void runOrderedMultistate();
    void runStatements();
    void writeOutputFiles();
    void reserveRowBuffers(bool commaSeparated, bool fullRowScratch);
};

}  // namespace kelvoran
