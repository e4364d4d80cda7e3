#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvoran {

// The longest name TNT takes without being told otherwise; "taxname +N;"
// before the data raises it to N.
inline constexpr int kTntDefaultNameLength = 32;

// The names as the TNT file carries them: the PHYLIP/NEXUS name rule (blanks,
// control characters and punctuation become "_", trailing padding dropped),
// and further "_" for the characters TNT reads as syntax inside or at the start
// of a matrix line: ";" ends a command, "," separates list items, "&" opens an
// interleaved block. An empty name becomes "_" so that the row is not read as
// the name. Names are kept whole: the writer raises TNT's name length instead
// of cutting them. Each changed name and each name written twice gets the same
// warning as in the PHYLIP and NEXUS files; the stream is flushed once, after
// all names.
// Names read from NEXUS, where a blank and "_" are one character, are not
// reported for their blanks.
std::vector<std::string> tntNames(const std::vector<std::string>& names75, bool nexusNames, std::ostream& warnings);

}  // namespace kelvoran
