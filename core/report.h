#pragma once

// Report and StreamReport are declared with the public API.
#include "kelvoran/kelvoran.h"
