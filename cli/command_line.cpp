#include "cli/command_line.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran {
namespace {

constexpr std::string_view kOutgroupOption = "-outgroup=";
constexpr std::string_view kOutputDirOption = "-outdir=";
constexpr std::string_view kOrderedOption = "-ordered=";
constexpr std::string_view kCharsOption = "-chars=";
constexpr std::string_view kExcludeOption = "-exclude=";

// "-name=VALUE" with a value: the value.
std::optional<std::string> valueOf(std::string_view option, std::string_view name) {
    if (!option.starts_with(name) || option.size() == name.size()) return std::nullopt;
    return std::string(option.substr(name.size()));
}

std::optional<OutputFormat> formatOfOption(std::string_view option) {
    if (option == "-phy") return OutputFormat::Phylip;
    if (option == "-nex") return OutputFormat::Nexus;
    if (option == "-csv") return OutputFormat::Csv;
    if (option == "-tnt") return OutputFormat::Tnt;
    return std::nullopt;
}

// A whole decimal number after the option's name, above 0 unless zero is allowed.
template <typename Number>
bool readNumber(std::string_view option, std::string_view name, Number& value, bool zeroAllowed = false) {
    if (!option.starts_with(name) || option.size() == name.size()) return false;
    Number read = 0;
    for (char c : option.substr(name.size())) {
        if (c < '0' || c > '9') return false;
        const Number digit = static_cast<Number>(c - '0');
        if (read > (std::numeric_limits<Number>::max() - digit) / 10) return false;
        read = static_cast<Number>(read * 10 + digit);
    }
    if (read == 0 && !zeroAllowed) return false;
    value = read;
    return true;
}

// Applies one option; false when the argument is no option at all.
bool applyOption(ConvertOptions& o, std::string_view option) {
    if (option == "-ib") o.inputType = InputType::Binary;
    else if (option == "-iint") o.inputType = InputType::Integer;
    else if (option == "-iom") o.inputType = InputType::OrderedMultistate;
    else if (option == "-ium") o.inputType = InputType::UnorderedMultistate;
    else if (option == "-idna") o.inputType = InputType::DnaRna;
    else if (option == "-ip") o.inputType = InputType::Protein;
    else if (option == "-imixed") o.inputType = InputType::Mixed;
    else if (std::optional<std::string> list = valueOf(option, kOrderedOption)) o.orderedCharacters = std::move(list);
    else if (std::optional<std::string> list = valueOf(option, kCharsOption)) o.keptCharacters = std::move(list);
    else if (std::optional<std::string> list = valueOf(option, kExcludeOption)) o.excludedCharacters = std::move(list);
    else if (option == "-m3" || option == "-m4" || option == "-mn") {
        // Three-item statements are the only method; kept for old scripts.
    }
    else if (option == "-mus") o.uniquePerStatement = true;
    else if (option == "-fw") o.fractionalWeights = true;
    else if (option == "-ob") o.outputType = OutputType::Binary;
    else if (option == "-om") o.outputType = OutputType::Multistate;
    else if (option == "-odna") o.outputType = OutputType::DnaRna;
    else if (option == "-op") o.outputType = OutputType::Protein;
    else if (option == "-og") o.outRow = true;
    else if (const std::optional<OutputFormat> format = formatOfOption(option)) o.setWrites(*format, true);
    else if (option == "-bin") o.binOutput = true;
    else if (option == "-pool") o.pool = true;
    else if (option.starts_with(kOutgroupOption) && option.size() > kOutgroupOption.size()) {
        o.outgroupName = std::string(option.substr(kOutgroupOption.size()));
    }
    else if (option == "-tree") o.tree = TreeSearch::Automatic;
    else if (option == "-tree=exact") o.tree = TreeSearch::Exact;
    else if (option == "-tree=heuristic") o.tree = TreeSearch::Heuristic;
    else if (readNumber(option, "-replicates=", o.replicates)) {}
    else if (readNumber(option, "-maxtrees=", o.maxTrees)) {}
    else if (readNumber(option, "-seed=", o.seed, true)) {}
    else if (option.starts_with(kOutputDirOption) && option.size() > kOutputDirOption.size()) {
        o.outputDir = std::string(option.substr(kOutputDirOption.size()));
    }
    else return false;
    return true;
}

}  // namespace

Status parseCommandLine(int argumentCount, const char* const* arguments, ConvertOptions& options, Report& report) {
    if (argumentCount < 2) {
        printUsage(report.out());
        return Status{exit_code::kUsage, ""};
    }
    ConvertOptions o;
    o.inputPath = arguments[1];
    for (int i = 2; i < argumentCount; ++i) {
        std::string_view argument = arguments[i];
        if (!applyOption(o, argument)) {
            return Status{exit_code::kUnsupportedOption, "Unsupported option: " + std::string(argument)};
        }
    }
    Status status = checkOptions(o, report);
    if (status.ok()) options = std::move(o);
    return status;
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
