#pragma once

#include <string>
#include <vector>

namespace kelvoran {

class Converter;

// The names of the output rows as PHYLIP and NEXUS files carry them: blanks,
// control characters and characters those formats treat as punctuation become
// "_", trailing padding excepted, then widened to 75 characters again. A
// warning on standard error names every changed name and every name that is
// written twice.
std::vector<std::string> namesForOutput(const Converter& converter);

// The name with its unsafe characters replaced; trailing blanks removed.
std::string safeName(const std::string& name);

}  // namespace kelvoran
