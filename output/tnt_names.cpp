#include "output/tnt_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "output/output_names.h"

namespace kelvoran {
namespace {

constexpr std::string_view kTntSyntax = ";,&";

std::string tntSafeName(const std::string& name) {
    std::string safe = safeName(name);
    for (char& c : safe) {
        if (kTntSyntax.find(c) != std::string_view::npos) c = '_';
    }
    if (safe.empty()) safe.assign(1, '_');
    return safe;
}

std::string withoutTrailingBlanks(const std::string& name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

}  // namespace

std::vector<std::string> tntNames(const std::vector<std::string>& names75, bool nexusNames, std::ostream& warnings) {
    std::vector<std::string> names;
    names.reserve(names75.size());
    std::unordered_set<std::string> seen;
    for (const std::string& stored : names75) {
        const std::string original = withoutTrailingBlanks(stored);
        std::string written = tntSafeName(stored);
        std::string expected = original;
        if (nexusNames) std::replace(expected.begin(), expected.end(), ' ', '_');
        if (written != expected) {
            warnings << "Warning: taxon name changed for output: " << original << " -> " << written << '\n';
        }
        if (!seen.insert(written).second) {
            warnings << "Warning: duplicate taxon name in output: " << written << '\n';
        }
        names.push_back(std::move(written));
    }
    warnings.flush();
    return names;
}

}  // namespace kelvoran
