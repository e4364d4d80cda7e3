#pragma once

#include <exception>
#include <string>

#include "core/failure.h"
#include "core/kelvoran.h"
#include "output/output_names.h"

namespace kelvoran {

// One run: its options, where it reports, and what it has made so far.
struct Run {
    // A copy: the input kind is settled, and its rules applied, once the
    // file is read.
    ConvertOptions options;
    Report& report;
    ConversionSummary summary;
    // A name warning is given once a run, whichever file gives it first.
    WarningsOnce nameWarnings;

    void checkCancelled() const { throwIfCancelled(options.cancel); }
};

// Runs body, turning how it ends into a Status.
template <typename Body>
Status runGuarded(Body&& body) {
    try {
        try {
            body();
        } catch (const std::exception& error) {
            // A failure must not pass for a finished run: it ends with its
            // own exit code.
            return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
        }
    } catch (const Failure& failure) {
        return Status{failure.code, failure.message};
    }
    return Status{};
}

}  // namespace kelvoran
