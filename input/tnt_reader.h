#pragma once

#include <string_view>

#include "core/kinds.h"
#include "core/report.h"
#include "input/nexus_reader.h"
#include "input/tnt_commands.h"
#include "input/text_mode_file.h"

namespace kelvoran {

// Reads the xread matrix of a TNT file and the types and exclusions its
// ccode commands give (characters numbered from 0 there), in the form a
// NEXUS file is read into, so that the same options and rules apply. States
// 0-9 and A-V are TNT's states 0 to 31; "?" is missing, "-" a gap, "[01]"
// a polymorphic cell (both read as missing). Blocks after "&" hold further
// characters of every taxon; "&[dna]" and "&[prot]" blocks hold molecular
// cells. kind decodes the cells (ccode's types, like a NEXUS file's, are
// the caller's to set aside when the user gave a kind). A
// file that cannot be read ends the run with "Cannot read TNT file: ..."
// and -12; one without xread with "no matrix found" and -13.
NexusFile readTntFile(TextModeFile& file, InputType kind, Report& report);

}  // namespace kelvoran
