#include "output/support_files.h"

#include <cstdio>

#include "output/csv_cells.h"

namespace kelvoran {
namespace {

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    // A GC that is zero within rounding is written without a sign.
    return std::string(text) == "-0.0" ? "0.0" : text;
}

}  // namespace

std::string supportTable(const std::vector<ConversionSummary::GroupSupport>& groups,
                         const std::vector<std::string>& treeNames) {
    std::string text = "group,frequency,gc,taxa,names\r\n";
    std::size_t number = 0;
    for (const auto& group : groups) {
        std::string taxa, names;
        for (std::int32_t t : group.taxa) {
            if (!taxa.empty()) {
                taxa += ' ';
                names += '|';
            }
            taxa += std::to_string(t + 1);
            const auto index = static_cast<std::size_t>(t);
            names += index < treeNames.size() ? csvName(treeNames[index]) : std::to_string(t + 1);
        }
        text += std::to_string(++number) + ',' + oneDecimal(group.frequency) + ',' + oneDecimal(group.gc) + ',' + taxa +
                ',' + csvField(names) + "\r\n";
    }
    return text;
}

}  // namespace kelvoran
