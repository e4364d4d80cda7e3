#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "converter/console.h"
#include "converter/kinds.h"

namespace kelvoran {

// The output files a conversion can write, in the order they are written
// (the rows of the output format table).
enum class OutputFormat { Phylip, Nexus, Csv, Tnt, Weights };
inline constexpr std::size_t kOutputFormatCount = 5;

// The command line, read once; no stage changes it afterwards.
struct Options {
    std::string inputPath;
    InputType inputType = InputType::Binary;
    OutputType outputType = OutputType::Binary;
    bool fractionalWeights = false;   // "-fw"
    bool printOutgroup = false;       // "-og"
    bool uniquePerStatement = false;  // "-mus"
    bool binOutput = false;           // "-bin": only the recoded binary matrix
    bool pool = false;                // "-pool"
    // The files asked for by their options (the weights file has none).
    std::array<bool, kOutputFormatCount> outputs{};
    // "-outgroup=NAME"
    std::optional<std::string> outgroupName;

    bool writes(OutputFormat format) const { return outputs[static_cast<std::size_t>(format)]; }
    void setWrites(OutputFormat format, bool on) { outputs[static_cast<std::size_t>(format)] = on; }
    bool writesAny() const {
        for (bool on : outputs) if (on) return true;
        return false;
    }
};

// Reads the command line (argument 0 is the program's name). Prints the usage
// text or the rejection, and throws ExitRequest, when it is not acceptable;
// prints the notices of the adjusting rules otherwise.
Options parseCommandLine(int argumentCount, const char* const* arguments, const Console& console);

void printUsage(std::ostream& out);

}  // namespace kelvoran
