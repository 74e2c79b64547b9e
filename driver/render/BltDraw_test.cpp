/*
 * Blits small bitmaps into the band planes of an in-memory job and checks the ink pixel by pixel.
 * Expected results are either computed from the source and the clip or drawn by the platform's
 * EngBitBlt into a 1-bit bitmap of the band's size. The two sides store ink differently: a set bit
 * in the band plane is ink, while pixel 0 of the engine bitmap is. A call that needs halftoning
 * comes back through DrvCopyBitsImpl, so the tests also watch the count of those calls, the
 * capture state and the release of the capture planes.
 */
#include "driver/render/BltDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "driver/render/Cmd.h"
#include "driver/render/OutImg.h"
#include "driver/render/Pat.h"
#include "driver/render/testing/DrawTestJob.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using draw_test::DrawTestJob;
using draw_test::kBandRows;
using draw_test::kBandWidth;
using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngXlate;
using platform::gdi::testing::TestBitmap;

// A 1-bit source in (black, white), all of one value or random.
std::unique_ptr<TestBitmap> MonoSource(LONG w, LONG h, int fill, std::mt19937* rng = nullptr) {
  // With a generator, fill is ignored and one number is drawn for each pixel, row by row. The
  // picture then depends on the seed and on the numbers drawn before, so adding a draw changes the
  // pictures that follow.
  auto b = std::make_unique<TestBitmap>(w, h, BMF_1BPP);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      b->set(x, y, rng != nullptr ? (*rng)() & 1 : static_cast<ULONG>(fill));
  return b;
}

// The callers here pass black, mid grey and white, whose three colour bytes are equal, so the byte
// order of the colour doesn't matter.
std::unique_ptr<TestBitmap> ColourSource(LONG w, LONG h, ULONG rgb) {
  auto b = std::make_unique<TestBitmap>(w, h, BMF_24BPP);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) b->set(x, y, rgb);
  return b;
}

// Covers the calls that end before drawing, where the results differ: success for a blit that
// keeps the target, failure with an error code for a missing argument, and 0 or 1 from BltCore by
// the job's state.
TEST(DrvBitBltImpl, NoOperationAndMissingArguments) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  RECTL rect{0, 0, 16, 16};
  // Both bytes of 0xAAAA are the ROP3 that leaves the target as it is, so the call succeeds
  // without source or brush.
  EXPECT_TRUE(DrvBitBltImpl(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                            nullptr, nullptr, nullptr, 0xAAAA));
  EXPECT_EQ(t.inkCount(), 0);
  // Cleared first, so that the code read below must come from the next call.
  SetLastError(0);
  EXPECT_FALSE(DrvBitBltImpl(nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                             nullptr, nullptr, 0x0000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvBitBltImpl(t.surface(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 0x0000));
  // A failed job draws nothing; the engine then fails on the device too.
  t.pdev()->ddiState |= kDdiJobFailed;
  // BltCore is called directly because its 0 means only that the call was not drawn here;
  // DrvBitBltImpl could still hand it to the engine.
  EXPECT_EQ(BltCore(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, &rect, nullptr, nullptr,
                    nullptr, nullptr, 0x0000),
            0);
  // An assignment, which also clears the failed bit set above. With that bit left in place, the
  // case would not show the skip bit alone.
  t.pdev()->ddiState = kDdiDrawingSkipped;
  EXPECT_EQ(BltCore(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, &rect, nullptr, nullptr,
                    nullptr, nullptr, 0x0000),
            1);
  // One count covers all the calls above, since the band is not cleared between them.
  EXPECT_EQ(t.inkCount(), 0);
}

// Black and white fills without a source or a brush, through two separate clip rectangles. Pixels
// inside the fill rectangle but between the clip rectangles must stay as they were.
TEST(DrvBitBltImpl, SolidFillsKeepToAComplexClip) {
  struct Case {
    ROP4 rop;
    bool ink;
  } const cases[] = {{0x0000, true}, {0xFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    // White can only be seen on an inked band, so the plane starts full for 0xFFFF and empty for
    // 0x0000.
    if (!c.ink) std::fill(t.base.plane.begin(), t.base.plane.end(), BYTE{0xFF});
    auto clip = EngClip::create({RECTL{2, 1, 10, 5}, RECTL{20, 8, 30, 12}});
    ASSERT_TRUE(clip);
    // Makes sure that the two rectangles are taken as a complex clip; a simpler clip would go
    // another way.
    ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
    // Larger than both clip rectangles together, so that each edge found in the result comes from
    // the clip and not from the fill.
    RECTL rect{0, 0, 40, 14};
    ASSERT_TRUE(DrvBitBltImpl(t.surface(), nullptr, nullptr, clip.get(), nullptr, &rect, nullptr,
                              nullptr, nullptr, nullptr, c.rop));
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        const bool inside =
            (x >= 2 && x < 10 && y >= 1 && y < 5) || (x >= 20 && x < 30 && y >= 8 && y < 12);
        // Inside the clip the pixel has the colour of the fill, outside it the opposite colour
        // that the band started with.
        ASSERT_EQ(t.ink(x, y), inside ? c.ink : !c.ink) << x << "," << y;
      }
    }
  }
}

// The same pattern copy takes two routes. The hatch is filled through the band without a call
// back, while the mono pattern comes back as an image through DrvCopyBits.
TEST(DrvBitBltImpl, PatternCopyWithHatchHereAndWithAPatternBrushByTheEngine) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto hatch = EngBrush::create_hatch(HS_HORIZONTAL, 0x000000, 0xFFFFFF);
  // Gives the brush its surface and the driver's realisation function before the blit uses it.
  hatch->set_target(t.surface(), &DrvRealizeBrushImpl);
  RECTL rect{0, 0, 32, 16};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvBitBltImpl(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                            nullptr, hatch.get(), &origin, 0xF0F0));
  // Zero calls back show that the engine made no image for the hatch.
  EXPECT_EQ(t.copyBitsCalls, 0);
  // Horizontal lines: rows wholly inked across the rectangle, or blank.
  int lines = 0;
  for (LONG y = 0; y < 16; ++y) {
    int inked = 0;
    for (LONG x = 0; x < 32; ++x) inked += t.ink(x, y) ? 1 : 0;
    // A row partly inked would mean a slanted or broken line, or an edge that is not at column 32.
    EXPECT_TRUE(inked == 0 || inked == 32) << y;
    lines += inked == 32 ? 1 : 0;
    EXPECT_FALSE(t.ink(40, y));
  }
  // Together with the next check this rules out an empty result and a solid fill: of the 16 rows
  // at least one is a line and at least one is blank.
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, 16);
  EXPECT_EQ(t.page().hatchStyle, 0);  // reset after the fill

  // A mono pattern brush: the engine makes the image and hands it back.
  t.clear();
  TestBitmap pattern(8, 8, BMF_1BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) pattern.set(x, y, (x + y) % 2);
  auto mono = EngBrush::create_mono_pattern(pattern.handle(), 0x000000, 0xFFFFFF);
  ASSERT_TRUE(mono);
  mono->set_target(t.surface(), &DrvRealizeBrushImpl);
  ASSERT_TRUE(DrvBitBltImpl(t.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                            nullptr, mono.get(), &origin, 0xF0F0));
  // The exact number of calls is left open, as the engine may hand the image over in more than one
  // piece.
  EXPECT_GT(t.copyBitsCalls, 0);
  // A checkerboard: half of the rectangle inked.
  int inked = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 32; ++x) inked += t.ink(x, y) ? 1 : 0;
  // Pixels with an even x + y are 0 in the pattern and print black, which makes 256 of the 512
  // pixels.
  EXPECT_EQ(inked, 32 * 16 / 2);
  // Back at 0, so a later DrvCopyBits call is not taken for the image of a waiting blit.
  EXPECT_EQ(t.job()->capture.captureState, 0);
}

// Contrasts a source that needs the engine's halftoning with 1-bit sources that are drawn at once.
// The count of calls back tells the two routes apart.
TEST(DrvCopyBitsImpl, ColourGoesBackToTheEngineAndWhiteTablesAreDrawn) {
  // 24 bits in TIFF mode: halftoned by the engine and caught again.
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto black = ColourSource(8, 8, 0x000000);
  RECTL dest{4, 2, 20, 18};  // the source runs out after 8 pixels each way
  POINTL at{0, 0};
  ASSERT_TRUE(DrvCopyBitsImpl(t.surface(), black->so(), nullptr, nullptr, &dest, &at));
  // The test's own call goes straight to the driver function and is not counted; the one counted
  // is the engine's call with the halftoned image.
  EXPECT_EQ(t.copyBitsCalls, 1);
  EXPECT_EQ(t.inkCount(), 8 * 8);
  EXPECT_TRUE(t.ink(4, 2));
  // The last source pixel lands at 4 + 7 = 11 and 2 + 7 = 9. Column 12 is the first without a
  // source pixel and stays blank although the target rectangle reaches to 20.
  EXPECT_TRUE(t.ink(11, 9));
  EXPECT_FALSE(t.ink(12, 9));

  // A 1-bit source with a white entry is drawn here, whatever its order.
  struct Case {
    std::vector<ULONG> table;
    bool zeroIsInk;
  } const cases[] = {{{0xFFFFFF, 0x000000}, false}, {{0x000000, 0xFFFFFF}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zeroIsInk);
    DrawTestJob u;
    ASSERT_TRUE(u.ok());
    // The fixed seed gives both tables the same picture, so only the order of the table differs
    // between the cases.
    std::mt19937 rng(7);
    auto bits = MonoSource(16, 4, 0, &rng);
    auto xlate = EngXlate::create_table(c.table);
    RECTL r{8, 3, 24, 7};
    ASSERT_TRUE(DrvCopyBitsImpl(u.surface(), bits->so(), nullptr, xlate.get(), &r, &at));
    EXPECT_EQ(u.copyBitsCalls, 0);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 16; ++x)
        ASSERT_EQ(u.ink(8 + x, 3 + y), (bits->get(x, y) == 0) == c.zeroIsInk) << x << "," << y;
  }
  // Without a PDEV: nothing to do.
  SURFOBJ bare{};
  // A zeroed surface has a null dhpdev, and the call reports success for it.
  EXPECT_TRUE(DrvCopyBitsImpl(&bare, black->so(), nullptr, nullptr, &dest, &at));
}

// The band and a 1-bit engine bitmap start with the same pixels and take the
// same blit; they must end equal, pixel for pixel.
TEST(DrvBitBltImpl, SourceBlitsEqualTheEnginesOnABitmap) {
  // In order: copy, inverted copy, and, or, exclusive or, black and white. The last two ignore the
  // source that is passed with them, and must still fill the rectangle.
  const ROP4 rops[] = {0xCCCC, 0x3333, 0x8888, 0xEEEE, 0x6666, 0x0000, 0xFFFF};
  enum Source { kBlack, kWhite, kRandom, kBlack24, kWhite24 };
  std::mt19937 rng(2026);
  for (int source = kBlack; source <= kWhite24; ++source) {
    for (ROP4 rop : rops) {
      SCOPED_TRACE(testing::Message() << "source " << source << " rop " << std::hex << rop);
      DrawTestJob t;
      ASSERT_TRUE(t.ok());
      TestBitmap engine(kBandWidth, kBandRows, BMF_1BPP);
      for (LONG y = 0; y < kBandRows; ++y) {
        for (LONG x = 0; x < kBandWidth; ++x) {
          // One random bit goes to both sides. In the plane a row takes 8 bytes with the leftmost
          // pixel in the top bit: x = 10 is byte 1 of its row, mask 0x20.
          const bool ink = (rng() & 1) != 0;
          engine.set(x, y, ink ? 0 : 1);
          if (ink) t.base.plane[y * 8 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
      }
      std::unique_ptr<TestBitmap> src;
      std::unique_ptr<EngXlate> xlate;
      if (source <= kRandom) {
        // A width of 21 is not a multiple of 8, so the last byte of each source row is only partly
        // picture.
        src = MonoSource(21, 9, source == kWhite ? 1 : 0, source == kRandom ? &rng : nullptr);
        xlate = EngXlate::create_table({0x000000, 0xFFFFFF});
      } else {
        src = ColourSource(21, 9, source == kWhite24 ? 0xFFFFFF : 0x000000);
      }
      // Starts at column 5, off a byte boundary, so source bits must be shifted to reach their
      // place in the plane.
      RECTL rect{5, 3, 26, 12};
      POINTL at{0, 0};
      // Every other case inside a complex clip of two rectangles side by side
      // and one below.
      std::unique_ptr<EngClip> clip;
      // The parity of source plus rop spreads the clip over both: 0xCCCC is clipped for sources 0,
      // 2 and 4, and 0x3333 for 1 and 3.
      if ((source + rop) % 2 == 0) {
        // Within the blit this leaves columns 9 to 13 of the upper rows and the whole of rows 7, 8
        // and 11 uncovered, where the old pixels must survive.
        clip = EngClip::create({RECTL{0, 0, 9, 7}, RECTL{14, 0, 20, 7}, RECTL{7, 9, 30, 11}});
        ASSERT_TRUE(clip);
      }
      ASSERT_TRUE(DrvBitBltImpl(t.surface(), src->so(), nullptr, clip.get(), xlate.get(), &rect,
                                &at, nullptr, nullptr, nullptr, rop));
      ASSERT_TRUE(EngBitBlt(engine.so(), src->so(), nullptr, clip.get(), xlate.get(), &rect, &at,
                            nullptr, nullptr, nullptr, rop));
      // Mismatches are counted over the whole band, so a bad case gives one failure with its size,
      // and the remaining cases still run.
      int wrong = 0;
      for (LONG y = 0; y < kBandRows; ++y)
        for (LONG x = 0; x < kBandWidth; ++x) wrong += t.ink(x, y) == engine.ink(x, y) ? 0 : 1;
      EXPECT_EQ(wrong, 0);
      // Whatever route the blit took, it must leave no waiting state and no plane behind for the
      // next one.
      EXPECT_EQ(t.job()->capture.captureState, 0);
      EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
    }
  }
}

// Stencils: a solid black brush through the black of a 1-bit source (0xB8)
// over any target, and through its white (0xE2, drawn by the band as an
// exclusive or of the inverted source) over paper.
TEST(DrvBitBltImpl, BrushThroughSourceEqualsTheEngines) {
  struct Case {
    ROP4 rop;
    bool paperTarget;
  } const cases[] = {{0xB8B8, false}, {0xE2E2, true}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    const ROP4 rop = c.rop;
    SCOPED_TRACE(rop);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    TestBitmap engine(kBandWidth, kBandRows, BMF_1BPP);
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        // The target matters for both operations, because each keeps it where the brush is not let
        // through. The 0xE2 case starts from paper only.
        const bool ink = !c.paperTarget && (rng() & 1) != 0;
        engine.set(x, y, ink ? 0 : 1);
        if (ink) t.base.plane[y * 8 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
    auto src = MonoSource(30, 10, 0, &rng);
    auto xlate = EngXlate::create_table({0x000000, 0xFFFFFF});
    auto brush = EngBrush::create_solid(0);
    // Columns 17 to 46 begin and end inside a byte, so the neighbouring target bits of both edge
    // bytes are checked as well.
    RECTL rect{17, 2, 47, 12};
    POINTL at{0, 0};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBltImpl(t.surface(), src->so(), nullptr, nullptr, xlate.get(), &rect, &at,
                              nullptr, brush.get(), &origin, rop));
    ASSERT_TRUE(EngBitBlt(engine.so(), src->so(), nullptr, nullptr, xlate.get(), &rect, &at,
                          nullptr, brush.get(), &origin, rop));
    int wrong = 0;
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x) wrong += t.ink(x, y) == engine.ink(x, y) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
  }
}

// A grey brush through a source is drawn in three passes over copies of the
// captured image: the grey lands only on the source's black, halftoned.
TEST(DrvBitBltImpl, GreyBrushThroughSourceStaysInsideTheSource) {
  // A black-and-white source is drawn once; one whose dark entry is a
  // colour takes the three passes.
  const std::vector<ULONG> tables[] = {{0x000000, 0xFFFFFF}, {0x000080, 0xFFFFFF}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table[0]);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    // White with a black block of 16 by 8 pixels, from column 8, row 4; the block is where the
    // brush may print.
    auto src = MonoSource(32, 16, 1);
    for (LONG y = 4; y < 12; ++y)
      for (LONG x = 8; x < 24; ++x) src->set(x, y, 0);
    auto xlate = EngXlate::create_table(table);
    auto brush = EngBrush::create_solid(0x808080);
    t.page().blackHalftone = 1;  // greys are halftoned, not made solid
    RECTL rect{0, 0, 32, 16};
    POINTL at{0, 0};
    ASSERT_TRUE(DrvBitBltImpl(t.surface(), src->so(), nullptr, nullptr, xlate.get(), &rect, &at,
                              nullptr, brush.get(), nullptr, 0xB8B8));
    int inside = 0;
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        // The column is tested first, so pixels to the right of the source are not looked up and
        // count as not black.
        const bool black = x < 32 && src->get(x, y) == 0;
        if (!black) {
          ASSERT_FALSE(t.ink(x, y)) << x << "," << y;
        }
        inside += black && t.ink(x, y) ? 1 : 0;
      }
    }
    // Some but not all of the 128 block pixels are inked: none would mean a lost brush, all of
    // them a grey made solid.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, 16 * 8);
    EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
    EXPECT_EQ(t.job()->capture.captureState, 0);
  }
}

// Records the capture state at three moments: before the blit, while the engine hands the image
// back, and after the blit.
TEST(DrvBitBltImpl, ColourSourceIsCapturedHalftonedAndReleased) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  std::vector<int> states;
  std::vector<int> seen;
  t.device.reset();
  // Replaces the fixture's device by one whose callback notes the capture state before it passes
  // the call on to the driver.
  t.device = platform::gdi::testing::SinkDevice::create(
      kBandWidth, kBandRows, 600, 7,
      [&](SURFOBJ* s, SURFOBJ* src, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
        seen.push_back(t.job()->capture.captureState);
        return DrvCopyBitsImpl(s, src, c, x, r, p);
      });
  ASSERT_TRUE(t.device);
  // The new device has a new surface, which must point at the PDEV again; DrvCopyBitsImpl does
  // nothing for a surface without one.
  t.surface()->dhpdev = reinterpret_cast<DHPDEV>(t.pdev());
  auto grey = ColourSource(32, 16, 0x808080);
  RECTL rect{0, 0, 32, 16};
  POINTL at{0, 0};
  int inked[2] = {};
  const ROP4 rops[2] = {0xCCCC, 0x3333};
  for (int i = 0; i < 2; ++i) {
    t.clear();
    states.push_back(t.job()->capture.captureState);
    ASSERT_TRUE(DrvBitBltImpl(t.surface(), grey->so(), nullptr, nullptr, nullptr, &rect, &at,
                              nullptr, nullptr, nullptr, rops[i]));
    states.push_back(t.job()->capture.captureState);
    EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
    EXPECT_EQ(t.job()->capture.capturePlane2, nullptr);
    inked[i] = t.inkCount();
  }
  // Idle before and after both blits. The states seen by the callback are checked next: one call
  // for each blit, made while the state is 1.
  EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  // A halftone of mid grey, and its inverse under NOTSRCCOPY.
  EXPECT_GT(inked[0], 32 * 16 / 4);
  EXPECT_LT(inked[0], 32 * 16 * 3 / 4);
  // The two results must complement each other exactly, so the halftone has to come out the same
  // both times.
  EXPECT_EQ(inked[0] + inked[1], 32 * 16);
}

// The engine hands a large image over in strips of rows: while a blit
// waits, a strip that continues the captured image below it is joined to it.
TEST(DrvCopyBitsImpl, StripsOfAWaitingBlitAreJoined) {
  // The first strip covers rows 2 to 5. A second one from row 6 continues it and gives 8 captured
  // rows; one from row 7 leaves a gap, and the capture stays at 4 rows.
  struct Case {
    LONG secondTop;
    int inked;  // after the blit draws the capture
  } const cases[] = {{6, 16 * 8}, {7, 16 * 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondTop);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    auto black = MonoSource(16, 4, 0);
    POINTL at{0, 0};
    // Set by hand in place of a waiting blit; in this state DrvCopyBitsImpl keeps the image
    // instead of drawing it.
    t.job()->capture.captureState = 1;
    RECTL first{8, 2, 24, 6};
    RECTL second{8, c.secondTop, 24, c.secondTop + 4};
    ASSERT_TRUE(DrvCopyBitsImpl(t.surface(), black->so(), nullptr, nullptr, &first, &at));
    ASSERT_TRUE(DrvCopyBitsImpl(t.surface(), black->so(), nullptr, nullptr, &second, &at));
    EXPECT_EQ(t.inkCount(), 0);
    // At 16 pixels a row, 128 inked pixels stand for a height of 8 and 64 for a height of 4.
    EXPECT_EQ(t.job()->capture.captureImage.height, static_cast<DWORD>(c.inked / 16));
    // Moves on from waiting, so that BltCore draws what was captured.
    t.job()->capture.captureState = 2;
    RECTL whole{8, 2, 24, 10};
    RECTL copy = whole;
    ASSERT_EQ(BltCore(t.surface(), black->so(), nullptr, nullptr, nullptr, &whole, &copy, &at,
                      nullptr, nullptr, nullptr, 0xCCCC),
              1);
    // The target is 8 rows high in both cases, but only captured rows are inked: the strip that
    // was not joined adds nothing.
    EXPECT_EQ(t.inkCount(), c.inked);
    // The capture was set up by hand, so the test releases it and resets the state itself.
    OutImgFreeCapture(t.job());
    t.job()->capture.captureState = 0;
  }
}

// In a ROP4 the low byte applies where the mask is 1 and the high byte where it is 0. 0xAACC
// copies the source over the whole rectangle once the mask is dropped; 0xCCAA keeps the mask and
// copies only at its zeros.
TEST(DrvBitBltImpl, MaskIsDroppedUnlessTheLowByteKeepsTheTarget) {
  struct Case {
    ROP4 rop;
  } const cases[] = {{0xAACC}, {0xCCAA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    TestBitmap engine(kBandWidth, kBandRows, BMF_1BPP);
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x) engine.set(x, y, 1);
    auto src = MonoSource(16, 8, 0);
    // Zero below and, after the loop, one in the upper four rows, so the halves of the rectangle
    // show which byte was applied.
    auto mask = MonoSource(16, 8, 0);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 16; ++x) mask->set(x, y, 1);
    auto xlate = EngXlate::create_table({0x000000, 0xFFFFFF});
    RECTL rect{8, 4, 24, 12};
    POINTL at{0, 0};
    const BOOL drawn = DrvBitBltImpl(t.surface(), src->so(), mask->so(), nullptr, xlate.get(),
                                     &rect, &at, &at, nullptr, nullptr, c.rop);
    // The engine's own drawing of the call, with the mask as the call left it.
    // Without the mask the low byte is the whole operation.
    SURFOBJ* kept = (c.rop & 0xFF) == 0xAA ? mask->so() : nullptr;
    // Repeats the low byte in both halves: 0xCC * 0x101 = 0xCCCC, a plain copy that needs no mask.
    const ROP4 rop = kept != nullptr ? c.rop : (c.rop & 0xFF) * 0x101;
    ASSERT_TRUE(EngBitBlt(engine.so(), src->so(), kept, nullptr, xlate.get(), &rect, &at, &at,
                          nullptr, nullptr, rop));
    if ((c.rop & 0xFF) != 0xAA) {
      ASSERT_TRUE(drawn);
      // All 128 pixels are inked, including the rows where the mask is 0 and the high byte alone
      // would keep the target.
      EXPECT_EQ(t.inkCount(), 16 * 8);
    }
    EXPECT_TRUE(drawn);
    // Kept, the mask's 1 rows keep the band and its 0 rows take the source.
    if (kept != nullptr) {
      EXPECT_EQ(t.inkCount(), 16 * 4);
    }
    if (drawn) {
      for (LONG y = 0; y < kBandRows; ++y)
        for (LONG x = 0; x < kBandWidth; ++x)
          ASSERT_EQ(t.ink(x, y), engine.ink(x, y)) << x << "," << y;
    }
  }
}

// Both stretch entries enlarge a black 4 by 4 source to 8 by 8 and must ink all 64 pixels; the
// calls without a source rectangle or a target surface must fail.
TEST(DrvStretchBltImpl, ModesAndMissingArguments) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto black = ColourSource(4, 4, 0x000000);
  RECTL dest{0, 0, 8, 8};
  RECTL src{0, 0, 4, 4};
  ASSERT_TRUE(DrvStretchBltImpl(t.surface(), black->so(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, &dest, &src, nullptr, COLORONCOLOR));
  EXPECT_EQ(t.inkCount(), 64);
  t.clear();
  // The ROP entry is given no brush and a rop4 of 0, and has to ink the same area as the plain
  // stretch.
  ASSERT_TRUE(DrvStretchBltROP(t.surface(), black->so(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, &dest, &src, nullptr, COLORONCOLOR, nullptr, 0));
  EXPECT_EQ(t.inkCount(), 64);
  SetLastError(0);
  EXPECT_FALSE(DrvStretchBltImpl(t.surface(), black->so(), nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &dest, nullptr, nullptr, HALFTONE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvStretchBltROP(nullptr, black->so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                &dest, &src, nullptr, HALFTONE, nullptr, 0));
}

// With flag item 1346 the asked mode is kept, and an asked halftone becomes
// black-on-white for a 1-bit source: shrinking alternate black and white
// columns then keeps the black.
TEST(DrvStretchBltImpl, AskedModesUnderTheFlag) {
  // Halving the width merges one black and one white column into each target column.
  // Black-on-white keeps black in all 32 pixels; without the flag the asked mode is not kept, and
  // some pixels stay blank.
  struct Case {
    bool flag;
    ULONG mode;
    bool allInk;
  } const cases[] = {
      {true, HALFTONE, true}, {true, BLACKONWHITE, true}, {false, BLACKONWHITE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.mode);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.base.t->set(1346, c.flag ? 1 : 0), 0);
    auto stripes = MonoSource(16, 4, 1);
    // Only the even columns become black, so each pair of columns holds one of each colour.
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 16; x += 2) stripes->set(x, y, 0);
    auto xlate = EngXlate::create_table({0x000000, 0xFFFFFF});
    RECTL dest{0, 0, 8, 4};
    RECTL src{0, 0, 16, 4};
    ASSERT_TRUE(DrvStretchBltImpl(t.surface(), stripes->so(), nullptr, nullptr, xlate.get(),
                                  nullptr, nullptr, &dest, &src, nullptr, c.mode));
    // Compares two truth values: with the flag exactly 32 pixels are expected, without it any
    // other count passes.
    EXPECT_EQ(t.inkCount() == 32, c.allInk) << t.inkCount();
  }
}

// Walks through an empty capture, a missing second plane and a request for the first plane only.
TEST(BltDupPlanes, CopiesBothOrNone) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  BYTE* a = nullptr;
  BYTE* b = nullptr;
  EXPECT_EQ(BltDupPlanes(t.pdev(), &a, &b, 1), 0);  // nothing captured
  RmJobCapture& c = t.job()->capture;
  // The plane size comes from the capture image, so it must be set together with the plane.
  c.captureImage.planeBytes = 4;
  c.capturePlane1 = static_cast<BYTE*>(std::calloc(4, 1));
  c.capturePlane1[0] = 0x5A;
  // The first plane could be copied here, yet the call has to leave both pointers null, so the
  // caller has nothing to free after a 0.
  EXPECT_EQ(BltDupPlanes(t.pdev(), &a, &b, 1), 0);  // no second plane to copy
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  // With twoPlanes at 0 the missing second plane is no obstacle, and the second pointer stays
  // null.
  ASSERT_EQ(BltDupPlanes(t.pdev(), &a, &b, 0), 1);
  EXPECT_EQ(a[0], 0x5A);
  EXPECT_EQ(b, nullptr);
  // The copy belongs to the caller and is released with free.
  std::free(a);
}

}  // namespace
