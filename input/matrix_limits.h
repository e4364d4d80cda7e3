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

// A number as a file wrote it, without its leading zeros.
inline std::string withoutLeadingZeros(const std::string& written) {
    const std::size_t first = written.find_first_not_of('0');
    if (first == std::string::npos) return written.empty() ? written : "0";
    return written.substr(first);
}

// A taxon count beyond kMaxTaxa, named as the file wrote it (without leading
// zeros), ends the run as a semicolon matrix with too many taxa does.
[[noreturn]] inline void failTooManyTaxa(const std::string& written) {
    fail(exit_code::kTooManyTaxa, "Too many taxa: " + withoutLeadingZeros(written) +
                                      "\nMaximum number of taxa is " + std::to_string(kMaxTaxa));
}

// A character count a file declares beyond kMaxCharacters (NEXUS NCHAR),
// named as written, ends the run with the code of an over-long row.
[[noreturn]] inline void failTooManyDeclaredCharacters(const std::string& written) {
    fail(exit_code::kLineTooLong, "Too many characters: " + withoutLeadingZeros(written) +
                                      "\nMaximum number of characters is " + std::to_string(kMaxCharacters));
}

[[noreturn]] inline void failTooManyCharacters() {
    fail(exit_code::kLineTooLong, "Taxon is longer than allowed maximum of 100000 symbols");
}

}  // namespace kelvoran
