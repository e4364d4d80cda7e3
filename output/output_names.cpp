#include "output/output_names.h"

#include <string_view>
#include <unordered_set>

#include "converter/converter.h"
#include "input/matrix_reader.h"

namespace kelvoran {
namespace {

bool unsafeInOutput(unsigned char c) {
    if (c <= 32 || c == 127) return true;  // blank and control characters
    static constexpr std::string_view kPunctuation = "()[]{}'\"`:=*/\\<>";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string withoutTrailingBlanks(const std::string& name) {
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

}  // namespace

std::string safeName(const std::string& name) {
    std::string safe = withoutTrailingBlanks(name);
    for (char& c : safe) {
        if (unsafeInOutput(static_cast<unsigned char>(c))) c = '_';
    }
    return safe;
}

std::vector<std::string> namesForOutput(const Converter& converter) {
    std::vector<std::string> names(static_cast<std::size_t>(converter.outputTaxonCount));
    std::unordered_set<std::string> seen;
    for (std::size_t r = 0; r < names.size(); ++r) {
        const std::string& stored = converter.taxonNames[r];
        std::string original = withoutTrailingBlanks(stored);
        std::string written = safeName(stored);
        if (written != original) {
            converter.err() << "Warning: taxon name changed for output: " << original << " -> " << written << '\n';
        }
        if (!seen.insert(written).second) {
            converter.err() << "Warning: duplicate taxon name in output: " << written << '\n';
        }
        names[r] = written == original ? stored : written;
        names[r].resize(kNameWidth, ' ');
    }
    converter.err().flush();
    return names;
}

}  // namespace kelvoran
