/*
 * Turns kelvoran's arguments into ConvertOptions. The first argument is taken as the input file,
 * and each later argument is matched against the kOptions table, whose entries give a name, a
 * value kind, the help text, a handler that writes one field, a group, and for number options a
 * range. All parsing writes into a local copy, which replaces the caller's options only after
 * checkOptions accepts it, so a rejected command line leaves them as they were. The same table
 * feeds shownName and the grouped printHelp, while printUsage prints a fixed short list. requestOf
 * decides beforehand whether a lone argument asks for help or the version.
 */
#include "cli/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "cli/option_hint.h"
#include "core/limits.h"
#include "core/version.h"

namespace kelvoran {
namespace {

using Value = CommandLineOption::Value;

// Switch-style handlers ignore their value text and always succeed; one instantiation exists per
// input kind.
template <InputType kind>
bool setInput(ConvertOptions& o, std::string_view) {
    o.inputType = kind;
    return true;
}

template <OutputType kind>
bool setOutput(ConvertOptions& o, std::string_view) {
    o.outputType = kind;
    return true;
}

template <OutputFormat format>
bool setWrites(ConvertOptions& o, std::string_view) {
    o.setWrites(format, true);
    return true;
}

// Flag options can only set their field to true; no option here clears one.
template <bool ConvertOptions::*flag>
bool setFlag(ConvertOptions& o, std::string_view) {
    o.*flag = true;
    return true;
}

// Three-item statements are the only method; kept for old scripts.
bool acceptMethod(ConvertOptions&, std::string_view) { return true; }

// A whole decimal number, above 0 unless zero is allowed; false for anything else.
enum class Zero { Refused, Allowed };
// Accepts only the characters '0' to '9', so a sign, a space or a decimal point fails. Before each
// step the overflow test checks read*10+digit against the type's maximum. For an 8-bit type, 25
// then '6' fails because 25 > (255-6)/10 = 24, while 25 then '5' passes and gives 255. Empty text
// reads as 0, so it passes only where zero is allowed. value is written only on success.
template <typename Number>
bool readNumber(std::string_view text, Number& value, Zero zero = Zero::Refused) {
    const bool zeroAllowed = zero == Zero::Allowed;
    Number read = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const Number digit = static_cast<Number>(c - '0');
        if (read > (std::numeric_limits<Number>::max() - digit) / 10) return false;
        read = static_cast<Number>(read * 10 + digit);
    }
    if (read == 0 && !zeroAllowed) return false;
    value = read;
    return true;
}

// The seed's range is the whole of uint64, so any number readNumber accepts is a valid seed.
inline constexpr std::uint64_t kLargestSeed = std::numeric_limits<std::uint64_t>::max();

// A number option: digits only, least to most.
template <auto field, std::uint64_t least, std::uint64_t most>
bool setNumber(ConvertOptions& o, std::string_view text) {
    std::uint64_t read = 0;
    if (!readNumber(text, read, Zero::Allowed) || read < least || read > most) return false;
    o.*field = static_cast<std::remove_reference_t<decltype(o.*field)>>(read);
    return true;
}

// A bare "-tree" arrives with empty text and selects the automatic search. Any value other than
// "exact" or "heuristic" is refused.
bool setTree(ConvertOptions& o, std::string_view how) {
    if (how.empty()) o.tree = TreeSearch::Automatic;
    else if (how == "exact") o.tree = TreeSearch::Exact;
    else if (how == "heuristic") o.tree = TreeSearch::Heuristic;
    else return false;
    return true;
}

using Group = CommandLineOption::Group;

// match scans this table in order and takes the first entry whose name is a prefix of the argument
// and whose value kind fits the rest. The trailing pair of a number option is the range that the
// error message quotes.
const std::vector<CommandLineOption> kOptions = {
    {"-ib", Value::None, "", true, "binary characters, 0 and 1, each cell read as a number (the default)",
     setInput<InputType::Binary>, Group::Input},
    {"-iint", Value::None, "", false, "integer-coded characters, each cell a number 0 to 25",
     setInput<InputType::Integer>, Group::Input},
    {"-iom", Value::None, "", true, "ordered multistate characters, recoded into binary characters",
     setInput<InputType::OrderedMultistate>, Group::Input},
    {"-ium", Value::None, "", true, "unordered multistate characters, each cell a symbol 0-9, A-Z",
     setInput<InputType::UnorderedMultistate>, Group::Input},
    {"-idna", Value::None, "", true, "DNA or RNA sequences", setInput<InputType::DnaRna>, Group::Input},
    {"-ip", Value::None, "", true, "protein sequences", setInput<InputType::Protein>, Group::Input},
    {"-imixed", Value::None, "", false,
     "each character ordered (recoded as -iom does) or unordered (as -ium), in one run", setInput<InputType::Mixed>,
     Group::Input},
    {kOrderedCharactersOption, Value::Required, "LIST", false, "the ordered characters of -imixed (implies it), e.g. 3-7,12",
     [](ConvertOptions& o, std::string_view list) {
         // List options store their text unparsed, and these handlers never refuse it.
         o.orderedCharacters = std::string(list);
         return true;
     },
     Group::Input},
    {kKeptCharactersOption, Value::Required, "LIST", false, "convert only these characters, e.g. 1-10 or a CHARSET's name",
     [](ConvertOptions& o, std::string_view list) {
         o.keptCharacters = std::string(list);
         return true;
     },
     Group::Selection},
    {kExcludedCharactersOption, Value::Required, "LIST", false, "leave these characters out",
     [](ConvertOptions& o, std::string_view list) {
         o.excludedCharacters = std::string(list);
         return true;
     },
     Group::Selection},
    {"-outgroup", Value::Required, "NAME", false, "only statements whose third taxon has this taxon's state",
     [](ConvertOptions& o, std::string_view name) {
         o.outgroupName = std::string(name);
         return true;
     },
     Group::Selection},
    {"-mus", Value::None, "", true, "keep each statement once among those of one character",
     setFlag<&ConvertOptions::uniquePerStatement>, Group::Selection},
    {"-m3", Value::None, "", true, "three-item statements (the only method; accepted, changes nothing)", acceptMethod,
     Group::Output},
    {"-m4", Value::None, "", false, "accepted for old scripts, changes nothing", acceptMethod, Group::Output},
    {"-mn", Value::None, "", false, "accepted for old scripts, changes nothing", acceptMethod, Group::Output},
    {"-ob", Value::None, "", true, "statements as 1 (the pair) and 0 (the third taxon) (the default)",
     setOutput<OutputType::Binary>, Group::Output},
    {"-om", Value::None, "", true, "statements with each taxon's own state symbol", setOutput<OutputType::Multistate>,
     Group::Output},
    {"-odna", Value::None, "", true, "as -om; the NEXUS file declares the DNA/RNA symbols",
     setOutput<OutputType::DnaRna>, Group::Output},
    {"-op", Value::None, "", true, "as -om; the NEXUS file declares the protein symbols",
     setOutput<OutputType::Protein>, Group::Output},
    {"-fw", Value::None, "", true, "fractional weights, one per character, where a file takes weights",
     setFlag<&ConvertOptions::fractionalWeights>, Group::Output},
    {"-og", Value::None, "", true, "add a row \"Out\" with each column's third-taxon symbol",
     setFlag<&ConvertOptions::outRow>, Group::Output},
    {"-pool", Value::None, "", false, "merge identical statement columns, summing their weights",
     setFlag<&ConvertOptions::pool>, Group::Output},
    {"-strict", Value::None, "", false,
     "PHYLIP and NEXUS files for strict readers; <input>.names maps the 10-character PHYLIP names back",
     setFlag<&ConvertOptions::strict>, Group::Output},
    {"-tree", Value::Optional, "exact|heuristic", false,
     "find the trees that hold the most statement weight (exact up to 20 taxa, else heuristic)", setTree},
    {"-replicates", Value::Required, "N", false, "heuristic tree search: number of replicates (default 20)",
     setNumber<&ConvertOptions::replicates, 1, ConvertOptions::kLargestReplicates>, Group::SearchAndSupport,
     {1, ConvertOptions::kLargestReplicates}},
    {"-maxtrees", Value::Required, "N", false,
     "tree search: best trees kept, written and in the consensus (default 100)",
     setNumber<&ConvertOptions::maxTrees, 1, ConvertOptions::kLargestMaxTrees>, Group::SearchAndSupport,
     {1, ConvertOptions::kLargestMaxTrees}},
    {"-seed", Value::Required, "N", false, "heuristic tree search: seed of its random numbers (default 1)",
     setNumber<&ConvertOptions::seed, 0, kLargestSeed>, Group::SearchAndSupport, {0, kLargestSeed}},
    {"-ratchet", Value::Required, "N", false,
     "heuristic tree search: ratchet iterations per replicate, 0 for none (default 2 above 40 taxa, else 0)",
     setNumber<&ConvertOptions::ratchet, 0, ConvertOptions::kLargestRatchet>, Group::SearchAndSupport,
     {0, ConvertOptions::kLargestRatchet}},
    {"-bootstrap", Value::Required, "N", false,
     "support of the groups from N bootstrap resamplings of the characters (with -tree)",
     setNumber<&ConvertOptions::bootstrap, 1, kMaxResampledReplicates>, Group::SearchAndSupport,
     {1, kMaxResampledReplicates}},
    {"-jackknife", Value::Required, "N", false,
     "support of the groups from N jackknife resamplings (each character left out with probability e^-1)",
     setNumber<&ConvertOptions::jackknife, 1, kMaxResampledReplicates>, Group::SearchAndSupport,
     {1, kMaxResampledReplicates}},
    {"-resample-searches", Value::Required, "R", false,
     "random-addition searches per resampled matrix above 16 taxa (default 2)",
     setNumber<&ConvertOptions::resampleSearches, 1, kMaxResampleSearches>, Group::SearchAndSupport,
     {1, kMaxResampleSearches}},
    {"-threads", Value::Required, "N", false, "threads of the search and resampling (default: the cores usable)",
     setNumber<&ConvertOptions::threads, 1, kMaxThreads>, Group::SearchAndSupport,
     {1, kMaxThreads}},
    {"-svg", Value::None, "", false, "draw the strict consensus as <input>.svg (with -tree)",
     setFlag<&ConvertOptions::svg>, Group::Files},
    {"-phy", Value::None, "", true, "write <input>.phy, PHYLIP (the default when no other file is asked for)",
     setWrites<OutputFormat::Phylip>, Group::Files},
    {"-nex", Value::None, "", true, "write <input>.nex, NEXUS, with a weights block when there are weights",
     setWrites<OutputFormat::Nexus>, Group::Files},
    {"-csv", Value::None, "", true, "write <input>.result.csv, the matrix with each column's character",
     setWrites<OutputFormat::Csv>, Group::Files},
    {"-tnt", Value::None, "", false, "write <input>.tnt for TNT (binary and multistate output only)",
     setWrites<OutputFormat::Tnt>, Group::Files},
    {"-bin", Value::None, "", false, "only the recoded binary matrix of ordered input; no other output",
     setFlag<&ConvertOptions::recodedMatrixOnly>, Group::Files},
    {"-outdir", Value::Required, "DIR", false, "write the files into DIR (made if missing), not next to the input",
     [](ConvertOptions& o, std::string_view folder) {
         o.outputDir = std::string(folder);
         return true;
     },
     Group::Files},
};

// Options that change only the tree search: without -tree they do nothing,
// which is said rather than passed over in silence.
constexpr std::array<std::string_view, 6> kSearchOnlyOptions = {"-replicates", "-maxtrees", "-seed", "-ratchet",
                                                              "-resample-searches", "-threads"};

// given holds option names as matched, not the raw arguments. Each search-only option therefore
// warns at most once, however often it is given, in the order of kSearchOnlyOptions.
void warnSearchOptionsWithoutTree(const std::vector<std::string_view>& given, Report& report) {
    for (std::string_view name : kSearchOnlyOptions) {
        if (std::find(given.begin(), given.end(), name) != given.end()) {
            report.err() << "Warning: " << name << " has no effect without -tree" << std::endl;
        }
    }
}

// The option an argument names and its value; none when it names none.
std::optional<std::pair<const CommandLineOption*, std::string_view>> match(std::string_view argument) {
    // A bare name matches options taking no value or an optional one. "name=value" with a
    // non-empty value matches options that take one. "-seed=7" gives -seed with "7", while
    // "-seed", "-seed=" and "-ogx" match nothing and give nullopt.
    for (const CommandLineOption& option : kOptions) {
        if (!argument.starts_with(option.name)) continue;
        const std::string_view rest = argument.substr(option.name.size());
        if (rest.empty() && option.value != Value::Required) return std::pair{&option, rest};
        // A value follows "="; an empty one is no option.
        if (rest.size() > 1 && rest.front() == '=' && option.value != Value::None) {
            return std::pair{&option, rest.substr(1)};
        }
    }
    return std::nullopt;
}

bool exists(const char* path) {
    // Any path that stat succeeds on counts, directories included.
    struct stat info {};
    return ::stat(path, &info) == 0;
}

// "kelvoran -nex m.txt": the first argument looks like an option and names
// no file, while a later one names a file. (A file really named like an
// option is still read.)
bool optionsBeforeTheFile(int argumentCount, const char* const* arguments) {
    // The caller has already ruled out an empty argument list, so arguments[1] exists. "kelvoran
    // -nex m.txt" with m.txt present returns true; "kelvoran -nex" alone returns false, and "-nex"
    // then becomes the input path.
    if (arguments[1][0] != '-' || exists(arguments[1])) return false;
    for (int i = 2; i < argumentCount; ++i) {
        if (exists(arguments[i])) return true;
    }
    return false;
}

}  // namespace

const std::vector<CommandLineOption>& commandLineOptions() { return kOptions; }

// The name as help shows it: "-og", "-seed=N" or "-tree[=exact|heuristic]".
std::string shownName(const CommandLineOption& option) {
    std::string shown(option.name);
    switch (option.value) {
        case Value::None: break;
        case Value::Required:
            shown += '=';
            shown += option.valueName;
            break;
        case Value::Optional:
            shown += "[=";
            shown += option.valueName;
            shown += ']';
            break;
    }
    return shown;
}

// Stops at the first argument that no option matches or whose handler refuses it. A refused number
// option with a range names that range, so "-threads=0" says "-threads takes 1 to" the largest
// thread count. Anything else gets a hint from optionHint.
Status parseCommandLine(int argumentCount, const char* const* arguments, ConvertOptions& options, Report& report) {
    if (argumentCount < 2) {
        printUsage(report.out());
        return Status{exit_code::kUsage, ""};
    }
    if (optionsBeforeTheFile(argumentCount, arguments)) {
        return Status{exit_code::kUnsupportedOption, "Error: the input file comes first: kelvoran FILE OPTIONS"};
    }
    ConvertOptions o;
    // The first argument is always the input path, whatever it looks like, once
    // optionsBeforeTheFile has passed.
    o.inputPath = arguments[1];
    std::vector<std::string_view> given;
    for (int i = 2; i < argumentCount; ++i) {
        const std::string_view argument = arguments[i];
        const auto matched = match(argument);
        if (!matched || !matched->first->apply(o, matched->second)) {
            std::string message = "Unsupported option: ";
            message.append(argument).append(1, '\n');
            if (matched && matched->first->range.any()) {
                const NumberRange& range = matched->first->range;
                message.append(matched->first->name).append(" takes ");
                message.append(std::to_string(range.least)).append(" to ").append(std::to_string(range.most));
            } else {
                message.append(optionHint(argument, kOptions));
            }
            return Status{exit_code::kUnsupportedOption, message};
        }
        given.push_back(matched->first->name);
    }
    // The warning goes out before checkOptions runs, so it shows even when checkOptions then
    // rejects the options.
    if (o.tree == TreeSearch::Off) warnSearchOptionsWithoutTree(given, report);
    Status status = checkOptions(o, report);
    // The caller's options change only here, after checkOptions has returned ok.
    if (status.ok()) options = std::move(o);
    return status;
}

Request requestOf(int argumentCount, const char* const* arguments) {
    // Help and version count only as the sole argument, so "kelvoran --help m.txt" is read as a
    // conversion of the file "--help".
    if (argumentCount != 2) return Request::Convert;
    const std::string_view only = arguments[1];
    if (only == "--help" || only == "-h" || only == "-help") return Request::Help;
    if (only == "--version") return Request::Version;
    return Request::Convert;
}

void printUsage(std::ostream& out) {
    // A fixed short list, separate from kOptions, so options added to the table do not show up
    // here.
    static constexpr std::array<std::string_view, 22> kUsageLines = {
        "Version: " KELVORAN_VERSION_TEXT,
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

void printHelp(std::ostream& out) {
    printUsage(out);
    static constexpr std::array<std::pair<Group, std::string_view>, 5> kGroups = {{
        {Group::Input, "Input (what the matrix holds):"},
        {Group::Selection, "Selection (which characters and statements):"},
        {Group::Output, "Output (how statements are written):"},
        {Group::SearchAndSupport, "Search and support:"},
        {Group::Files, "Files (which are written, and where):"},
    }};
    // The requests that take the place of the input file.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRequests = {{
        {"--help, -h", "this text (as the only argument)"},
        {"--version", "the program's name and version (as the only argument)"},
    }};
    // The column width is the longest shown option name or request, so the help texts line up.
    std::size_t width = 0;
    for (const CommandLineOption& option : kOptions) width = std::max(width, shownName(option).size());
    for (const auto& [request, help] : kRequests) width = std::max(width, request.size());
    // shown is taken by value and padded with spaces; since width is the maximum, resize never
    // cuts a name short.
    const auto line = [&](std::string shown, std::string_view help) {
        shown.resize(width, ' ');
        out << "  " << shown << "  " << help << '\n';
    };
    out << "\nEvery option:\n";
    // Groups print in kGroups order, and options print in table order within each group. An option
    // whose group is not one of these five is not listed.
    for (const auto& [group, heading] : kGroups) {
        out << '\n' << heading << '\n';
        for (const CommandLineOption& option : kOptions) {
            if (option.group == group) line(shownName(option), option.help);
        }
    }
    out << "\nInstead of the input file:\n";
    for (const auto& [request, help] : kRequests) line(std::string(request), help);
    out.flush();
}

}  // namespace kelvoran
