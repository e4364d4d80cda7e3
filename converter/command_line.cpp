/*
 * Builds a converter from the command line. Argument 1 is the input path, and the four output
 * paths are derived from it by suffix. The remaining arguments are whole options, applied left to
 * right, so the last of a group wins. After that the constructor checks the input and output
 * combination, drops fractional weights for ordered multistate input, enables PHYLIP output when
 * no other output was chosen, and makes binary output exclusive. With fewer than two arguments it
 * prints the usage and throws ExitRequest with kUsage.
 */
#include <array>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "statements/statement_plan.h"
#include "statements/unique_reduction.h"

namespace kelvoran {
namespace {

// Binary and ordered multistate input convert only to binary output, integer and unordered
// multistate input to any output, and DNA/RNA and protein input to any output except multistate. A
// value outside the enumeration is refused.
bool combinationAllowed(InputType input, OutputType output) {
    switch (input) {
        case InputType::Binary:
        case InputType::OrderedMultistate:
            return output == OutputType::Binary;
        case InputType::Integer:
        case InputType::UnorderedMultistate:
            return true;
        case InputType::DnaRna:
        case InputType::Protein:
            return output != OutputType::Multistate;
    }
    return false;
}

// Applies one option; false when the argument is no option at all. The
// comparisons run in the order of the usage table.
bool applyOption(Converter& c, std::string_view option) {
    // Only exact, case-sensitive matches apply; "-NEX" or "-nex=1" are refused. Example: "-ib
    // -idna" leaves the input type as DnaRna.
    if (option == "-ib") c.inputType = InputType::Binary;
    else if (option == "-iint") c.inputType = InputType::Integer;
    else if (option == "-iom") c.inputType = InputType::OrderedMultistate;
    else if (option == "-ium") c.inputType = InputType::UnorderedMultistate;
    else if (option == "-idna") c.inputType = InputType::DnaRna;
    else if (option == "-ip") c.inputType = InputType::Protein;
    else if (option == "-m3" || option == "-m4" || option == "-mn") {
        // Three-item statements are the only method; kept for old scripts.
    }
    else if (option == "-mus") c.uniquePerStatement = true;
    else if (option == "-fw") c.fractionalWeights = true;
    else if (option == "-ob") c.outputType = OutputType::Binary;
    else if (option == "-om") c.outputType = OutputType::Multistate;
    else if (option == "-odna") c.outputType = OutputType::DnaRna;
    else if (option == "-op") c.outputType = OutputType::Protein;
    else if (option == "-og") c.printOutgroup = true;
    else if (option == "-phy") c.phylipOutput = true;
    else if (option == "-nex") c.nexusOutput = true;
    else if (option == "-csv") c.csvOutput = true;
    else if (option == "-bin") c.binOutput = true;
    else return false;
    return true;
}

}  // namespace

Converter::Converter(int argumentCount, const char* const* arguments, Console console_)
    : console(console_) {
    if (argumentCount < 2) {
        printUsage();
        throw ExitRequest{exit_code::kUsage};
    }
    inputPath = arguments[1];
    // Example: "data.txt" gives "data.txt.result.csv", "data.txt.phy", "data.txt.nex" and
    // "data.txt.bin".
    csvPath = inputPath + ".result.csv";
    phylipPath = inputPath + ".phy";
    nexusPath = inputPath + ".nex";
    binPath = inputPath + ".bin";

    for (int i = 2; i < argumentCount; ++i) {
        std::string_view argument = arguments[i];
        // The first argument no option matches is reported with kUnsupportedOption.
        if (!applyOption(*this, argument)) {
            failWith(err(), "Unsupported option: " + std::string(argument),
                     exit_code::kUnsupportedOption);
        }
    }
    // Checked only after every option is applied, so the order of type options does not matter.
    if (!combinationAllowed(inputType, outputType)) {
        failWith(err(), "Unsupported input and output format combination",
                 exit_code::kUnsupportedOption);
    }
    if (inputType == InputType::OrderedMultistate && fractionalWeights) {
        // This message carries its own line end and is not flushed here.
        out() << "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
        fractionalWeights = false;
    }
    // Binary output is tested here too, so PHYLIP is never set by default next to it.
    if (!nexusOutput && !csvOutput && !binOutput) phylipOutput = true;
    if (binOutput) {
        // The notice appears only when another format was asked for explicitly, because the PHYLIP
        // default above does not fire while binary output is on.
        if (phylipOutput || nexusOutput || csvOutput) {
            out() << "Multistate conversion output requested. All other output formats are disabled."
                  << std::endl;
        }
        phylipOutput = nexusOutput = csvOutput = false;
    }
    // Both tables get fixed sizes here, before any input is read.
    taxonNames.assign(kTaxonNameCapacity, std::string());
    sourceRows.resize(kSourceRowCapacity);
}

Converter::~Converter() = default;

void Converter::printUsage() const {
    // The usage text is exactly 22 lines, each flushed by endl.
    static constexpr std::array<std::string_view, 22> kUsageLines = {
        "Version: 1.2",
        "Usage: kelvoran input_file [options (see below)]",
        "-ib   - input: binary (default)",
        "-iom  - input: ordered multistate",
        "-ium  - input: unordered multistate",
        "-idna - input: DNA/RNA",
        "-ip   - input: protein",
        "",
        "-m3   - method: 3-TS (default)",
        "",
        "-ob   - output: binary (default)",
        "-om   - output: multistate",
        "-odna - output: DNA/RNA",
        "-op   - output: protein",
        "",
        "-mus  - unique statements per input statement only (default: off)",
        "-fw   - print W fractional weights (default: off)",
        "-og   - print outgroup (default: off)",
        "",
        "-phy  - enable PHYLIP output (default: on if no other output selected)",
        "-nex  - enable NEXUS  output (default: off)",
        "-csv  - enable CSV    output (default: off)",
    };
    for (std::string_view line : kUsageLines) out() << line << std::endl;
}

}  // namespace kelvoran
