#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvoran {

// The names as TNT takes them, with the warnings of the name rule.
std::vector<std::string> tntNames(const std::vector<std::string>& names, std::ostream& warnings);

}  // namespace kelvoran
