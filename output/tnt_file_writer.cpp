#include <stdexcept>

#include "output/matrix_writers.h"

namespace kelvoran {

void writeTntFile(const WriteJob&) { throw std::logic_error("TNT output is not built yet"); }

}  // namespace kelvoran
