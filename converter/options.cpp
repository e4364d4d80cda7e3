#include "converter/options.h"

#include <ostream>

#include "converter/exit_request.h"
#include "output/output_formats.h"

namespace kelvoran {
namespace {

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

// TNT files hold binary or multistate statements only.
bool tntAllowed(OutputType output) { return output == OutputType::Binary || output == OutputType::Multistate; }

constexpr std::string_view kOutgroupOption = "-outgroup=";

// Applies one option; false when the argument is no option at all.
bool applyOption(Options& o, std::string_view option) {
    if (option == "-ib") o.inputType = InputType::Binary;
    else if (option == "-iint") o.inputType = InputType::Integer;
    else if (option == "-iom") o.inputType = InputType::OrderedMultistate;
    else if (option == "-ium") o.inputType = InputType::UnorderedMultistate;
    else if (option == "-idna") o.inputType = InputType::DnaRna;
    else if (option == "-ip") o.inputType = InputType::Protein;
    else if (option == "-m3" || option == "-m4" || option == "-mn") {
        // Three-item statements are the only method; kept for old scripts.
    }
    else if (option == "-mus") o.uniquePerStatement = true;
    else if (option == "-fw") o.fractionalWeights = true;
    else if (option == "-ob") o.outputType = OutputType::Binary;
    else if (option == "-om") o.outputType = OutputType::Multistate;
    else if (option == "-odna") o.outputType = OutputType::DnaRna;
    else if (option == "-op") o.outputType = OutputType::Protein;
    else if (option == "-og") o.printOutgroup = true;
    else if (const std::optional<OutputFormat> format = formatOfOption(option)) o.setWrites(*format, true);
    else if (option == "-bin") o.binOutput = true;
    else if (option == "-pool") o.pool = true;
    else if (option.starts_with(kOutgroupOption) && option.size() > kOutgroupOption.size()) {
        o.outgroupName = std::string(option.substr(kOutgroupOption.size()));
    }
    else return false;
    return true;
}

}  // namespace

Options parseCommandLine(int argumentCount, const char* const* arguments, const Console& console) {
    if (argumentCount < 2) {
        printUsage(*console.out);
        throw ExitRequest{exit_code::kUsage};
    }
    Options o;
    o.inputPath = arguments[1];
    for (int i = 2; i < argumentCount; ++i) {
        std::string_view argument = arguments[i];
        if (!applyOption(o, argument)) {
            failWith(*console.err, "Unsupported option: " + std::string(argument), exit_code::kUnsupportedOption);
        }
    }
    if (!combinationAllowed(o.inputType, o.outputType) ||
        (o.writes(OutputFormat::Tnt) && !tntAllowed(o.outputType))) {
        failWith(*console.err, "Unsupported input and output format combination", exit_code::kUnsupportedOption);
    }
    std::ostream& out = *console.out;
    if (o.inputType == InputType::OrderedMultistate && o.fractionalWeights) {
        // This message carries its own line end and is not flushed here.
        out << "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
        o.fractionalWeights = false;
    }
    // PHYLIP is the default when no other file is asked for.
    bool otherOutput = o.binOutput;
    for (std::size_t f = 0; f < kOutputFormatCount; ++f) {
        if (f != static_cast<std::size_t>(OutputFormat::Phylip) && o.outputs[f]) otherOutput = true;
    }
    if (!otherOutput) o.setWrites(OutputFormat::Phylip, true);
    if (o.binOutput) {
        if (o.writesAny()) {
            out << "Multistate conversion output requested. All other output formats are disabled." << std::endl;
        }
        o.outputs.fill(false);
    }
    return o;
}

void printUsage(std::ostream& out) {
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
    for (std::string_view line : kUsageLines) out << line << std::endl;
}

}  // namespace kelvoran
