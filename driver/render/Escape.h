// The escapes of the graphics library (DrvEscape).
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

ULONG DrvEscapeImpl(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
