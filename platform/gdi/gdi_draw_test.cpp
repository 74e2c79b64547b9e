/*
 * Runs the drawing, object, painting and icon calls on small bitmaps and windows, then reads
 * pixels, return values and handles back. Expected pixels come from copies taken before the
 * drawing or from colours the test set itself. Random pictures use fixed seeds, so a failure
 * repeats. Objects are deselected before they are deleted, because a selected object refuses
 * deletion. The window painting test also shares g_paint_log with its window procedure, which must
 * be set before the window receives paint messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"

namespace {

using platform::gdi::testing::MemoryDc;

// One operation and its definition as a function of whole colours. Bitwise operations treat the
// three channels alike, so expect can work on a COLORREF without knowing the order of channels in
// the bitmap.
struct RopCase {
  const char* name;
  DWORD rop;
  bool pattern_only;  // PatBlt
  std::function<COLORREF(COLORREF p, COLORREF s, COLORREF d)> expect;
};

// Every raster operation on 32-bit pixels, pixel by pixel, against its
// definition on pattern, source and target bits.
TEST(GdiRasterOps, EachOperationMatchesItsDefinitionPixelByPixel) {
  const COLORREF kBrush = RGB(0x5A, 0xC3, 0x21);
  const std::vector<RopCase> cases = {
      {"SRCCOPY", SRCCOPY, false, [](COLORREF, COLORREF s, COLORREF) { return s; }},
      {"SRCAND", SRCAND, false, [](COLORREF, COLORREF s, COLORREF d) { return s & d; }},
      {"SRCPAINT", SRCPAINT, false, [](COLORREF, COLORREF s, COLORREF d) { return s | d; }},
      {"SRCINVERT", SRCINVERT, false, [](COLORREF, COLORREF s, COLORREF d) { return s ^ d; }},
      {"DSTINVERT", DSTINVERT, false, [](COLORREF, COLORREF, COLORREF d) { return ~d & 0xFFFFFF; }},
      {"PATCOPY", PATCOPY, true, [](COLORREF p, COLORREF, COLORREF) { return p; }},
  };
  std::mt19937 rng(7);
  for (const RopCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDc target(5, 4), source(5, 4);
    target.randomise(rng);
    source.randomise(rng);
    // Copied before the blit, which overwrites the target; the expected values need the old
    // pixels.
    const std::vector<COLORREF> before = target.pixels(), src = source.pixels();
    // Selected for the source operations too, so that one which wrongly mixed the brush in would
    // show.
    HBRUSH brush = CreateSolidBrush(kBrush);
    HGDIOBJ old = SelectObject(target.dc(), brush);
    // The operation on the inner 3 x 2 pixels, from the source's (2, 1).
    const BOOL done = c.pattern_only ? PatBlt(target.dc(), 1, 1, 3, 2, c.rop)
                                     : BitBlt(target.dc(), 1, 1, 3, 2, source.dc(), 2, 1, c.rop);
    ASSERT_TRUE(done);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        const COLORREF d = before[std::size_t(y * 5 + x)];
        const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
        // Shifts from the target's (1, 1) to the source's (2, 1): target pixel (3, 2) reads source
        // row 2, column 4, which is index 14. Outside the rectangle s is a mere filler, as the old
        // target pixel is expected there.
        const COLORREF s = inside ? src[std::size_t((y - 1 + 1) * 5 + (x - 1 + 2))] : 0;
        EXPECT_EQ(target.get(x, y), inside ? c.expect(kBrush, s, d) : d);
      }
    // The brush must leave the context first, or DeleteObject would refuse it.
    SelectObject(target.dc(), old);
    EXPECT_TRUE(DeleteObject(brush));
  }
}

TEST(GdiRasterOps, OperationsOutsideTheOfferedOnesAreRefused) {
  MemoryDc a(4, 4), b(4, 4);
  a.fill(RGB(1, 2, 3));
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 4, 4, b.dc(), 0, 0, 0x00BB0226));  // MERGEPAINT-like
  EXPECT_FALSE(PatBlt(a.dc(), 0, 0, 4, 4, SRCCOPY));                   // PatBlt has no source
  // SRCCOPY is on offer but reads a source, so a null source context makes it fail.
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
  // Checked after the three refusals: none of them may have touched the target.
  EXPECT_EQ(a.get(3, 3), RGB(1, 2, 3));
}

TEST(GdiRasterOps, BlitsAreClippedToBothBitmaps) {
  MemoryDc target(4, 4), source(3, 3);
  target.fill(RGB(9, 9, 9));
  source.fill(RGB(200, 100, 50));
  // Partly off the target and reading past the source: only the overlap.
  ASSERT_TRUE(BitBlt(target.dc(), 2, -1, 10, 10, source.dc(), 1, 0, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // A target pixel (x, y) reads source (x - 1, y + 1). The 3 x 3 source then covers target
      // columns 2 to 3 and rows -1 to 1, and the target cuts off row -1, which leaves four pixels.
      const bool copied = x >= 2 && x < 4 && y < 2;
      EXPECT_EQ(target.get(x, y), copied ? RGB(200, 100, 50) : RGB(9, 9, 9)) << x << "," << y;
    }
}

// The transparent drawing of the setting pictures: a mask white where the
// bitmap is magenta (a magenta fill inverted, the bitmap XORed on, then
// every pixel that is not white made black through an 8-bit DIB), ANDed onto
// the target; the inverted mask ANDed onto the bitmap; the bitmap ORed onto
// the target.
TEST(GdiRasterOps, TransparentDrawingKeepsTheBackgroundWhereTheBitmapIsMagenta) {
  const COLORREF kMagenta = RGB(255, 0, 255);
  const int w = 9, h = 6;
  std::mt19937 rng(11);
  MemoryDc target(w + 4, h + 4), picture(w, h), mask(w, h);
  target.randomise(rng);
  picture.randomise(rng, kMagenta);
  // Plants magenta at known places, such as (0, 0), (4, 0) and (1, 1), so the transparent case
  // occurs whatever the random pixels are.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 3 + y * 5) % 4 == 0) picture.set(x, y, kMagenta);
  // Both are needed later as they are now: the target is drawn over and the picture is itself
  // masked below.
  const std::vector<COLORREF> background = target.pixels(), image = picture.pixels();

  HBRUSH magenta = CreateSolidBrush(kMagenta);
  HGDIOBJ old = SelectObject(mask.dc(), magenta);
  ASSERT_TRUE(PatBlt(mask.dc(), 0, 0, w, h, PATCOPY));
  SelectObject(mask.dc(), old);
  DeleteObject(magenta);
  // Magenta 0xFF00FF inverted is 0x00FF00. XORing a magenta pixel on gives 0xFFFFFF, and another
  // colour gives something else, so white marks exactly the magenta pixels.
  ASSERT_TRUE(PatBlt(mask.dc(), 0, 0, w, h, DSTINVERT));
  ASSERT_TRUE(BitBlt(mask.dc(), 0, 0, w, h, picture.dc(), 0, 0, SRCINVERT));
  // The binary form: an 8-bit top-down DIB of index 1 (white) or 0 (black).
  struct {
    // BITMAPINFO declares a single colour, so a struct of the same layout makes room for two. The
    // negative height in it means the first row of bits is the top one.
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{{40, w, -h, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  // DIB rows are padded to 4 bytes: 9 pixels of 8 bits take 12 bytes.
  const int stride = (w + 3) / 4 * 4;
  std::vector<BYTE> bits(std::size_t(stride * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bits[std::size_t(y * stride + x)] = mask.get(x, y) == 0xFFFFFF ? 1 : 0;
  // The answer is the number of rows set, here all 6. From now on the mask is pure black and
  // white, which the ANDs below depend on.
  ASSERT_EQ(SetDIBits(mask.dc(), mask.bitmap(), 0, h, bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS),
            h);

  // White keeps the target and black clears it, which cuts a black hole where the picture will
  // show.
  ASSERT_TRUE(BitBlt(target.dc(), 2, 3, w, h, mask.dc(), 0, 0, SRCAND));
  // Turns the mask round, so that the next AND clears the picture's magenta pixels and keeps the
  // others.
  ASSERT_TRUE(PatBlt(mask.dc(), 0, 0, w, h, DSTINVERT));
  ASSERT_TRUE(BitBlt(picture.dc(), 0, 0, w, h, mask.dc(), 0, 0, SRCAND));
  // At every pixel one side of the OR is now black: either the hole in the target or a cleared
  // magenta pixel. The other side comes through unchanged.
  ASSERT_TRUE(BitBlt(target.dc(), 2, 3, w, h, picture.dc(), 0, 0, SRCPAINT));

  for (int y = 0; y < h + 4; ++y)
    for (int x = 0; x < w + 4; ++x) {
      // The picture lies at (2, 3) in a target 13 pixels wide: target pixel (2, 3) is background
      // index 3 * 13 + 2 = 41 and image index 0.
      const int px = x - 2, py = y - 3;
      const bool over = px >= 0 && px < w && py >= 0 && py < h;
      const COLORREF under = background[std::size_t(y * (w + 4) + x)];
      COLORREF expect = under;
      if (over && image[std::size_t(py * w + px)] != kMagenta)
        expect = image[std::size_t(py * w + px)];
      EXPECT_EQ(target.get(x, y), expect) << x << "," << y;
    }
}

TEST(GdiRasterOps, FillRectTakesSolidPatternAndSystemColourBrushes) {
  MemoryDc target(6, 4);
  target.fill(RGB(0, 0, 0));
  // Covers columns 1 to 4 and rows 0 to 1, since right and bottom are exclusive. The checks take a
  // pixel inside, one left of it and one just below it.
  RECT r{1, 0, 5, 2};
  HBRUSH solid = CreateSolidBrush(RGB(10, 20, 30));
  EXPECT_NE(FillRect(target.dc(), &r, solid), 0);
  EXPECT_EQ(target.get(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(target.get(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(target.get(4, 2), RGB(0, 0, 0));
  // A 2 x 2 checker pattern, anchored at the bitmap's origin.
  MemoryDc tile(2, 2);
  tile.set(0, 0, RGB(255, 0, 0));
  tile.set(1, 0, RGB(0, 0, 255));
  tile.set(0, 1, RGB(0, 0, 255));
  tile.set(1, 1, RGB(255, 0, 0));
  HBRUSH pattern = CreatePatternBrush(tile.bitmap());
  RECT all{0, 2, 6, 4};
  EXPECT_NE(FillRect(target.dc(), &all, pattern), 0);
  // Pixel (x, y) shows tile pixel (x % 2, y % 2), which is red where x + y is even.
  for (int y = 2; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(target.get(x, y), (x + y) % 2 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255))
          << x << "," << y;
  // A single pixel that neither earlier fill covered. The colour index + 1 stands in for a handle,
  // so there is no brush of the test's own to delete.
  RECT one{5, 0, 6, 1};
  EXPECT_NE(FillRect(target.dc(), &one, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 0);
  EXPECT_EQ(target.get(5, 0), GetSysColor(COLOR_BTNFACE));
  DeleteObject(solid);
  DeleteObject(pattern);
}

TEST(GdiObjects, WrongKindsDeletedObjectsAndSelectedObjectsAreRefused) {
  MemoryDc a(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  // Kinds: a context is no object to select or delete; a brush is no context.
  EXPECT_EQ(SelectObject(a.dc(), a.dc()), nullptr);
  EXPECT_FALSE(DeleteObject(a.dc()));
  // The cast gives a live handle of the wrong kind, so the call has to check the kind and not just
  // whether the handle exists.
  EXPECT_FALSE(PatBlt(reinterpret_cast<HDC>(brush), 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  EXPECT_EQ(GetObjectType(a.dc()), OBJ_MEMDC);
  // Selected objects stay until deselected.
  HGDIOBJ old_brush = SelectObject(a.dc(), brush);
  ASSERT_NE(old_brush, nullptr);
  // Refused while selected, and the refusal must leave the handle usable: the next SelectObject
  // still returns it as the previous brush.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(a.dc(), old_brush), brush);
  EXPECT_TRUE(DeleteObject(brush));
  // A deleted handle has no type, can't be selected and can't be deleted again.
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(SelectObject(a.dc(), brush), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteObject(brush));
  // A saved state holds its objects too.
  const int saved = SaveDC(a.dc());
  // The first save was made before the pen was selected and the second is made after it, so only
  // the second holds the pen.
  HGDIOBJ old_pen = SelectObject(a.dc(), pen);
  ASSERT_GT(saved, 0);
  const int inner = SaveDC(a.dc());
  SelectObject(a.dc(), old_pen);
  EXPECT_FALSE(DeleteObject(pen));  // still in the state saved second
  // Restoring the inner state makes the pen current again and removes that save from the stack.
  EXPECT_TRUE(RestoreDC(a.dc(), inner));
  EXPECT_EQ(GetCurrentObject(a.dc(), OBJ_PEN), pen);
  // -1 means the latest save, which is now the first one; it brings back the old pen and leaves
  // the stack empty.
  EXPECT_TRUE(RestoreDC(a.dc(), -1));
  EXPECT_EQ(GetCurrentObject(a.dc(), OBJ_PEN), old_pen);
  EXPECT_FALSE(RestoreDC(a.dc(), 1));  // nothing saved any more
  EXPECT_TRUE(DeleteObject(pen));
  // A bitmap is selected into one context at a time.
  HDC other = CreateCompatibleDC(nullptr);
  // The bitmap already sits in the context of a, so a second context has to refuse it.
  EXPECT_EQ(SelectObject(other, a.bitmap()), nullptr);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(other));
  // Stock objects answer but are never deleted.
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));
  // The deletion above reports success, yet the stock brush is still there.
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), OBJ_BRUSH);
}

TEST(GdiObjects, GetObjectDescribesBitmapsBrushesPensAndFonts) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 7, 3);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // 7 pixels of 4 bytes each.
  EXPECT_EQ(bm.bmWidthBytes, 28);
  EXPECT_EQ(GetObjectW(bitmap, 4, &bm), 0);  // too small a buffer
  // A null buffer asks for the size needed.
  EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), int(sizeof(BITMAP)));
  LOGPEN lp{};
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  LOGFONTW in{};
  in.lfHeight = -20;
  std::u16string face = u"Times New Roman";
  // Copies the 15 characters without a terminator; the zeroed struct supplies it.
  std::copy(face.begin(), face.end(), in.lfFaceName);
  HFONT font = CreateFontIndirectW(&in);
  LOGFONTW out{};
  // The size of a LOGFONTW with 16-bit characters: five 4-byte fields, eight single bytes and 32
  // characters, 20 + 8 + 64 = 92.
  EXPECT_EQ(GetObjectW(font, sizeof out, &out), 92);
  EXPECT_EQ(std::u16string(out.lfFaceName), face);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font)})
    EXPECT_TRUE(DeleteObject(o));
  DeleteDC(dc);
}

TEST(GdiObjects, RealisingAPaletteAnswersItsEntryCount) {
  // LOGPALETTE already holds one entry, so three more make room for the four announced in
  // palNumEntries.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  HPALETTE palette = CreatePalette(lp);
  ASSERT_NE(palette, nullptr);
  HDC dc = GetDC(nullptr);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(RealizePalette(dc), 4u);
  // Like a brush, a palette can't be deleted while it is selected; it goes once the old one is
  // back.
  EXPECT_FALSE(DeleteObject(palette));
  SelectPalette(dc, old, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  // The entry count is still good, so the version alone causes this refusal.
  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp), nullptr);
}

TEST(GdiShapes, PolygonsAndEllipsesFillWithTheBrushAndOutlineWithThePen) {
  MemoryDc target(20, 20);
  target.fill(RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // Both former objects are kept so they can be put back at the end, which frees the brush and pen
  // for deletion.
  HGDIOBJ ob = SelectObject(target.dc(), brush), op = SelectObject(target.dc(), pen);
  const POINT square[4] = {{2, 2}, {9, 2}, {9, 9}, {2, 9}};
  ASSERT_TRUE(Polygon(target.dc(), square, 4));
  EXPECT_EQ(target.get(5, 5), RGB(0, 0, 255));  // inside
  EXPECT_EQ(target.get(2, 5), RGB(255, 0, 0));  // on the outline
  EXPECT_EQ(target.get(12, 5), RGB(255, 255, 255));
  // A null brush leaves the inside alone.
  SelectObject(target.dc(), GetStockObject(NULL_BRUSH));
  // The box gives a centre of 14.5 and a radius of 4.5, so (15, 15) lies well inside the curve and
  // (10, 10) well outside.
  ASSERT_TRUE(Ellipse(target.dc(), 10, 10, 20, 20));
  EXPECT_EQ(target.get(15, 15), RGB(255, 255, 255));
  EXPECT_EQ(target.get(10, 10), RGB(255, 255, 255));  // the corner is outside the ellipse
  // Asks only for some red in row 15, without tying the test to the exact pixel on which the curve
  // is drawn.
  bool outline = false;
  for (int x = 10; x < 20; ++x) outline |= target.get(x, 15) == RGB(255, 0, 0);
  EXPECT_TRUE(outline);
  // The viewport origin moves what is drawn.
  SetViewportOrgEx(target.dc(), 10, 0, nullptr);
  SelectObject(target.dc(), brush);
  SelectObject(target.dc(), GetStockObject(NULL_PEN));
  // The origin (10, 0) puts the square at columns 12 to 19, so logical (5, 5) lands on (15, 5),
  // which was white until now.
  ASSERT_TRUE(Polygon(target.dc(), square, 4));
  SetViewportOrgEx(target.dc(), 0, 0, nullptr);
  EXPECT_EQ(target.get(15, 5), RGB(0, 0, 255));
  // The binary raster operation applies to fills: R2_NOT inverts the target.
  SetROP2(target.dc(), R2_NOT);
  // The null pen is still selected, so the fill alone changes pixel (5, 1); an outline under
  // R2_NOT would invert some pixels as well.
  const POINT strip[4] = {{0, 0}, {20, 0}, {20, 2}, {0, 2}};
  const COLORREF before = target.get(5, 1);
  ASSERT_TRUE(Polygon(target.dc(), strip, 4));
  EXPECT_EQ(target.get(5, 1), ~before & 0xFFFFFF);
  // SetROP2 answers the previous mode, and 0 for a value outside 1 to 16.
  EXPECT_EQ(SetROP2(target.dc(), R2_COPYPEN), R2_NOT);
  EXPECT_EQ(SetROP2(target.dc(), 17), 0);
  SelectObject(target.dc(), ob);
  SelectObject(target.dc(), op);
  DeleteObject(brush);
  DeleteObject(pen);
}

// A window that records its erase and paint messages and paints its update
// rectangle blue.
std::vector<std::string>* g_paint_log = nullptr;

// Writes through g_paint_log without a check, so a test must set it before the window gets an
// erase or paint message.
LRESULT painting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    g_paint_log->push_back("erase");
    // Zero says that the background was not erased, so BeginPaint passes the duty on in fErase.
    return 0;  // the painter erases
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint sends WM_ERASEBKGND before it returns, which is why "erase" comes before "paint"
    // in the log.
    HDC dc = BeginPaint(window, &ps);
    g_paint_log->push_back("paint " + std::to_string(ps.rcPaint.left) + " " +
                           std::to_string(ps.rcPaint.top) + " " + std::to_string(ps.rcPaint.right) +
                           " " + std::to_string(ps.rcPaint.bottom) + (ps.fErase ? " erase" : ""));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &ps.rcPaint, blue);
    DeleteObject(blue);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(GdiPaint, BeginPaintErasesAndPaintsTheInvalidRegion) {
  std::vector<std::string> log;
  g_paint_log = &log;
  WNDCLASSW wc{};
  wc.lpfnWndProc = painting_proc;
  wc.lpszClassName = u"GdiPaintTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"GdiPaintTest", u"", WS_VISIBLE, 0, 0, 30, 20, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Clears what creating the window left invalid, so that the paint below covers just the
  // rectangle in part.
  ValidateRect(window, nullptr);
  RECT part{4, 5, 10, 9};
  InvalidateRect(window, &part, TRUE);
  ASSERT_TRUE(UpdateWindow(window));
  EXPECT_EQ(log, (std::vector<std::string>{"erase", "paint 4 5 10 9 erase"}));
  EXPECT_FALSE(platform::window_invalid(window, nullptr, nullptr));
  HDC dc = GetDC(window);
  // The first and last pixels of the update rectangle; (10, 9) is past its exclusive right and
  // bottom edges.
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 9, 8), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(dc, 10, 9), RGB(0, 0, 255));
  EXPECT_EQ(WindowFromDC(dc), window);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  // Without erase, the painter is told the background is done.
  log.clear();
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(log, (std::vector<std::string>{"paint 0 0 30 20"}));
  // The window goes first, since its procedure writes to the log, which is a local of this test.
  DestroyWindow(window);
  g_paint_log = nullptr;
}

TEST(GdiIcons, IconsDrawTheirColourWhereTheMaskIsBlackAndStaticsPaintThem) {
  // A 4 x 4 icon: mask white (transparent) on the left half, colour green on
  // the right half and black on the left.
  MemoryDc colour(4, 4), mask(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      colour.set(x, y, x < 2 ? RGB(0, 0, 0) : RGB(0, 200, 0));
      mask.set(x, y, x < 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  ICONINFO info{TRUE, 0, 0, mask.bitmap(), colour.bitmap()};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(DeleteObject(icon));  // an icon is no GDI object
  MemoryDc target(6, 6);
  target.fill(RGB(90, 80, 70));
  // Zero sizes without DI_DEFAULTSIZE mean the icon's own size, 4 x 4.
  ASSERT_TRUE(DrawIconEx(target.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // The opaque half is icon columns 2 to 3, which land on target columns 3 to 4 when drawn at
      // (1, 1).
      const bool on = x >= 3 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(target.get(x, y), on ? RGB(0, 200, 0) : RGB(90, 80, 70)) << x << "," << y;
    }
  // Stretched to 8 x 8, each pixel doubles.
  MemoryDc big(8, 8);
  big.fill(RGB(1, 1, 1));
  // Target column 3 comes from icon column 1, which is transparent, and column 4 from column 2,
  // which is green.
  ASSERT_TRUE(DrawIconEx(big.dc(), 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(big.get(3, 7), RGB(1, 1, 1));
  EXPECT_EQ(big.get(4, 0), RGB(0, 200, 0));

  // A static control paints the icon it holds.
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                nullptr, nullptr);
  HWND still = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 8, 8,
                               parent, nullptr, nullptr, nullptr);
  ASSERT_NE(still, nullptr);
  HDC dc = GetDC(still);
  RECT all{0, 0, 8, 8};
  // Gives the control a known white ground, so that pixels the icon leaves alone can be told from
  // painted ones.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(still, dc);
  SendMessageW(still, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  UpdateWindow(still);
  dc = GetDC(still);
  // The icon is painted at its own 4 x 4 size in the 8 x 8 control: (2, 1) is opaque, (0, 0)
  // transparent and (5, 5) beyond the icon.
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 200, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  ReleaseDC(still, dc);
  // The windows go before the icon, because the static control still holds its handle.
  DestroyWindow(parent);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

}  // namespace
