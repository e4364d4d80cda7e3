#include "output/tnt_names.h"

#include "output/output_names.h"

namespace kelvoran {
namespace {

std::string tntSafeName(const std::string& name) {
    std::string safe = safeName(name);
    // Besides what the PHYLIP rule replaces (";" and "," among it), "&"
    // opens an interleaved block in a TNT matrix line.
    for (char& c : safe) {
        if (c == '&') c = '_';
    }
    if (safe.empty()) safe.assign(1, '_');
    return safe;
}

}  // namespace

std::vector<std::string> tntNames(const std::vector<std::string>& names75, bool nexusNames, std::ostream& warnings) {
    return renamedForOutput(names75, nexusNames, tntSafeName, warnings);
}

}  // namespace kelvoran
