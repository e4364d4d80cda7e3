#include <exception>
#include <filesystem>
#include <system_error>
#include <ostream>

#include "core/limits.h"
#include "core/failure.h"
#include "converter/option_check.h"
#include "converter/worker_threads.h"
#include "core/report.h"
#include "input/input_file.h"

namespace kelvoran {
namespace {

bool combinationAllowed(InputType input, OutputType output) {
    switch (input) {
        case InputType::Binary:
        case InputType::OrderedMultistate:
            return output == OutputType::Binary;
        case InputType::Integer:
        case InputType::UnorderedMultistate:
        case InputType::Mixed:
            return true;
        case InputType::DnaRna:
        case InputType::Protein:
            return output != OutputType::Multistate;
    }
    return false;
}

// TNT files hold binary or multistate statements only.
bool tntAllowed(OutputType output) { return output == OutputType::Binary || output == OutputType::Multistate; }

// Whether the kind is known before the file is read: given, or binary for a
// semicolon text file. NEXUS, TNT and PHYLIP files, and mixed input, tell it
// afterwards.
// The file is looked at only when the answer matters (a combination binary
// input does not take), and then only a regular file.
bool kindKnownBeforeReading(const ConvertOptions& o) {
    if (o.inputType) return *o.inputType != InputType::Mixed;
    if (o.orderedCharacters) return false;
    if (combinationAllowed(InputType::Binary, o.outputType) &&
        (!o.writes(OutputFormat::Tnt) || tntAllowed(o.outputType))) {
        return false;  // nothing to refuse now; settled after reading
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(o.inputPath, error)) return true;
    return inputFormatOfFile(o.inputPath).value_or(InputFormat::Text) == InputFormat::Text;
}

// The resampling options and the picture need a tree search; the two kinds
// of resampling exclude each other.
Status checkSupportOptions(const ConvertOptions& o) {
    auto outOfRange = [](const char* name, int value, int lowest, int highest) {
        return value < lowest || value > highest
                   ? Status{exit_code::kUnsupportedOption,
                            std::string(name) + " takes " + std::to_string(lowest) + " to " + std::to_string(highest)}
                   : Status{};
    };
    for (const Status& status : {outOfRange("-bootstrap", o.bootstrap == 0 ? 1 : o.bootstrap, 1, kMaxResampledReplicates),
                                 outOfRange("-jackknife", o.jackknife == 0 ? 1 : o.jackknife, 1, kMaxResampledReplicates),
                                 outOfRange("-resample-searches", o.resampleSearches, 1, kMaxResampleSearches),
                                 outOfRange("-threads", o.threads == 0 ? 1 : o.threads, 1, kMaxThreads)}) {
        if (!status.ok()) return status;
    }
    if (o.bootstrap > 0 && o.jackknife > 0)
        return Status{exit_code::kUnsupportedOption, "-bootstrap and -jackknife exclude each other"};
    if (o.tree == TreeSearch::Off) {
        if (o.bootstrap > 0) return Status{exit_code::kUnsupportedOption, "-bootstrap needs -tree"};
        if (o.jackknife > 0) return Status{exit_code::kUnsupportedOption, "-jackknife needs -tree"};
        if (o.svg) return Status{exit_code::kUnsupportedOption, "-svg needs -tree"};
    }
    return Status{};
}

// More threads than cores only slow a run down, and make a cancelled one slow
// to end: each must reach its next check for the request while the others
// hold the cores.
Status capThreads(ConvertOptions& o, Report& report) {
    const int cores = usableCores();
    if (o.tree == TreeSearch::Off || o.threads <= cores) return Status{};
    try {
        report.out() << "-threads=" << o.threads << " lowered to " << cores << ", the cores usable" << std::endl;
    } catch (const std::exception& error) {
        return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
    }
    o.threads = cores;
    return Status{};
}

}  // namespace

Status checkKind(ConvertOptions& o, bool anyOrdered, Report& report) {
    InputType kind = o.input();
    if (kind == InputType::Mixed) kind = anyOrdered ? InputType::OrderedMultistate : InputType::UnorderedMultistate;
    if (!combinationAllowed(kind, o.outputType) || (o.writes(OutputFormat::Tnt) && !tntAllowed(o.outputType))) {
        return Status{exit_code::kUnsupportedOption, "Unsupported input and output format combination"};
    }
    try {
        if (kind == InputType::OrderedMultistate && o.fractionalWeights) {
            // This message carries its own line end and is not flushed here.
            report.out() << "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
            o.fractionalWeights = false;
        }
    } catch (const std::exception& error) {
        return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
    }
    return Status{};
}

Status checkOptions(ConvertOptions& o, Report& report) {
    if (o.orderedCharacters && o.inputType && *o.inputType != InputType::Mixed) {
        return Status{exit_code::kUnsupportedOption,
                      std::string(kOrderedCharactersOption) + "= is for mixed input (-imixed) only"};
    }
    if (Status support = checkSupportOptions(o); !support.ok()) return support;
    if (Status threads = capThreads(o, report); !threads.ok()) return threads;
    if (kindKnownBeforeReading(o)) {
        // Mixed input, which may hold ordered characters, is checked once read.
        Status status = checkKind(o, /*anyOrdered=*/false, report);
        if (!status.ok()) return status;
    }
    try {
        std::ostream& out = report.out();
        // PHYLIP is the default when no other file is asked for.
        bool otherOutput = o.recodedMatrixOnly || o.tree != TreeSearch::Off;
        for (std::size_t f = 0; f < kOutputFormatCount; ++f) {
            if (f != static_cast<std::size_t>(OutputFormat::Phylip) && o.outputs[f]) otherOutput = true;
        }
        if (!otherOutput) o.setWrites(OutputFormat::Phylip, true);
        if (o.recodedMatrixOnly) {
            if (o.writesAny() || o.tree != TreeSearch::Off) {
                out << "Multistate conversion output requested. All other output formats are disabled." << std::endl;
            }
            o.outputs.fill(false);
            o.tree = TreeSearch::Off;
        }
    } catch (const std::exception& error) {
        return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
    }
    return Status{};
}

}  // namespace kelvoran
