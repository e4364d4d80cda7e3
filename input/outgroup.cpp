/*
 * Finds the "Out" taxon of a matrix by name and, when no taxon has that name, can offer names
 * close to it. nameOutgroup compares each name with sameName; if the index is still -1 after the
 * scan, it ends the run with the illegal-value exit code. nearestNames compares loose forms of the
 * names (lower case, blank as "_") by edit distance and by prefix, and nearestNamesHint joins its
 * picks into one sentence. The hint is built only on that failure and only when the caller asks
 * for it.
 */
#include "input/outgroup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/edit_distance.h"
#include "core/failure.h"
#include "core/printable.h"

namespace kelvoran {
namespace {

// For NEXUS names "_" stands for a blank, so either matches the other.
bool sameName(std::string_view name, std::string_view wanted, bool nexusNames) {
    // Names of different lengths never match. "_" and blank are one byte each, so treating them as
    // one keeps the lengths equal.
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = name[i];
        char b = wanted[i];
        // Without nexusNames the bytes must be equal, so "Homo_sapiens" and "Homo sapiens" are
        // different names.
        if (nexusNames) {
            if (a == '_') a = ' ';
            if (b == '_') b = ' ';
        }
        if (a != b) return false;
    }
    return true;
}

// Lower case, with "_" for a blank: a slip of case or of the blank's
// spelling is no different name to the user.
std::string loose(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        // Only ASCII capitals are lowered and other bytes pass unchanged, so the result does not
        // depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == ' ') c = '_';
    }
    return text;
}

constexpr std::size_t kLargestSlip = 2;
constexpr std::size_t kNamesOffered = 3;

}  // namespace

std::vector<std::string> nearestNames(const std::vector<std::string>& names, std::string_view wanted) {
    const std::string asked = loose(wanted);
    struct Candidate {
        std::size_t distance;
        std::size_t row;
    };
    std::vector<Candidate> candidates;
    for (std::size_t row = 0; row < names.size(); ++row) {
        const std::string name = loose(names[row]);
        const std::size_t distance = editDistance(asked, name);
        // The genus alone for "Genus_species", or a slip of a letter or two
        // (but not a short word replaced whole).
        const bool part = !asked.empty() && (name.starts_with(asked) || asked.starts_with(name));
        // Worked cases: "homo_sapiens" against "homo_sapeins" has distance 2 and a shorter length
        // of 12, and 3 < 12, so it is a slip. "ab" against "cd" has distance 2, but 3 < 2 fails,
        // so a short word replaced whole is not offered. An empty asked is never a part, because
        // every name starts with "".
        const bool slip = distance <= kLargestSlip && distance + 1 < std::min(asked.size(), name.size());
        if (part || slip) candidates.push_back({distance, row});
    }
    // stable_sort keeps file order among equal distances. A prefix match may have a large distance
    // and then sorts after the slips.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    std::vector<std::string> nearest;
    // At most kNamesOffered names are kept, each in its spelling from the file rather than its
    // loose form.
    for (std::size_t i = 0; i < candidates.size() && i < kNamesOffered; ++i) nearest.push_back(names[candidates[i].row]);
    return nearest;
}

std::string nearestNamesHint(const std::vector<std::string>& names, std::string_view wanted) {
    const std::vector<std::string> nearest = nearestNames(names, wanted);
    if (nearest.empty()) return "";
    std::string hint = "Did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        // Three names give "A, B or C", two give "A or B", and one gives just "A".
        if (i > 0) hint += i + 1 == nearest.size() ? " or " : ", ";
        hint += printable(nearest[i]);
    }
    return hint + "?";
}

void nameOutgroup(Matrix& m, std::string_view wanted, Report& report, bool offerNearest) {
    for (std::size_t i = 0; i < m.names.size(); ++i) {
        // There is no break, so when names repeat, the last matching taxon becomes the outgroup.
        if (sameName(m.names[i], wanted, m.nexusNames)) m.outgroupIndex = static_cast<std::int32_t>(i);
    }
    if (m.outgroupIndex == -1) {
        std::string message = "\"Out\" taxon specified by user: " + printable(wanted) + " not found in the input file.";
        const std::string hint = offerNearest ? nearestNamesHint(m.names, wanted) : "";
        if (!hint.empty()) message += "\n" + hint;
        fail(exit_code::kIllegalValue, message);
    }
    // The index is stored counting from 0 and reported counting from 1.
    report.out() << "\"Out\" taxon specified: " << printable(wanted) << ", number: " << (m.outgroupIndex + 1) << std::endl;
    report.out() << "Only characters with valid \"Out\" taxon will be printed." << std::endl;
}

}  // namespace kelvoran
