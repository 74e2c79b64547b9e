// Test helper: a job of the colour sample model ready for the drawing back
// ends: the blit test job's band, virtual printer and blit state, with the
// colour judgement and conversion objects, and a 1-bit device surface of the
// band's size whose DrvCopyBits is the driver's, so that the engine's
// halftoned images come back into the band.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/job/RmJobData.h"
#include "driver/render/BltDraw.h"
#include "driver/render/ColorCnv.h"
#include "driver/render/ColorJud.h"
#include "driver/render/OutImg.h"
#include "driver/render/Pat.h"
#include "driver/render/TxtDraw.h"
#include "driver/render/testing/BandTestSupport.h"
#include "driver/render/testing/BltTestJob.h"
#include "platform/gdi/testing/sink_driver.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace draw_test {

inline constexpr LONG kBandWidth = 64;
inline constexpr LONG kBandRows = 16;

struct DrawTestJob {
  blt_test::BltTestJob base;
  std::unique_ptr<platform::gdi::testing::SinkDevice> device;
  int copyBitsCalls = 0;
  int textOutCalls = 0;
  int enumeratedRuns = 0;  // text runs without a GLYPHPOS array

  // A band of the given size (the default one, kBandWidth x kBandRows, for
  // most tests).
  explicit DrawTestJob(LONG width = kBandWidth, LONG rows = kBandRows)
      : base(static_cast<DWORD>(width), static_cast<DWORD>(rows)) {
    if (!base.ok()) return;
    RmJobObjects& o = base.t->pdev.objects;
    EXPECT_EQ(ColorCnvCreate(&o.colorCnv, &base.t->pdev.settings, nullptr, nullptr), 0);
    EXPECT_EQ(ColorJudCreate(&o.colorJud), 0);
    EXPECT_EQ(base.createBlt(), 0);
    device = platform::gdi::testing::SinkDevice::create(
        width, rows, 600, 7,
        [this](SURFOBJ* t, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
          ++copyBitsCalls;
          return DrvCopyBitsImpl(t, s, c, x, r, p);
        },
        [this](SURFOBJ* so, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
               RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
          ++textOutCalls;
          if (string != nullptr && string->pgp == nullptr) ++enumeratedRuns;
          return DrvTextOutImpl(so, string, font, clip, extra, opaque, fore, opaqueBrush, origin,
                                mix);
        });
    if (device) device->surface()->dhpdev = reinterpret_cast<DHPDEV>(pdev());
  }
  ~DrawTestJob() {
    if (!base.ok()) return;
    RmJobObjects& o = base.t->pdev.objects;
    PatFreeBrushBitmap(job());
    OutImgFreeCapture(job());
    ColorCnvDestroy(&o.colorCnv);
    ColorJudDestroy(&o.colorJud);
  }
  bool ok() const { return base.ok() && device != nullptr; }
  RmPdev* pdev() { return base.pdev(); }
  RmJobData* job() { return base.job.get(); }
  SURFOBJ* surface() { return device->surface(); }
  PageOutputParams& page() { return base.job->page; }
  bool ink(LONG x, LONG y) const {
    return band_test::PlaneInk(base.plane, base.job->page.rowBytes, x, y);
  }
  int inkCount() const {
    int n = 0;
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x) n += ink(x, y) ? 1 : 0;
    return n;
  }
  void clear() { std::fill(base.plane.begin(), base.plane.end(), BYTE{0}); }
  // Vector paths on (flag items 1311 and 1345).
  void enableVectorPaths() {
    EXPECT_EQ(base.t->set(1311, 1), 0);
    EXPECT_EQ(base.t->set(1345, 1), 0);
  }
};

// How a drawing covered the pixels it should ink in a plane: none of them,
// some (a halftone), or all.
enum class Coverage { kNone, kHalftone, kSolid };

inline Coverage CoverageOf(int inked, int pixels) {
  if (inked == 0) return Coverage::kNone;
  return inked == pixels ? Coverage::kSolid : Coverage::kHalftone;
}

// A page-file band of two planes, split by red, with the conversion entry
// of the colour-to-monochrome library.
struct PageFileJob : DrawTestJob {
  std::vector<BYTE> red;
  explicit PageFileJob(LONG width = kBandWidth, LONG rows = kBandRows) : DrawTestJob(width, rows) {
    if (!ok()) return;
    PageOutputParams& p = page();
    red.assign(p.planeBytes, 0);
    p.redPlane = red.data();
    p.planeMode = 1;
    p.colourSplit = 1;
    p.splitByRed = 1;
    p.redLimit = 200;
    p.blackConvType = p.redConvType = 2;  // threshold
    p.blackConvThreshold = p.redConvThreshold = 128;
  }
  bool redInk(LONG x, LONG y) const {
    return band_test::PlaneInk(red, base.job->page.rowBytes, x, y);
  }
};

// A white 1-bit engine bitmap of the band's size (by default), for the
// engine's drawing of what a test draws into the band.
inline std::unique_ptr<platform::gdi::testing::TestBitmap> BlankEngineBitmap(
    LONG width = kBandWidth, LONG rows = kBandRows) {
  auto bitmap = std::make_unique<platform::gdi::testing::TestBitmap>(width, rows, BMF_1BPP);
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < width; ++x) bitmap->set(x, y, 1);
  return bitmap;
}

}  // namespace draw_test
