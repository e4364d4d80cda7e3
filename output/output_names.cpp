#include "output/output_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace kelvoran {
namespace {

bool unsafeInOutput(unsigned char c) {
    if (c <= 32 || c == 127) return true;  // blank and control characters
    // ";" and "," can only come from a quoted NEXUS name.
    static constexpr std::string_view kPunctuation = "()[]{}'\"`:=*/\\<>;,";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string withoutTrailingBlanks(const std::string& name) {
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

void warnChanged(std::ostream& warnings, const std::string& original, const std::string& written) {
    warnings << "Warning: taxon name changed for output: " << original << " -> " << written << '\n';
}

}  // namespace

std::vector<std::string> displayNames(const Matrix& matrix, bool outgroupRow) {
    std::vector<std::string> names;
    names.reserve(matrix.names.size() + 1);
    for (const std::string& name : matrix.names) {
        names.push_back(name.substr(0, std::min(name.size(), kNameWidth)));
        names.back().resize(kNameWidth, ' ');
    }
    if (outgroupRow) {
        names.emplace_back("Out");
        names.back().resize(kNameWidth, ' ');
    }
    return names;
}

std::string safeName(const std::string& name) {
    std::string safe = withoutTrailingBlanks(name);
    for (char& c : safe) {
        if (unsafeInOutput(static_cast<unsigned char>(c))) c = '_';
    }
    return safe;
}

std::vector<std::string> renamedForOutput(const std::vector<std::string>& stored, bool nexusNames,
                                          std::string (*safe)(const std::string&), std::ostream& warnings) {
    std::vector<std::string> names;
    names.reserve(stored.size());
    std::unordered_set<std::string> seen;
    for (const std::string& name : stored) {
        const std::string original = withoutTrailingBlanks(name);
        std::string written = safe(name);
        std::string expected = original;
        if (nexusNames) std::replace(expected.begin(), expected.end(), ' ', '_');
        if (written != expected) warnChanged(warnings, original, written);
        if (!seen.insert(written).second) {
            warnings << "Warning: duplicate taxon name in output: " << written << '\n';
        }
        names.push_back(std::move(written));
    }
    warnings.flush();
    return names;
}

std::vector<std::string> namesForOutput(const std::vector<std::string>& stored, bool nexusNames,
                                        std::ostream& warnings) {
    std::vector<std::string> names = renamedForOutput(stored, nexusNames, safeName, warnings);
    for (std::string& name : names) name.resize(kNameWidth, ' ');
    return names;
}

std::vector<std::string> namesForCommaFiles(const std::vector<std::string>& stored, std::ostream& warnings) {
    std::vector<std::string> names = stored;
    for (std::string& name : names) {
        if (name.find_first_of(",;") == std::string::npos) continue;
        std::string original = withoutTrailingBlanks(name);
        std::replace_if(name.begin(), name.end(), [](char c) { return c == ',' || c == ';'; }, '_');
        warnChanged(warnings, original, withoutTrailingBlanks(name));
    }
    warnings.flush();
    return names;
}

}  // namespace kelvoran
