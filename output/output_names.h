#pragma once

#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/matrix.h"
#include "core/report.h"

namespace kelvoran {

// kNameWidth (core/limits.h): the width PHYLIP and CSV files give every
// name, and the length a name read from a text file is cut to in every file.

// The width of a name in a strict PHYLIP file, as PHYLIP's own programs read it.
inline constexpr std::size_t kStrictPhylipNameWidth = 10;

// How one kind of file writes the names of its rows.
enum class NameStyle {
    Phylip,        // blanks, control characters and punctuation as "_", 75 wide
    Nexus,         // the PHYLIP characters; a name holding "-" or "+" is quoted (NEXUS names: see below)
    StrictNexus,   // only letters, digits, "." and "_", unquoted (every NEXUS reader takes these)
    CommaFile,     // the recoded matrix: only "," ";" and line breaks replaced, 75 wide
    Csv,           // CSV files: as CommaFile, and a name guarded as csvName() does
    Tnt,           // the PHYLIP characters and "&"
    Newick,        // tree files: control characters as "_", quoted where Newick needs it
};

// The names of the rows: each name as read, and with "-og" the "Out" row's.
struct RowNames {
    const std::vector<std::string>& names;
    bool nexusNames;  // read from NEXUS: "_" and a blank are one character, and names are not cut
                      // where the file has room for them (NEXUS, TNT and tree files)
    const std::vector<bool>* quoted = nullptr;  // NEXUS names: per row, it was quoted ("_" is an underscore)
};

// The names as a file of that style writes them: cut (a text file's names to
// 75 characters; a NEXUS file's only in PHYLIP and CSV files), characters the
// file cannot hold replaced by "_", an empty name written as "taxon_R" (R its
// row from 1), names that are then equal (for NEXUS files also when they
// differ only in case, as NEXUS readers compare them) made unique by a
// suffix "_2", "_3"... on the later row, kept within the cut length, then
// quoted and padded as the file lays them out. Warnings, one line each:
//   "Warning: taxon name changed for output: OLD -> NEW" for a replaced
//     character (for NEXUS names not for a blank written as "_") or the
//     "'" a CSV file puts before a name,
//   "Warning: taxon R has no name; written as taxon_R",
//   "Warning: taxa N and M have the same name in FILE" (rows from 1).
// Names are shown with their control characters escaped.
// NEXUS and tree files write a NEXUS file's names so that NEXUS and Newick
// readers read the name the input meant: unquoted with blanks as "_" when
// the name holds no punctuation, a quote or an underscore of a quoted name,
// else quoted; only control characters are replaced, and names that are
// equal as those readers read them are numbered. Tree files quote a text
// file's name that holds a blank, "_" or NEXUS punctuation.
std::vector<std::string> namesForFile(NameStyle style, const RowNames& rows, const std::string& fileName,
                                      std::ostream& warnings);

// The short names of a strict PHYLIP file, from the names a strict NEXUS file
// writes: each cut to 10 characters, a later name that
// would then be equal to an earlier one numbered ("Homo_sap_2"), padded to 10.
// Cutting is the point of these names, so no warning: the names file records
// each one.
std::vector<std::string> strictPhylipNames(const std::vector<std::string>& longNames);

// name cut to at most width bytes, never inside a UTF-8 character.
std::string cutName(std::string_view name, std::size_t width);

// name without the blanks that pad it.
std::string unpaddedName(const std::string& name);

// The names of the output rows as the program holds them: each taxon's name
// widened with blanks or cut to 75 characters and, with "-og", "Out" after
// them.
std::vector<std::string> displayNames(const Matrix& matrix, bool outgroupRow);

// The row names of a run: the names as read and, with "-og", "Out".
std::vector<std::string> rowNamesOf(const std::vector<std::string>& names, bool outgroupRow);

// Prints each warning line once in a run: a name changed alike for several
// files is reported once.
class WarningsOnce {
public:
    // Prints the lines of text not printed before to the report's error stream.
    void print(const std::string& text, Report& report);

private:
    std::set<std::string> shown_;
};

}  // namespace kelvoran
