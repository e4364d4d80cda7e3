#pragma once

// Shared by the search tests: running a search that must not fail, and trees
// as sets of taxon masks.

#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "search/search.h"

namespace kelvoran::test_support {

inline SearchResult searchOrFail(int taxa, const std::vector<WeightedStatement>& statements, const SearchSettings& settings) {
    auto outcome = searchTrees(taxa, statements, settings);
    if (auto* error = std::get_if<SearchError>(&outcome)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<SearchResult>(std::move(outcome));
}

inline std::vector<std::uint32_t> clusterMasks(const Tree& tree) {
    std::vector<std::uint32_t> masks;
    for (const auto& cluster : tree.clusters()) {
        std::uint32_t mask = 0;
        for (auto t : cluster) mask |= std::uint32_t{1} << t;
        masks.push_back(mask);
    }
    std::sort(masks.begin(), masks.end());
    return masks;
}

inline SearchSettings settingsFor(SearchMethod method) {
    SearchSettings settings;
    settings.method = method;
    return settings;
}

}  // namespace kelvoran::test_support
