/*
 * Checks the engine's drawing calls against a SinkDevice, whose callback plays the driver's copy
 * hook and records what reaches it. One test makes that callback re-enter the engine, one measures
 * the strips of a large halftone, and one asks for raster operations with and without a need to
 * read the target.
 */
#include "platform/gdi/eng_fallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/sink_driver.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using platform::gdi::kMaxFallbackDepth;
using platform::gdi::kMaxStripBytes;
using platform::gdi::testing::SinkDevice;
using Bitmap = platform::gdi::testing::TestBitmap;

// A driver whose DrvCopyBits hands every call straight back to the engine
// recurses without end; the depth guard fails it.
TEST(Fallback, RunawayRecursionFails) {
  int calls = 0;
  auto device = SinkDevice::create(
      64, 64, 600, 7, [&](SURFOBJ* t, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
        ++calls;
        return EngCopyBits(t, s, c, x, r, p);
      });
  ASSERT_TRUE(device);
  Bitmap image(16, 16, BMF_1BPP);
  RECTL rect{0, 0, 16, 16};
  POINTL pt{0, 0};
  // Cleared first, so the code checked below can only have been set by the failing call.
  SetLastError(0);
  EXPECT_FALSE(EngCopyBits(device->surface(), image.so(), nullptr, nullptr, &rect, &pt));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The guard admits depths 0 to 7, so the driver is expected to run eight times before an engine
  // call fails ahead of reaching it.
  EXPECT_EQ(calls, kMaxFallbackDepth);
}

// A page-sized halftone reaches the driver as 1-bit strips of at most the
// strip bound that cover the target once.
TEST(Fallback, HalftonedPageGoesOutInBoundedStrips) {
  // At one bit a pixel, a row of 4961 needs 621 bytes, so 3000 rows come to over 1.8 million. The
  // test relies on this exceeding kMaxStripBytes, since it expects more than one strip.
  const LONG kW = 4961, kH = 3000;
  std::vector<int> covered(std::size_t(kW) * 4, 0);  // a sample of rows
  std::uint64_t pixels = 0;
  int strips = 0;
  bool formats_ok = true;
  auto device = SinkDevice::create(
      kW, kH, 600, 7, [&](SURFOBJ*, SURFOBJ* s, CLIPOBJ*, XLATEOBJ* x, RECTL* r, POINTL* p) {
        ++strips;
        // Gathered in a flag and checked once after the call, so a bad strip does not report a
        // failure for each repeat.
        formats_ok = formats_ok && s->iBitmapFormat == BMF_1BPP && s->cjBits <= kMaxStripBytes &&
                     x == nullptr && p->x == 0 && p->y == 0;
        // The sum alone would miss an overlap that makes up for a gap of the same size; the
        // per-pixel counts on the four sampled rows catch that there.
        pixels += std::uint64_t(r->right - r->left) * std::uint64_t(r->bottom - r->top);
        for (LONG y : {0L, 1234L, 2999L, 1500L})
          if (y >= r->top && y < r->bottom)
            for (LONG i = r->left; i < r->right; ++i)
              ++covered[std::size_t(y == 0 ? 0 : y == 1234 ? 1 : y == 2999 ? 2 : 3) * kW + i];
        return TRUE;
      });
  ASSERT_TRUE(device);
  Bitmap grey(800, 500, BMF_8BPP);
  RECTL to{0, 0, kW, kH}, from{0, 0, 800, 500};
  ASSERT_TRUE(EngStretchBlt(device->surface(), grey.so(), nullptr, nullptr, nullptr, nullptr,
                            nullptr, &to, &from, nullptr, HALFTONE));
  EXPECT_TRUE(formats_ok);
  EXPECT_GT(strips, 1);
  EXPECT_EQ(pixels, std::uint64_t(kW) * kH);
  for (int c : covered) ASSERT_EQ(c, 1);
}

// The first rop mixes the brush with the pixels already on the target, which the engine cannot
// read back from this device, so the call must fail with an error.
TEST(Fallback, RopsThatReadTheDeviceAreRefused) {
  auto device = SinkDevice::create(
      64, 64, 600, 7,
      [](SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return TRUE; });
  ASSERT_TRUE(device);
  auto brush = platform::gdi::EngBrush::create_solid(0);
  RECTL rect{0, 0, 10, 10};
  POINTL org{0, 0};
  SetLastError(0);
  EXPECT_FALSE(EngBitBlt(device->surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                         nullptr, brush.get(), &org, 0x5A5A));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Leaving the target alone needs no reading.
  EXPECT_TRUE(EngBitBlt(device->surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                        nullptr, nullptr, nullptr, 0xAAAA));
}

}  // namespace
