#pragma once

namespace kelvoran {

class Converter;

// One weight per source character into characterWeights; clears
// fractionalWeights (with its notice) when no character gets a weight.
void computeFractionalWeights(Converter& converter);

}  // namespace kelvoran
