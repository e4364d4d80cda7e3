#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "core/failure.h"
#include "core/kelvoran.h"
#include "core/printable.h"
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
    // The stage running, named when memory runs out in it: reading,
    // statements, pooling, tree search or writing. No string, so naming it
    // cannot itself run out of memory.
    const char* stage = "reading";

    void checkCancelled() const { throwIfCancelled(options.cancel); }
};

// Runs body, turning how it ends into a Status.
template <typename Body>
Status runGuarded(const Run& run, Body&& body) {
    try {
        try {
            body();
        } catch (const std::bad_alloc&) {
            // The stage's memory is freed by now, so the message can be made.
            return Status{exit_code::kRunError, std::string("Error: not enough memory for ") + run.stage};
        } catch (const std::length_error&) {
            // A container asked for more than it can ever hold.
            return Status{exit_code::kRunError, std::string("Error: not enough memory for ") + run.stage};
        } catch (const std::exception& error) {
            // A failure must not pass for a finished run: it ends with its
            // own exit code.
            return Status{exit_code::kRunError, std::string("Error: ") + error.what()};
        }
    } catch (const Failure& failure) {
        // Messages quote names and words of the input: none may act on the
        // terminal the message is printed on.
        return Status{failure.code, printableLines(failure.message)};
    }
    return Status{};
}

}  // namespace kelvoran
