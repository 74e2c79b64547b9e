// Temporary: answers every escape with 0 (not supported) until the escapes
// land.
#include "driver/render/Escape.h"

ULONG DrvEscapeImpl(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
