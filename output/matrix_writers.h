#pragma once

#include "output/write_job.h"

namespace kelvoran {

// PHYLIP: a line "rows columns", then per row its name (75 characters), one
// space and the row. Every line ends with CR LF.
void writePhylip(const WriteJob& job);

// NEXUS: the DATA block and, when the columns have weights, the weights block.
void writeNexus(const WriteJob& job);

// CSV: a header of source character numbers, then per row its name and the
// symbols, each followed by a comma.
void writeCsv(const WriteJob& job);

// The recoded binary matrix of ordered input: the CSV rows without header.
void writeRecodedMatrix(const WriteJob& job);

// One weight per written column, one per line.
void writeWeightsFile(const WriteJob& job);

// TNT's xread matrix, with its weights.
void writeTntFile(const WriteJob& job);

// The bytes each writer above writes for a matrix of that shape, computed
// without its rows, so that the disk space a run needs is known before the
// first file.
std::uint64_t phylipBytes(const FileShape& shape);
std::uint64_t nexusBytes(const FileShape& shape);
std::uint64_t csvBytes(const FileShape& shape);
std::uint64_t recodedMatrixBytes(const FileShape& shape);
std::uint64_t weightsFileBytes(const FileShape& shape);
std::uint64_t tntFileBytes(const FileShape& shape);

}  // namespace kelvoran
