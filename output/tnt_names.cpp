#include "output/tnt_names.h"

namespace kelvoran {

std::vector<std::string> tntNames(const std::vector<std::string>& names, std::ostream&) { return names; }

}  // namespace kelvoran
