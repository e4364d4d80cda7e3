#pragma once

namespace kelvoran {

// The longest name TNT takes without being told otherwise; "taxname +N;"
// before the data raises it to N. The names themselves follow the TNT name
// style of output_names.h: kept whole, never cut to fit.
inline constexpr int kTntDefaultNameLength = 32;

}  // namespace kelvoran
