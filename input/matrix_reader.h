#pragma once

#include <string_view>
#include <vector>

namespace kelvoran {

class Converter;

// Longest line (its line end included) is one less than this.
inline constexpr std::size_t kLineLimit = 200075;
inline constexpr int kNameWidth = 75;

// Splits a line at ";" and ","; runs of separators make one, and no field is
// ever empty. Blanks and tabs belong to the fields.
void splitLine(std::string_view line, std::vector<std::string_view>& tokens);

// Reads the input matrix named by inputPath into the converter: taxon names,
// decoded rows, counts, the outgroup line. Ends the run on a bad file.
void readMatrix(Converter& converter);

}  // namespace kelvoran
