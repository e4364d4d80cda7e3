#include "output/output_names.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/ascii_case.h"
#include "core/printable.h"
#include "output/csv_cells.h"

namespace kelvoran {
namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Characters PHYLIP and NEXUS readers take as the end of a name or as syntax.
// ";" and "," can only come from a quoted NEXUS name.
bool unsafeInPhylip(unsigned char c) {
    if (c == ' ' || isControl(c)) return true;
    static constexpr std::string_view kPunctuation = "()[]{}'\"`:=*/\\<>;,";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

// MrBayes reads a name only from these, and with them a NEXUS name needs no
// quotes, which MrBayes does not take.
bool unsafeInStrictNexus(unsigned char c) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return !(letterOrDigit || c == '_' || c == '.');
}

// The rest of NEXUS punctuation, which the PHYLIP rule keeps: an unquoted
// name holding it ends there.
bool needsNexusQuotes(const std::string& name) { return name.find_first_of("-+") != std::string::npos; }

bool unsafeInTnt(unsigned char c) {
    // "&" opens an interleaved block in a TNT matrix line.
    return unsafeInPhylip(c) || c == '&';
}

// A line break (only a quoted NEXUS name holds one) would end the row.
bool unsafeInCommaFile(unsigned char c) { return c == ',' || c == ';' || c == '\n' || c == '\r'; }

// A tree file quotes what Newick cannot hold; only control characters,
// which would break the tree's line, are replaced.
bool unsafeInNewick(unsigned char c) { return isControl(c); }

// A name as NEXUS readers read it, written back so that they read the same
// name: unquoted, blanks as "_", when it holds nothing else a reader would
// end or change it at (NEXUS punctuation, a quote, a literal "_"), else
// quoted with a quote inside written twice.
bool needsQuotesForNexusReaders(const std::string& meaning) {
    if (meaning.empty()) return true;
    static constexpr std::string_view kPunctuation = "_()[]{}'\"`:=*/\\<>;,+-";
    return std::any_of(meaning.begin(), meaning.end(), [](char c) {
        return isControl(static_cast<unsigned char>(c)) || kPunctuation.find(c) != std::string_view::npos;
    });
}

// A text file's name in a tree file: Newick readers that read trees as NEXUS
// does end or change an unquoted name at NEXUS punctuation and read "_" as a
// blank, so such a name is quoted, and so is one with a blank, which is
// written as itself.
bool needsNewickQuotes(const std::string& name) {
    return name.find(' ') != std::string::npos || needsQuotesForNexusReaders(name);
}

std::string quotedName(const std::string& name) {
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// Whether names that differ only in case are the same name.
enum class NameCase { Sensitive, Blind };

struct StyleRules {
    bool (*unsafe)(unsigned char);
    bool cutNexusNames;      // a NEXUS file's names are cut too
    NameCase nameCase;       // Blind: the readers compare names regardless of case
    bool (*needsQuotes)(const std::string&);  // null: never quoted
    std::size_t padTo;
    bool nexusMeaning;       // a NEXUS file's names are written as NEXUS readers read them
    bool spreadsheet = false;  // names guarded as csvName() does, within the width
};

StyleRules rulesOf(NameStyle style) {
    switch (style) {
        case NameStyle::Phylip: return {unsafeInPhylip, true, NameCase::Sensitive, nullptr, kNameWidth, false};
        case NameStyle::Nexus: return {unsafeInPhylip, false, NameCase::Blind, needsNexusQuotes, kNameWidth, true};
        case NameStyle::StrictNexus: return {unsafeInStrictNexus, false, NameCase::Blind, nullptr, kNameWidth, false};
        case NameStyle::CommaFile: return {unsafeInCommaFile, true, NameCase::Sensitive, nullptr, kNameWidth, false};
        case NameStyle::Csv: return {unsafeInCommaFile, true, NameCase::Sensitive, nullptr, kNameWidth, false, true};
        case NameStyle::Tnt: return {unsafeInTnt, false, NameCase::Sensitive, nullptr, 0, false};
        case NameStyle::Newick: return {unsafeInNewick, false, NameCase::Blind, needsNewickQuotes, 0, true};
    }
    return {unsafeInPhylip, true, NameCase::Sensitive, nullptr, kNameWidth, false};
}

std::string withoutTrailingBlanks(std::string_view name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

// Renames every later row whose name equals an earlier row's: base cut to
// leave room within width (0: no limit) for separator and K, the smallest K
// from 2 that gives a name no row has. Calls collided(first, later) for each,
// rows from 0.
template <typename Separator, typename Collided>
void makeUnique(std::vector<std::string>& names, std::size_t width, NameCase nameCase, Separator separatorFor,
                Collided collided) {
    const bool caseBlind = nameCase == NameCase::Blind;
    auto key = [caseBlind](const std::string& name) { return caseBlind ? foldedCase(name) : name; };
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) taken.insert(key(name));
    std::unordered_map<std::string, std::size_t> firstRow;
    for (std::size_t r = 0; r < names.size(); ++r) {
        const auto [first, isNew] = firstRow.emplace(key(names[r]), r);
        if (isNew) continue;
        collided(first->second, r);
        for (int k = 2;; ++k) {
            std::string suffix(1, separatorFor(names[r]));
            suffix += std::to_string(k);
            std::string candidate = names[r];
            if (width != 0 && candidate.size() + suffix.size() > width) {
                candidate = cutName(candidate, width > suffix.size() ? width - suffix.size() : 0);
            }
            candidate += suffix;
            if (taken.insert(key(candidate)).second) {
                names[r] = std::move(candidate);
                firstRow.emplace(key(names[r]), r);
                break;
            }
        }
    }
}

// The name row r stands for, as NEXUS readers read it: "_" is a blank
// unless the name was quoted.
std::string meaningOf(const RowNames& rows, std::size_t r, std::string name) {
    const bool quoted = rows.quoted != nullptr && r < rows.quoted->size() && (*rows.quoted)[r];
    if (!quoted) std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Names kept as NEXUS readers read them (the "_" of a name that is not
// quoted is a blank) and written back so that they read them alike.
std::vector<std::string> nexusMeanings(const RowNames& rows, std::ostream& warnings) {
    std::vector<std::string> names;
    names.reserve(rows.names.size());
    for (std::size_t r = 0; r < rows.names.size(); ++r) {
        const std::string original = withoutTrailingBlanks(rows.names[r]);
        if (original.empty()) {
            const std::string substitute = "taxon_" + std::to_string(r + 1);
            warnings << "Warning: taxon " << r + 1 << " has no name; written as " << substitute << '\n';
            names.push_back("taxon " + std::to_string(r + 1));
            continue;
        }
        std::string meaning = meaningOf(rows, r, original);
        if (std::any_of(meaning.begin(), meaning.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
            std::replace_if(meaning.begin(), meaning.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); },
                            '_');
            warnings << "Warning: taxon name changed for output: " << printable(original) << " -> " << printable(meaning)
                     << '\n';
        }
        names.push_back(std::move(meaning));
    }
    return names;
}

std::string writtenForNexusReaders(std::string meaning) {
    if (needsQuotesForNexusReaders(meaning)) return quotedName(meaning);
    std::replace(meaning.begin(), meaning.end(), ' ', '_');
    return meaning;
}

// Names with the file's unsafe characters replaced by "_", cut where the
// file cuts them.
std::vector<std::string> replacedNames(const StyleRules& rules, const RowNames& rows, bool cut,
                                       std::ostream& warnings) {
    std::vector<std::string> names;
    names.reserve(rows.names.size());
    for (std::size_t r = 0; r < rows.names.size(); ++r) {
        const std::string& read = rows.names[r];
        const std::string original = withoutTrailingBlanks(cut ? cutName(read, kNameWidth) : read);
        if (original.empty()) {
            const std::string substitute = "taxon_" + std::to_string(r + 1);
            warnings << "Warning: taxon " << r + 1 << " has no name; written as " << substitute << '\n';
            names.push_back(substitute);
            continue;
        }
        std::string written = original;
        std::replace_if(written.begin(), written.end(), [&](char c) { return rules.unsafe(static_cast<unsigned char>(c)); },
                        '_');
        // The guard against a spreadsheet's formulas counts within the width.
        if (rules.spreadsheet) written = cut ? cutName(csvName(written), kNameWidth) : csvName(written);
        // A NEXUS reader writes a blank as "_" itself: no news for its names.
        std::string expected = original;
        if (rows.nexusNames && rules.unsafe(' ')) std::replace(expected.begin(), expected.end(), ' ', '_');
        if (written != expected) {
            warnings << "Warning: taxon name changed for output: " << printable(original) << " -> " << printable(written)
                     << '\n';
        }
        names.push_back(std::move(written));
    }
    return names;
}

}  // namespace

std::string cutName(std::string_view name, std::size_t width) {
    if (name.size() <= width) return std::string(name);
    std::size_t end = width;
    // Never inside a UTF-8 character: back to the first byte of the one cut.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

std::vector<std::string> displayNames(const Matrix& matrix, bool outgroupRow) {
    std::vector<std::string> rows = rowNamesOf(matrix.names, outgroupRow);
    for (std::string& name : rows) name.resize(kNameWidth, ' ');
    return rows;
}

std::vector<std::string> rowNamesOf(const std::vector<std::string>& names, bool outgroupRow) {
    std::vector<std::string> rows = names;
    if (outgroupRow) rows.emplace_back("Out");
    return rows;
}

std::vector<std::string> namesForFile(NameStyle style, const RowNames& rows, const std::string& fileName,
                                      std::ostream& warnings) {
    const StyleRules rules = rulesOf(style);
    const bool asNexus = rules.nexusMeaning && rows.nexusNames;
    const bool cut = !asNexus && (rules.cutNexusNames || !rows.nexusNames);
    std::vector<std::string> names =
        asNexus ? nexusMeanings(rows, warnings) : replacedNames(rules, rows, cut, warnings);
    // The number of a renamed name is written "_2" either way: unquoted, the
    // blank of a NEXUS name is written so.
    const auto separatorFor = [&](const std::string& name) {
        return asNexus && !needsQuotesForNexusReaders(name + " 2") ? ' ' : '_';
    };
    makeUnique(names, cut ? kNameWidth : 0, rules.nameCase, separatorFor, [&](std::size_t first, std::size_t later) {
        warnings << "Warning: taxa " << first + 1 << " and " << later + 1 << " have the same name in "
                 << printable(fileName) << '\n';
    });
    for (std::string& name : names) {
        if (asNexus) {
            name = writtenForNexusReaders(std::move(name));
        } else if (rules.needsQuotes != nullptr && rules.needsQuotes(name)) {
            name = quotedName(name);
        }
        if (name.size() < rules.padTo) name.resize(rules.padTo, ' ');
    }
    warnings.flush();
    return names;
}

std::vector<std::string> strictPhylipNames(const std::vector<std::string>& longNames) {
    std::vector<std::string> names;
    names.reserve(longNames.size());
    for (const std::string& name : longNames) names.push_back(unpaddedName(name).substr(0, kStrictPhylipNameWidth));
    makeUnique(names, kStrictPhylipNameWidth, NameCase::Sensitive, [](const std::string&) { return '_'; },
               [](std::size_t, std::size_t) {});
    for (std::string& name : names) name.resize(kStrictPhylipNameWidth, ' ');
    return names;
}

std::string unpaddedName(const std::string& name) { return withoutTrailingBlanks(name); }

void WarningsOnce::print(const std::string& text, Report& report) {
    std::istringstream lines(text);
    bool printed = false;
    for (std::string line; std::getline(lines, line);) {
        if (!shown_.insert(line).second) continue;
        report.err() << line << '\n';
        printed = true;
    }
    if (printed) report.err().flush();
}

}  // namespace kelvoran
