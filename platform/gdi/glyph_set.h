// EngComputeGlyphSet: the glyph set of a run of single-byte character codes
// in a code page (0: the ANSI page). Each code the page's decoder defines on
// its own maps its character to the glyph handle equal to the code; codes
// the page leaves undefined and lead bytes are left out, and where two codes
// give one character the lower code keeps it. The result is one block
// (FD_GLYPHSET, its runs, then their handle arrays) freed with EngFreeMem.
#pragma once

#include "platform/gdi/ddi_types.h"

extern "C" {
// Null for a count outside 1..65536, codes beyond 255, an unknown page or
// no memory.
FD_GLYPHSET* EngComputeGlyphSet(INT code_page, INT first_char, INT count);
}
