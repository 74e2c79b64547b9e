// The base of the format headers lives in the core, so the codec headers
// below this library can derive from it.
#pragma once

#include "raster/core/RstPrivateHeader.h"
