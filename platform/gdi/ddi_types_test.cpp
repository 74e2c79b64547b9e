#include "platform/gdi/ddi_types.h"

#include <gtest/gtest.h>

namespace {

// The combined codes drivers write as numbers must be the sums of the named
// flags (sizes and offsets are asserted where the records are declared).
TEST(DdiTypes, CombinedCodesAreTheNamedFlags) {
  struct Case {
    const char* what;
    ULONG combined;
    ULONG named;
  };
  const Case cases[] = {
      {"raster hooks", 0x42B,
       HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_COPYBITS},
      {"vector hooks", 0x4EB,
       HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_COPYBITS |
           HOOK_FILLPATH | HOOK_STROKEANDFILLPATH},
      {"graphics caps", 0x40002410,
       GCAPS_FONT_RASTERIZER | GCAPS_DONTJOURNAL | GCAPS_MONO_DITHER | GCAPS_HALFTONE},
      {"path caps", 0xF,
       GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL},
      {"font info", 0x82010, FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS | FM_INFO_ARB_XFORMS},
      {"fixed pitch", 0x401000, FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_CONSTANT_WIDTH},
      {"dbcs fixed pitch", 0x10400000, FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH},
      {"24 bits", 5, BMF_24BPP},
      {"complex clip", 3, DC_COMPLEX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.combined, c.named);
  }
}

}  // namespace
