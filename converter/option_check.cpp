#include <exception>
#include <ostream>

#include "core/failure.h"
#include "core/report.h"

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

}  // namespace

Status checkOptions(ConvertOptions& o, Report& report) {
    if (!combinationAllowed(o.input(), o.outputType) || (o.writes(OutputFormat::Tnt) && !tntAllowed(o.outputType))) {
        return Status{exit_code::kUnsupportedOption, "Unsupported input and output format combination"};
    }
    try {
        std::ostream& out = report.out();
        if (o.input() == InputType::OrderedMultistate && o.fractionalWeights) {
            // This message carries its own line end and is not flushed here.
            out << "Fractional weighting cannot be done for ordered multistate characters, will be removed\n";
            o.fractionalWeights = false;
        }
        // PHYLIP is the default when no other file is asked for.
        bool otherOutput = o.binOutput || o.tree != TreeSearch::Off;
        for (std::size_t f = 0; f < kOutputFormatCount; ++f) {
            if (f != static_cast<std::size_t>(OutputFormat::Phylip) && o.outputs[f]) otherOutput = true;
        }
        if (!otherOutput) o.setWrites(OutputFormat::Phylip, true);
        if (o.binOutput) {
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
