#pragma once

#include <string>
#include <string_view>

namespace kelvoran {

// A taxon name as every CSV file writes it: with a "'" before a name that
// starts as a spreadsheet formula does ("=", "+", "-", "@", a tab or a
// carriage return), so that a spreadsheet shows it as text rather than
// running it. Also before a name starting with '"', which a file whose cells
// are not quoted would otherwise open a quoted cell with, itself free to hold
// a formula. Other names are kept as they are.
std::string csvName(std::string_view name);

// A CSV cell: quoted when it holds a comma, a quote or a line break, each
// quote inside written twice.
std::string csvField(const std::string& text);

}  // namespace kelvoran
