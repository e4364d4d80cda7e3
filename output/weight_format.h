#pragma once

#include <string>

namespace kelvoran {

// A weight in general notation with three significant digits: ties round away
// from zero on the exact value, the exponent has at least three digits
// (1.23e-005), trailing zeros and a bare point are dropped, zero is "0".
std::string formatWeight(float weight);

}  // namespace kelvoran
