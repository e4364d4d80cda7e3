#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/matrix.h"

namespace kelvoran {

// The widest matrix any reader takes: as wide as the longest line of a
// semicolon matrix allows.
inline constexpr std::int64_t kMaxCharacters = 100000;

// A taxon count beyond kMaxTaxa, named as the file wrote it (without leading
// zeros), ends the run as a semicolon matrix with too many taxa does.
[[noreturn]] inline void failTooManyTaxa(std::string written) {
    while (written.size() > 1 && written[0] == '0') written.erase(0, 1);
    fail(exit_code::kTooManyTaxa, "Too many taxa: " + written + "\nMaximum number of taxa is " + std::to_string(kMaxTaxa));
}

[[noreturn]] inline void failTooManyCharacters() {
    fail(exit_code::kLineTooLong, "Taxon is longer than allowed maximum of 100000 symbols");
}

}  // namespace kelvoran
