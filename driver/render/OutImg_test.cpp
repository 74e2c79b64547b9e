/*
 * Checks the image path of a page from bit-level helpers up to ink on the page: shifting and
 * reading source rows, classifying colour translations, testing for pure black and white, and
 * converting whole images. The conversion tests build a fake job, call the converter on a small
 * synthetic bitmap, then look at ink in the job's planes or at the image kept in its capture
 * record. The capture state set beforehand decides which of the two happens. The page-file tests
 * also replace the job's colour-to-mono entry with plain functions that report through globals, so
 * those globals are reset before a run that reads them.
 */
#include "driver/render/OutImg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/common/ErrLog.h"
#include "driver/render/testing/DrawTestJob.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/testing/test_bitmap.h"

namespace {

using draw_test::DrawTestJob;
using draw_test::PageFileJob;
using platform::gdi::EngBrush;
using platform::gdi::EngXlate;
using platform::gdi::testing::TestBitmap;

TEST(OutImgHelpers, FormatsShiftsAndTables) {
  const ULONG formats[][2] = {{BMF_1BPP, 1},   {BMF_4BPP, 4},   {BMF_8BPP, 8}, {BMF_16BPP, 16},
                              {BMF_24BPP, 24}, {BMF_32BPP, 32}, {BMF_8RLE, 0}, {0, 0}};
  // Run-length data and the unknown format 0 expect 0, so a caller must be ready for a depth of
  // zero before using it in a size or a division.
  for (const auto& f : formats) EXPECT_EQ(BmfBitsPerPixel(f[0]), f[1]) << f[0];

  struct Shift {
    std::vector<BYTE> src;
    ULONG bits;
    ULONG shift;
    std::vector<BYTE> dst;
  } const shifts[] = {
      {{0xF0, 0x0F}, 8, 4, {0x00}},        {{0x0F, 0xF0}, 8, 4, {0xFF}},
      {{0x5A, 0xC3}, 12, 0, {0x5A, 0xC0}}, {{0x12, 0x34, 0x56}, 16, 4, {0x23, 0x45}},
      {{0xFF, 0x80}, 3, 7, {0xC0}},        {{0x00, 0x00, 0xFF}, 4, 16, {0xF0}},
  };
  for (const Shift& s : shifts) {
    SCOPED_TRACE(s.shift);
    // The output starts as 0xEE so that stale bits show up. The 12-bit row has to end in C0, which
    // proves that the unused low bits of the last byte are cleared and not left over.
    std::vector<BYTE> out(s.dst.size(), 0xEE);
    BitsShiftLine(s.src.data(), out.data(), s.bits, s.shift);
    EXPECT_EQ(out, s.dst);
  }

  // The three answers are independent of each other. A first entry of 0x202020 counts as colour
  // although it is grey, while pure black and pure white do not, and a black entry at the end of
  // the table is enough for blackEnd.
  struct Table {
    std::vector<ULONG> entries;
    int blackEnd;
    int firstColour;
    int darkFirst;
  } const tables[] = {
      {{0x000000, 0xFFFFFF}, 1, 0, 1},    {{0xFFFFFF, 0x000000}, 1, 0, 0},
      {{0x0000FF, 0xFFFFFF}, 0, 1, 1},    {{0xFFFFFF, 0x808080}, 0, 0, 0},
      {{0x202020, 0x101010, 0}, 1, 1, 0},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.entries.size());
    auto x = EngXlate::create_table(t.entries);
    EXPECT_EQ(XlateHasBlackEnd(x.get()), t.blackEnd);
    EXPECT_EQ(XlateFirstIsColour(x.get()), t.firstColour);
    EXPECT_EQ(OutImgPaletteDarkFirst(x.get()), t.darkFirst);
  }
  // A null translation means that colours pass unchanged, so it has neither a black end nor a
  // colour entry and a 24-bit source is a straight copy.
  EXPECT_EQ(XlateHasBlackEnd(nullptr), 0);
  EXPECT_EQ(XlateFirstIsColour(nullptr), 0);
  EXPECT_EQ(XlateKind(nullptr, 24), kXlateCopy);
  // The same table is a plain copy for an 8-bit source but needs a lookup for each pixel at 16
  // bits, so the depth takes part in the choice along with the table.
  auto table = EngXlate::create_table({0, 1});
  EXPECT_EQ(XlateKind(table.get(), 8), kXlateCopy);
  EXPECT_EQ(XlateKind(table.get(), 16), kXlateEach);
  // A translation that exchanges red and blue copies with the bytes swapped.
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  auto swap = EngXlate::create(rgb, bgr);
  ASSERT_TRUE(swap);
  EXPECT_EQ(XlateKind(swap.get(), 24), kXlateSwap);
  const BYTE pixel[3] = {1, 2, 3};
  BYTE out[3] = {};
  XlateLineTo24(pixel, out, swap.get(), kXlateSwap, 24, 1);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[2], 1);
  // The translation was made from both palettes, so it is released before they are deleted.
  swap.reset();
  EngDeletePalette(rgb);
  EngDeletePalette(bgr);
}

TEST(OutImgReadSource, FourBitSourcesPackedOrExpandedAndOutsideRefused) {
  TestBitmap src(6, 2, BMF_8BPP);  // the layout of a 4-bit row is set by hand below
  // This is a second header over the same pixels: only the format differs, so the bytes written
  // through it land in the memory of src, which must outlive it.
  SURFOBJ four = *src.so();
  four.iBitmapFormat = BMF_4BPP;
  auto* row = static_cast<BYTE*>(four.pvScan0);
  row[0] = 0x12;
  row[1] = 0x34;
  row[2] = 0x56;
  auto xlate = EngXlate::create_table(std::vector<ULONG>(16, 0));
  OutImgBuffer packed;
  // The nibbles of the row are 1 to 6. Starting at pixel 1, four of them are 2, 3, 4, 5, and since
  // the start is odd each output byte is built from two source bytes: 23, 45.
  ASSERT_TRUE(OutImgReadSource(&four, SIZEL{4, 1}, POINTL{1, 0}, xlate.get(), &packed, 1));
  EXPECT_EQ(packed.bits[0], 0x23);
  EXPECT_EQ(packed.bits[1], 0x45);
  OutImgFree(&packed);
  OutImgBuffer expanded;
  // With 8 as the last argument the same nibbles come out one to a byte, so three pixels fill
  // three bytes.
  ASSERT_TRUE(OutImgReadSource(&four, SIZEL{3, 1}, POINTL{1, 0}, xlate.get(), &expanded, 8));
  EXPECT_EQ(std::vector<BYTE>(expanded.bits, expanded.bits + 3), (std::vector<BYTE>{2, 3, 4}));
  OutImgFree(&expanded);
  OutImgBuffer none;
  // The three refusals pass the right edge (3 + 4 is more than 6 columns), the bottom edge (3 of 2
  // rows) and the left edge (-1). A refused read leaves the buffer without bits, so there is
  // nothing to free.
  EXPECT_FALSE(OutImgReadSource(src.so(), SIZEL{4, 2}, POINTL{3, 0}, nullptr, &none, 1));
  EXPECT_FALSE(OutImgReadSource(src.so(), SIZEL{1, 3}, POINTL{0, 0}, nullptr, &none, 1));
  EXPECT_FALSE(OutImgReadSource(src.so(), SIZEL{1, 1}, POINTL{-1, 0}, nullptr, &none, 1));
  EXPECT_EQ(none.bits, nullptr);
}

TEST(OutImgIsBlackWhite, SolidBrushThroughOnlyBlackAndWhite) {
  TestBitmap bw(4, 2, BMF_24BPP);
  for (LONG x = 0; x < 4; ++x) {
    bw.set(x, 0, 0xFFFFFF);
    bw.set(x, 1, 0);
  }
  auto solid = EngBrush::create_solid(0x00FF00);
  auto hatch = EngBrush::create_hatch(HS_CROSS, 0, 0xFFFFFF);
  const SIZEL size{4, 2};
  const POINTL at{0, 0};
  // This call is the accepted pattern. Apart from the one with 0xB8, the calls below each change a
  // single argument of it, so a failure points at the condition that broke.
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, solid.get(), nullptr, 2, 0xE2), 1);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, solid.get(), nullptr, 2, 0xB8), 1);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, solid.get(), nullptr, 2, 0xCC), 0);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, hatch.get(), nullptr, 2, 0xE2), 0);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, nullptr, nullptr, 2, 0xE2), 0);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, solid.get(), nullptr, 3, 0xE2), 0);
  // One grey pixel among eight is enough to lose the black-and-white answer, so the scan cannot
  // stop after the first row.
  bw.set(2, 1, 0x808080);
  EXPECT_EQ(OutImgIsBlackWhite(bw.so(), size, at, nullptr, solid.get(), nullptr, 2, 0xE2), 0);
  TestBitmap mono(8, 1, BMF_1BPP);
  // For a 1-bit source the pixels say nothing about colour by themselves. The same bitmap passes
  // or fails depending on the two table entries.
  auto plain = EngXlate::create_table({0, 0xFFFFFF});
  auto coloured = EngXlate::create_table({0xFF, 0xFFFFFF});
  EXPECT_EQ(
      OutImgIsBlackWhite(mono.so(), SIZEL{8, 1}, at, plain.get(), solid.get(), nullptr, 2, 0xB8),
      1);
  EXPECT_EQ(
      OutImgIsBlackWhite(mono.so(), SIZEL{8, 1}, at, coloured.get(), solid.get(), nullptr, 2, 0xB8),
      0);
}

TEST(OutImgConvert, ImagesAbove64BothWaysTurnOnRotatedPages) {
  struct Case {
    LONG width;
    LONG height;
    bool turned;
  } const cases[] = {{65, 65, true}, {64, 200, false}, {200, 64, false}, {66, 80, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    t.pdev()->job.settings.rotationBuffer = 1;
    t.job()->capture.captureState = 1;  // kept for a blit: nothing drawn
    TestBitmap src(c.width, c.height, BMF_8BPP);
    src.set(1, 0, 7);
    std::vector<ULONG> grey(256);
    for (ULONG i = 0; i < 256; ++i) grey[i] = i * 0x010101;
    auto xlate = EngXlate::create_table(grey);
    const RECTL dest{10, 20, 10 + c.width, 20 + c.height};
    const RECTL srcRect{0, 0, c.width, c.height};
    const float transform[6] = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(OutImgConvert(t.pdev(), src.so(), nullptr, SIZEL{c.width, c.height}, POINTL{0, 0},
                            POINTL{0, 0}, &dest, xlate.get(), transform, nullptr, &srcRect),
              1);
    const ImageRecord& r = t.job()->capture.captureImage;
    ASSERT_NE(t.job()->capture.capturePlane1, nullptr);
    // A turned image swaps its sides and is anchored at the bottom of the destination. For 66 x 80
    // at (10, 20) the record holds width 80, height 66 and y = 100, whereas 64 x 200 keeps its
    // sides and y = 20.
    EXPECT_EQ(r.width, static_cast<DWORD>(c.turned ? c.height : c.width));
    EXPECT_EQ(r.height, static_cast<DWORD>(c.turned ? c.width : c.height));
    EXPECT_EQ(r.y, static_cast<float>(c.turned ? dest.bottom : dest.top));
    EXPECT_EQ(r.transform[1], c.turned ? 1.0F : 0.0F);
    EXPECT_EQ(t.inkCount(), 0);
  }
}

TEST(OutImgConvert, DrawnAtOnceWithinAClip) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  TestBitmap src(16, 4, BMF_1BPP);  // all 0: black under (black, white)
  auto xlate = EngXlate::create_table({0, 0xFFFFFF});
  // The two clip rectangles leave columns 0 to 3 and 10 to 11. Over the four destination rows 2 to
  // 5 that is 24 pixels of ink, and column 12 stays blank because right edges are exclusive.
  auto clip = platform::gdi::EngClip::create({RECTL{0, 0, 4, 16}, RECTL{10, 0, 12, 16}});
  const RECTL dest{0, 2, 16, 6};
  const RECTL srcRect{0, 0, 16, 4};
  const float transform[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_EQ(OutImgConvert(t.pdev(), src.so(), nullptr, SIZEL{16, 4}, POINTL{0, 0}, POINTL{0, 0},
                          &dest, xlate.get(), transform, clip.get(), &srcRect),
            1);
  EXPECT_EQ(t.inkCount(), (4 + 2) * 4);
  EXPECT_TRUE(t.ink(11, 5));
  EXPECT_FALSE(t.ink(12, 5));
  EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
}

// The image: columns 0 to 3 red, 4 to 7 black, 8 to 15 white.
std::unique_ptr<TestBitmap> SplitSource() {
  auto b = std::make_unique<TestBitmap>(16, 2, BMF_24BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 16; ++x) b->set(x, y, x < 4 ? 0xFF0000 : x < 8 ? 0 : 0xFFFFFF);
  return b;
}

// The split image converted for the page file at (8, 3), 16 x 2 pixels.
int ConvertSplitSource(PageFileJob& t) {
  auto src = SplitSource();
  // The destination is in band coordinates: source column x lands at 8 + x, and the two rows land
  // at 3 and 4. The ink checks below rely on these offsets.
  const RECTL dest{8, 3, 24, 5};
  const RECTL srcRect{0, 0, 16, 2};
  const float transform[6] = {1, 0, 0, 1, 0, 0};
  return OutImgConvertPageFile(t.pdev(), src->so(), nullptr, SIZEL{16, 2}, POINTL{0, 0},
                               POINTL{0, 0}, &dest, nullptr, transform, nullptr, &srcRect);
}

// The conversion entry is a bare function pointer with no context argument, so the count and the
// real entry have to be reached through globals.
int g_conversions = 0;
ChangeColorToMonoFn g_galtie = nullptr;
int CountingConversion(const BYTE* bgr, LONG width, LONG height, BYTE* out, LONG x, LONG y,
                       LONG type, LONG threshold) {
  ++g_conversions;
  return g_galtie(bgr, width, height, out, x, y, type, threshold);
}

TEST(OutImgConvertPageFile, SplitsIntoBlackAndRedThroughTheLibrary) {
  void* library = dlopen(KRT_GALTIE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  g_galtie = reinterpret_cast<ChangeColorToMonoFn>(dlsym(library, "ChangeColorToMono"));
  ASSERT_NE(g_galtie, nullptr);
  struct Case {
    int imagePlane;
    const char* black;  // per column, 'x' ink
    const char* red;
  } const cases[] = {
      {0, "....xxxx........", "xxxx............"},
      {2, "................", "xxxxxxxx........"},
      {1, "xxxxxxxx........", "................"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imagePlane);
    PageFileJob t;
    ASSERT_TRUE(t.ok());
    t.job()->changeColorToMono = &CountingConversion;
    t.page().imagePlane = c.imagePlane;
    g_conversions = 0;
    ASSERT_EQ(ConvertSplitSource(t), 1);
    // Two conversions are expected whichever plane is chosen, so a single-plane setting does not
    // skip one.
    EXPECT_EQ(g_conversions, 2);
    for (LONG x = 0; x < 16; ++x) {
      EXPECT_EQ(t.ink(8 + x, 4), c.black[x] == 'x') << x;
      EXPECT_EQ(t.redInk(8 + x, 4), c.red[x] == 'x') << x;
    }
    EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
    EXPECT_EQ(t.job()->capture.capturePlane2, nullptr);
  }
  dlclose(library);
}

// The conversion is told the image's place on the page (which sets the
// dither phase), not its place in the band, on any band of the page.
LONG g_convertedX = 0;
LONG g_convertedY = 0;
int PlaceRecordingConversion(const BYTE* bgr, LONG width, LONG height, BYTE* out, LONG x, LONG y,
                             LONG type, LONG threshold) {
  (void)bgr, (void)width, (void)height, (void)out, (void)type, (void)threshold;
  g_convertedX = x;
  g_convertedY = y;
  return 1;
}

TEST(OutImgConvertPageFile, ConversionGetsThePagePositionOnAnyBand) {
  // The band top is added to the row within the band: a destination row of 3 on the band starting
  // at 1008 must be reported as 1011, while x stays 8.
  for (DWORD top : {0U, 100U, 1008U}) {
    SCOPED_TRACE(top);
    PageFileJob t;
    ASSERT_TRUE(t.ok());
    t.page().bandTop = top;
    t.page().bandBottom = top + draw_test::kBandRows;
    t.job()->changeColorToMono = &PlaceRecordingConversion;
    // Both start at -1, which no expected position equals, so a conversion that is never called
    // fails the checks.
    g_convertedX = g_convertedY = -1;
    ASSERT_EQ(ConvertSplitSource(t), 1);
    EXPECT_EQ(g_convertedX, 8);
    EXPECT_EQ(g_convertedY, static_cast<LONG>(top) + 3);
  }
}

// The page-file capture: the engine's 24-bit image caught by DrvCopyBits
// while a blit waits is split and kept; the blit then draws both planes.
TEST(OutImgConvertPageFile, CapturedForABlitThenDrawnIntoBothPlanes) {
  void* library = dlopen(KRT_GALTIE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  PageFileJob t;
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.base.t->set(1326, 1), 0);
  t.job()->changeColorToMono =
      reinterpret_cast<ChangeColorToMonoFn>(dlsym(library, "ChangeColorToMono"));
  ASSERT_NE(t.job()->changeColorToMono, nullptr);
  auto src = SplitSource();
  RECTL dest{8, 3, 24, 5};
  POINTL at{0, 0};
  // State 1 makes the copy keep its planes without drawing, and state 2 below lets the blit use
  // them. The copy therefore has to come first.
  t.job()->capture.captureState = 1;
  ASSERT_TRUE(DrvCopyBitsImpl(t.surface(), src->so(), nullptr, nullptr, &dest, &at));
  EXPECT_NE(t.job()->capture.capturePlane1, nullptr);
  EXPECT_NE(t.job()->capture.capturePlane2, nullptr);
  EXPECT_EQ(t.inkCount(), 0);
  t.job()->capture.captureState = 2;
  RECTL copy = dest;
  ASSERT_EQ(BltCore(t.surface(), src->so(), nullptr, nullptr, nullptr, &dest, &copy, &at, nullptr,
                    nullptr, nullptr, 0xCCCC),
            1);
  for (LONG x = 0; x < 16; ++x) {
    EXPECT_EQ(t.ink(8 + x, 3), x >= 4 && x < 8) << x;
    EXPECT_EQ(t.redInk(8 + x, 3), x < 4) << x;
  }
  // Drawing uses up the capture: the kept plane is gone after the blit.
  EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
  t.job()->capture.captureState = 0;
  dlclose(library);
}

TEST(OutImgConvertPageFile, ImagesThatCannotBeSplitFallBackWithTheErrorFlag) {
  PageFileJob t;
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.base.t->set(1326, 1), 0);
  ErrLogBegin(t.pdev());
  auto src = SplitSource();
  const RECTL dest{0, 0, 16, 2};
  const RECTL srcRect{0, 0, 16, 2};
  // No conversion entry bound: never called, the image goes back.
  t.job()->changeColorToMono = nullptr;
  EXPECT_EQ(OutImgConvertPageFile(t.pdev(), src->so(), nullptr, SIZEL{16, 2}, POINTL{0, 0},
                                  POINTL{0, 0}, &dest, nullptr, nullptr, nullptr, &srcRect),
            0);
  EXPECT_EQ(ErrLogGetFlags() & kErrLogDrawFailed, kErrLogDrawFailed);
  ErrLogEnd();
  // The log is ended and begun again so that the second failure is checked in a log of its own.
  ErrLogBegin(t.pdev());
  // A source rectangle outside the bitmap cannot be read.
  t.job()->changeColorToMono = &CountingConversion;
  g_conversions = 0;
  // Starting at column 4, 16 columns would reach column 20 of a 16-column bitmap. The read fails
  // before any conversion, which the zero count confirms.
  EXPECT_EQ(OutImgConvertPageFile(t.pdev(), src->so(), nullptr, SIZEL{16, 2}, POINTL{4, 0},
                                  POINTL{0, 0}, &dest, nullptr, nullptr, nullptr, &srcRect),
            0);
  EXPECT_EQ(g_conversions, 0);
  EXPECT_EQ(ErrLogGetFlags() & kErrLogDrawFailed, kErrLogDrawFailed);
  EXPECT_EQ(t.job()->capture.capturePlane1, nullptr);
  ErrLogEnd();
  EXPECT_EQ(t.inkCount(), 0);
}

}  // namespace
