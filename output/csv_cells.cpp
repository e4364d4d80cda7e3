#include "output/csv_cells.h"

namespace kelvoran {

std::string csvName(std::string_view name) {
    static constexpr std::string_view kFormulaStarts = "=+-@\t\r\"";
    if (name.empty() || kFormulaStarts.find(name.front()) == std::string_view::npos) return std::string(name);
    std::string guarded = "'";
    guarded += name;
    return guarded;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace kelvoran
