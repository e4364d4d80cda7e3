#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "core/edit_distance.h"

namespace kelvoran {

// The line that follows "Unsupported option: ARGUMENT": "Did you mean -nex?
// (kelvoran --help lists every option)" when an option's name is within two
// edits of the argument's (the part before "=", letters compared regardless
// of case; the closest, the first in the table on a tie) and fewer edits than
// either has letters after its "-", else only the part in parentheses.
std::string optionHint(std::string_view argument, const std::vector<CommandLineOption>& options);

}  // namespace kelvoran
