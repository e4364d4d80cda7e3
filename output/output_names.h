#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/matrix.h"

namespace kelvoran {

inline constexpr std::size_t kNameWidth = 75;

// The names of the output rows as the program holds them: each taxon's name
// widened with blanks or cut to 75 characters and, with "-og", "Out" after
// them.
std::vector<std::string> displayNames(const Matrix& matrix, bool outgroupRow);

// The names as PHYLIP and NEXUS files carry them: blanks, control characters
// and characters those formats treat as punctuation become "_", trailing
// padding excepted, then widened to 75 characters again. A warning on
// standard error names every changed name and every name that is written
// twice. Names read from NEXUS, where a blank and "_" are one character, are
// not reported for their blanks.
std::vector<std::string> namesForOutput(const std::vector<std::string>& names, bool nexusNames, std::ostream& warnings);

// A name rule: each name as safe() writes it (trailing padding dropped),
// with a warning for every name changed (for NEXUS names not for their
// blanks) and every name written twice.
std::vector<std::string> renamedForOutput(const std::vector<std::string>& names, bool nexusNames,
                                          std::string (*safe)(const std::string&), std::ostream& warnings);

// The names as the unquoted comma-separated files carry them: a "," or ";"
// (which only a quoted NEXUS name can hold) becomes "_", with the warning.
std::vector<std::string> namesForCommaFiles(const std::vector<std::string>& names, std::ostream& warnings);

// The name with its unsafe characters replaced; trailing blanks removed.
std::string safeName(const std::string& name);

}  // namespace kelvoran
