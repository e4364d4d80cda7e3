#include "output/output_names.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/ascii_case.h"
#include "core/printable.h"

namespace kelvoran {
namespace {

// Characters PHYLIP and NEXUS readers take as the end of a name or as syntax.
// ";" and "," can only come from a quoted NEXUS name.
bool unsafeInPhylip(unsigned char c) {
    if (c <= 32 || c == 127) return true;  // blank and control characters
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

bool unsafeInCommaFile(unsigned char c) { return c == ',' || c == ';'; }

struct StyleRules {
    bool (*unsafe)(unsigned char);
    bool cutNexusNames;      // a NEXUS file's names are cut too
    bool caseBlind;          // the readers compare names regardless of case
    bool quoteNexus;         // quote names holding "-" or "+"
    std::size_t padTo;
};

StyleRules rulesOf(NameStyle style) {
    switch (style) {
        case NameStyle::Phylip: return {unsafeInPhylip, true, false, false, kNameWidth};
        case NameStyle::Nexus: return {unsafeInPhylip, false, true, true, kNameWidth};
        case NameStyle::StrictNexus: return {unsafeInStrictNexus, false, true, false, kNameWidth};
        case NameStyle::CommaFile: return {unsafeInCommaFile, true, false, false, kNameWidth};
        case NameStyle::Tnt: return {unsafeInTnt, false, false, false, 0};
    }
    return {unsafeInPhylip, true, false, false, kNameWidth};
}

std::string withoutTrailingBlanks(std::string_view name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

// Whether names that differ only in case are the same name.
enum class NameCase { Sensitive, Blind };

// Renames every later row whose name equals an earlier row's: base cut to
// leave room within width (0: no limit) for "_K", the smallest K from 2 that
// gives a name no row has. Calls collided(first, later) for each, rows from 0.
template <typename Collided>
void makeUnique(std::vector<std::string>& names, std::size_t width, NameCase nameCase, Collided collided) {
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
            std::string suffix(1, '_');
            suffix += std::to_string(k);
            std::string candidate = names[r];
            if (width != 0 && candidate.size() + suffix.size() > width) {
                candidate.resize(width > suffix.size() ? width - suffix.size() : 0);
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

}  // namespace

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
    const bool cut = rules.cutNexusNames || !rows.nexusNames;
    std::vector<std::string> names;
    names.reserve(rows.names.size());
    for (std::size_t r = 0; r < rows.names.size(); ++r) {
        const std::string& read = rows.names[r];
        const std::string original =
            withoutTrailingBlanks(cut ? std::string_view(read).substr(0, kNameWidth) : std::string_view(read));
        if (original.empty()) {
            const std::string substitute = "taxon_" + std::to_string(r + 1);
            warnings << "Warning: taxon " << r + 1 << " has no name; written as " << substitute << '\n';
            names.push_back(substitute);
            continue;
        }
        std::string written = original;
        std::replace_if(written.begin(), written.end(), [&](char c) { return rules.unsafe(static_cast<unsigned char>(c)); },
                        '_');
        // A NEXUS reader writes a blank as "_" itself: no news for its names.
        std::string expected = original;
        if (rows.nexusNames && style != NameStyle::CommaFile) std::replace(expected.begin(), expected.end(), ' ', '_');
        if (written != expected) {
            warnings << "Warning: taxon name changed for output: " << printable(original) << " -> " << printable(written)
                     << '\n';
        }
        names.push_back(std::move(written));
    }
    makeUnique(names, cut ? kNameWidth : 0, rules.caseBlind ? NameCase::Blind : NameCase::Sensitive, [&](std::size_t first, std::size_t later) {
        warnings << "Warning: taxa " << first + 1 << " and " << later + 1 << " have the same name in " << fileName
                 << '\n';
    });
    for (std::string& name : names) {
        if (rules.quoteNexus && needsNexusQuotes(name)) name = "'" + name + "'";
        if (name.size() < rules.padTo) name.resize(rules.padTo, ' ');
    }
    warnings.flush();
    return names;
}

std::vector<std::string> strictPhylipNames(const std::vector<std::string>& longNames) {
    std::vector<std::string> names;
    names.reserve(longNames.size());
    for (const std::string& name : longNames) names.push_back(unpaddedName(name).substr(0, kStrictPhylipNameWidth));
    makeUnique(names, kStrictPhylipNameWidth, NameCase::Sensitive, [](std::size_t, std::size_t) {});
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
