#pragma once

#include <string>
#include <vector>

namespace kelvoran {

class Converter;
class RowSource;

// PHYLIP: a line "rows columns", then per row its name (75 characters), one
// space and the row. Every line ends with CR LF.
void writePhylip(const Converter& converter, RowSource& rows, const std::vector<std::string>& names,
                 const std::string& fileName);

// NEXUS: the DATA block and, while fractionalWeights is set, the weights block.
void writeNexus(const Converter& converter, RowSource& rows, const std::vector<std::string>& names,
                const std::string& fileName);

// CSV: the statement matrix with a header of source character numbers
// (csvPath), or, for ordered multistate input, the recoded binary matrix
// without header (binPath). Names are written as read.
void writeCsv(const Converter& converter, RowSource& rows);

}  // namespace kelvoran
