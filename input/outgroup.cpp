#include "input/outgroup.h"

#include <string>

#include "core/failure.h"

namespace kelvoran {
namespace {

// For NEXUS names "_" stands for a blank, so either matches the other.
bool sameName(std::string_view name, std::string_view wanted, bool nexusNames) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = name[i];
        char b = wanted[i];
        if (nexusNames) {
            if (a == '_') a = ' ';
            if (b == '_') b = ' ';
        }
        if (a != b) return false;
    }
    return true;
}

}  // namespace

void nameOutgroup(Matrix& m, std::string_view wanted, Report& report) {
    for (std::size_t i = 0; i < m.names.size(); ++i) {
        if (sameName(m.names[i], wanted, m.nexusNames)) m.outgroupIndex = static_cast<std::int32_t>(i);
    }
    if (m.outgroupIndex == -1) {
        fail(exit_code::kIllegalValue, "\"Out\" taxon specified by user: " + std::string(wanted) + " not found in the input file.");
    }
    report.out() << "\"Out\" taxon specified: " << wanted << ", number: " << (m.outgroupIndex + 1) << std::endl;
    report.out() << "Only characters with valid \"Out\" taxon will be printed." << std::endl;
}

}  // namespace kelvoran
