#pragma once

#include <cstdint>

#include <ostream>
#include <string_view>
#include <vector>

#include "core/kelvoran.h"

namespace kelvoran {

// Reads the command line (argument 0 is the program's name) into options and
// checks them as the library does, reporting the notices of the adjusting
// rules. Without an input file the usage text goes to the report's standard
// output and the status is kUsage with no message; an unknown option gives
// kUnsupportedOption and its message.
Status parseCommandLine(int argumentCount, const char* const* arguments, ConvertOptions& options, Report& report);

// What the program is asked to do: "--help" or "--version" as the only
// argument ask for the help text or the version instead of a conversion.
enum class Request { Convert, Help, Version };
Request requestOf(int argumentCount, const char* const* arguments);

// The usage text: 22 lines, kept as scripts and users know them.
void printUsage(std::ostream& out);

// The usage text followed by every option it does not list, one a line.
void printHelp(std::ostream& out);

// One command-line option.
// The values a number option takes, told when it is given one outside them.
struct NumberRange {
    std::uint64_t least = 0, most = 0;
    bool any() const { return most != 0; }
};

struct CommandLineOption {
    enum class Value { None, Required, Optional };
    std::string_view name;       // "-nex"; "-outgroup" for "-outgroup=NAME"
    Value value;
    std::string_view valueName;  // "NAME": how --help shows the value
    bool inUsage;                // the usage text lists it
    std::string_view help;       // the --help line of an option the usage text does not list
    // Sets the option; false when the value is not one it takes.
    bool (*apply)(ConvertOptions& options, std::string_view value);
    NumberRange range{};  // number options
};

// Every option, in the order --help lists them.
const std::vector<CommandLineOption>& commandLineOptions();

}  // namespace kelvoran
