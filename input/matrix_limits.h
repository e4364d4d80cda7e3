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

// A number for a message: its digits as the file wrote them, without leading
// zeros. Its value saturates far past any matrix; these are named in full.
inline std::string numberAsWritten(std::string_view digits) {
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    return std::string(digits);
}

// A taxon count beyond kMaxTaxa, named as the file wrote it, ends the run as
// a semicolon matrix with too many taxa does.
[[noreturn]] inline void failTooManyTaxa(std::string_view written) {
    fail(exit_code::kTooManyTaxa,
         "Too many taxa: " + numberAsWritten(written) + "\nMaximum number of taxa is " + std::to_string(kMaxTaxa));
}

// A character count a file declares beyond kMaxCharacters (NEXUS NCHAR),
// named as written, ends the run with the code of an over-long row.
[[noreturn]] inline void failTooManyDeclaredCharacters(std::string_view written) {
    fail(exit_code::kLineTooLong, "Too many characters: " + numberAsWritten(written) +
                                      "\nMaximum number of characters is " + std::to_string(kMaxCharacters));
}

[[noreturn]] inline void failTooManyCharacters() {
    fail(exit_code::kLineTooLong, "Taxon is longer than allowed maximum of 100000 symbols");
}

}  // namespace kelvoran
