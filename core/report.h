#pragma once

// Report and StreamReport are declared with the public API.
#include "core/kelvoran.h"
