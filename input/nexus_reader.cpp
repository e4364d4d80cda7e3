#include "input/nexus_reader.h"

#include "converter/exit_request.h"

namespace kelvoran {

Matrix readNexusMatrix(TextModeFile&, InputType, const Console& console) {
    failWith(*console.err, "Cannot read NEXUS file: not supported yet (line 1, column 1)", exit_code::kCannotReadNexus);
}

}  // namespace kelvoran
