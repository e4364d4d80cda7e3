#pragma once

#include <string_view>

#include "core/kinds.h"
#include "core/report.h"
#include "input/nexus_reader.h"
#include "input/text_mode_file.h"

namespace kelvoran {

// Whether the first line holds two positive whole numbers (taxa, then
// characters) and nothing else but blanks.
bool startsAsPhylip(std::string_view text);

// Reads a PHYLIP matrix, sequential or interleaved, with strict (10
// characters) or relaxed names (up to the first blank), into the form a
// NEXUS file is read into. "." is the first taxon's state at that site; "?",
// "-" and the kind's unknown symbol (N, X) are missing. Without a given kind
// the cells tell it: nucleotides, else amino acids, else digits. When strict
// and relaxed names both fit and read differently, strict ones are used and
// the console says so. A file that cannot be read ends the run with
// "Cannot read PHYLIP file: ..." and -12; among them one with text after the
// last site of the last taxon (blank lines aside), whose first line names too
// few taxa or sites.
NexusFile readPhylipFile(TextModeFile& file, InputType kind, bool kindGiven, Report& report);

}  // namespace kelvoran
