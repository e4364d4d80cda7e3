#pragma once

#include <cstdint>

#include "core/matrix.h"
#include "statements/statement_plan.h"

namespace kelvoran {

// The states whose symbols the statement matrix holds: bit v for state v.
// Binary output holds 0 and 1 only. Otherwise a character with statements
// shows its pair states and its third taxa's states: with an outgroup that
// is the outgroup's state, without one every other known state.
std::uint64_t statesWritten(const Matrix& matrix, const StatementPlan& plan, bool binaryOutput);

}  // namespace kelvoran
