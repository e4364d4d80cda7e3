#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "output/tnt_names.h"
#include "output/tnt_symbols.h"
#include "output/tnt_weights.h"

namespace kelvoran {

class RowSource;

// Writes the statement matrix as a TNT file, read whole by "tnt proc file;":
//   mxram N;            memory for the data (MB), before the data is read
//   nstates num S;      8, 16 or 32 states, the fewest that hold the matrix
//   taxname +L;         only when a name is longer than TNT's default 32
//   xread
//   'comment'           what the file holds; the weight scale and its error
//   columns rows
//   name row            one line per row, TNT symbols (tntSymbol)
//   ;
//   ccode /W a b.c ...; weights, when there are weights
//   proc/;
// Lines end with CR LF like the project's other files. write is called with
// pieces of the file, in order; a row goes out in pieces of bounded size.
// stateCount is the number of states the rows may hold (2 for binary); 0
// makes the writer find it with a pass over the rows first. A warning line
// goes to warnings when scaled weights are off by more than 1 %.
// Fails (Failure, -10) for a state TNT cannot hold (beyond 31).
void writeTnt(const std::function<void(std::string_view)>& write, RowSource& rows,
              const std::vector<std::string>& tntNames, const TntWeights* weights, std::ostream& warnings,
              int stateCount = 0);

// The bytes writeTnt writes for a matrix of these rows, columns and names;
// spans: its weights (null: none), fractional as TntWeights has it;
// stateCount as writeTnt takes it, above 0.
std::uint64_t tntFileSize(int rowCount, std::int64_t columns, const std::vector<std::string>& tntNames,
                          const std::vector<TntWeightSpan>* spans, bool fractional, int stateCount);

// The "mxram" value the writer asks for: TNT's matrix and the state sets of
// the nodes of a tree under search, with room to spare.
long long tntMemoryMegabytes(int rowCount, std::int64_t columnCount, int nstates);

}  // namespace kelvoran
