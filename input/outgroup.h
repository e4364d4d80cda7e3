#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "core/matrix.h"

namespace kelvoran {

// Makes the last taxon named wanted the matrix's outgroup and reports it, as
// an "Out" line of a text file or "-outgroup=" asks. Names from NEXUS match
// with "_" and blank as one character, others exactly. Ends the run when no
// taxon has that name; with offerNearest, its message's second line offers
// the names that may have been meant (nearestNamesHint).
void nameOutgroup(Matrix& matrix, std::string_view wanted, Report& report, bool offerNearest = false);

// Up to three names that wanted may stand for, nearest first (file order on a
// tie), compared regardless of case and of "_" or blank: a name that begins
// with it or that it begins with ("Eusthenopteron" for
// "Eusthenopteron_foordi"), or one within two edits of it.
std::vector<std::string> nearestNames(const std::vector<std::string>& names, std::string_view wanted);

// "Did you mean A, B or C?" for nearestNames, "" when there is none.
std::string nearestNamesHint(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace kelvoran
