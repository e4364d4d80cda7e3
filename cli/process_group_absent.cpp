// Built without MPI: a run is always one process.
#include "cli/process_group.h"

namespace kelvoran {

std::unique_ptr<ProcessGroup> joinProcessGroup(int&, char**&) { return nullptr; }

}  // namespace kelvoran
