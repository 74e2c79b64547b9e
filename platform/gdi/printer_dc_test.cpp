#include "platform/gdi/printer_dc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/eng_surface.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "platform/system/system.h"

namespace {

using platform::PrinterCall;

// The drawing of one framed annotation, as the document events script it,
// recorded call by call.
TEST(PrinterDc, TheLogOfAScriptedDrawingIsItsCallsInOrder) {
  std::vector<std::vector<BYTE>> seen;
  auto sink = [&seen](int escape, const BYTE* in, int in_size, BYTE* out, int out_size) {
    seen.emplace_back(in, in + in_size);
    if (escape == 20490 && out_size >= 4) {
      const std::uint32_t flags = 0x5;
      std::memcpy(out, &flags, 4);
      return 1;
    }
    return escape == 20488 ? 1 : 0;
  };
  HDC dc = platform::create_recording_printer_dc(sink, 600);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), int(DT_RASPRINTER));

  const std::uint32_t query = 1;
  std::uint32_t answer = 0;
  EXPECT_EQ(ExtEscape(dc, 20490, 4, reinterpret_cast<LPCSTR>(&query), 4,
                      reinterpret_cast<LPSTR>(&answer)),
            1);
  EXPECT_EQ(answer, 5u);
  EXPECT_EQ(StartPage(dc), 1);
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(12, 600, 72);
  lf.lfWeight = 700;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT measured{0, 0, 0, 0};
  const int height = DrawTextW(dc, u"Confidential", -1, &measured, DT_CALCRECT | DT_NOCLIP);
  EXPECT_GT(height, 100);  // 12 points at 600 dpi
  EXPECT_GT(measured.right, 500);
  HPEN pen = CreatePen(PS_SOLID, 7, RGB(255, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetROP2(dc, R2_COPYPEN);
  SetTextColor(dc, RGB(255, 0, 0));
  const std::int32_t position[2] = {-40, 25};
  EXPECT_EQ(ExtEscape(dc, 20488, 8, reinterpret_cast<LPCSTR>(position), 0, nullptr), 1);
  EXPECT_TRUE(TextOutW(dc, 300, 400, u"Confidential", 12));
  const POINT frame[4] = {{290, 390}, {900, 390}, {900, 520}, {290, 520}};
  EXPECT_TRUE(Polygon(dc, frame, 4));
  EXPECT_TRUE(Ellipse(dc, 280, 380, 910, 530));
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
  DeleteObject(pen);
  DeleteObject(font);
  EXPECT_TRUE(RestoreDC(dc, saved));
  EXPECT_EQ(EndPage(dc), 1);
  EXPECT_EQ(ExtEscape(dc, 20499, 0, nullptr, 0, nullptr), 0);  // the sink knows no such escape

  const LONG red = LONG(RGB(255, 0, 0));
  const std::vector<PrinterCall> expected = {
      {"ExtEscape", {20490, 4, 4}, u"", {1, 0, 0, 0}},
      {"StartPage", {}, u"", {}},
      {"SaveDC", {}, u"", {}},
      {"SetMapMode", {MM_TEXT}, u"", {}},
      {"SetTextAlign", {0}, u"", {}},
      {"SetViewportOrgEx", {0, 0}, u"", {}},
      {"SetBkMode", {TRANSPARENT}, u"", {}},
      {"SelectObject font", {-100, 0, 0, 700, 0}, u"Arial", {}},
      {"DrawTextW",
       {LONG(DT_CALCRECT | DT_NOCLIP), 0, 0, measured.right, measured.bottom},
       u"Confidential",
       {}},
      {"SelectObject pen", {0, 7, red}, u"", {}},
      {"SelectObject brush", {LONG(BS_NULL), 0}, u"", {}},
      {"SetROP2", {R2_COPYPEN}, u"", {}},
      {"SetTextColor", {red}, u"", {}},
      {"ExtEscape", {20488, 8, 0}, u"", {0xD8, 0xFF, 0xFF, 0xFF, 25, 0, 0, 0}},
      {"TextOutW", {300, 400}, u"Confidential", {}},
      {"Polygon", {290, 390, 900, 390, 900, 520, 290, 520}, u"", {}},
      {"Ellipse", {280, 380, 910, 530}, u"", {}},
      {"SelectObject brush", {LONG(BS_SOLID), 0xFFFFFF}, u"", {}},
      {"SelectObject pen", {0, 1, 0}, u"", {}},
      {"SelectObject font", {-16, 0, 0, 700, 0}, u"Arial", {}},
      {"RestoreDC", {1}, u"", {}},
      {"EndPage", {}, u"", {}},
      {"ExtEscape", {20499, 0, 0}, u"", {}},
  };
  const std::vector<PrinterCall> log = platform::printer_calls(dc);
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "call " << i << " " << expected[i].name);
    EXPECT_EQ(log[i].name, expected[i].name);
    EXPECT_EQ(log[i].args, expected[i].args);
    EXPECT_TRUE(log[i].text == expected[i].text);
    EXPECT_EQ(log[i].bytes, expected[i].bytes);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(platform::printer_calls(dc).empty());
}

TEST(PrinterDc, EscapesAreRefusedOnOtherContextsAndWithoutBuffers) {
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_LT(ExtEscape(memory, 20481, 0, nullptr, 0, nullptr), 0);
  EXPECT_LT(StartPage(memory), 0);
  DeleteDC(memory);
  HDC dc = platform::create_recording_printer_dc(nullptr);
  EXPECT_EQ(ExtEscape(dc, 20481, 0, nullptr, 0, nullptr), 0);  // no sink: not handled
  EXPECT_LT(ExtEscape(dc, 20481, 8, nullptr, 0, nullptr), 0);  // input size without input
  EXPECT_LT(ExtEscape(dc, 20481, 0, nullptr, 4, nullptr), 0);  // output size without output
  EXPECT_EQ(platform::printer_calls(dc).size(), 1u);
  DeleteDC(dc);
}

// A4 at 300 dpi with margins of 50 pixels, each way round.
constexpr platform::PrinterPage kA4{2380, 3408, 2480, 3508, {50, 50}};
constexpr platform::PrinterPage kA4Landscape{3408, 2380, 3508, 2480, {50, 50}};

// The drawing the job's context keeps for its pages: a framed line of text
// in a bold font, an ellipse, a polygon filled black, under a viewport
// origin, and an escape between them.
void draw_annotation(HDC dc) {
  const int saved = SaveDC(dc);
  SetViewportOrgEx(dc, 7, -3, nullptr);
  HFONT font = platform::gdi::testing::create_arial(40, 700);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 20, 30, u"Kept", 4);
  const std::uint32_t on = 1;
  ExtEscape(dc, 20483, 4, reinterpret_cast<LPCSTR>(&on), 0, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 10, 20, 150, 110);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const POINT triangle[3] = {{160, 20}, {190, 100}, {130, 100}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
  DeleteObject(pen);
  DeleteObject(font);
  RestoreDC(dc, saved);
}

// The job's context keeps the calls of a page, escapes included, with the
// state they were made in, while it sends each escape on at once; outside a
// page nothing is kept.
TEST(JobPrinterDc, APageKeepsItsCallsAndSendsEscapesAtOnce) {
  std::vector<int> sent;
  platform::PrinterJobHooks hooks;
  hooks.escape = [&sent](int escape, const BYTE*, int, BYTE*, int) {
    sent.push_back(escape);
    return 1;
  };
  HDC dc = platform::create_job_printer_dc(hooks, 300, kA4);
  ASSERT_NE(dc, nullptr);
  // The printable area, the paper and the area's corner on it.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2380);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 50);
  EXPECT_TRUE(platform::set_printer_dc_page(dc, kA4Landscape));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3408);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2380);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 3508);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 50);
  EXPECT_FALSE(platform::set_printer_dc_page(dc, platform::PrinterPage{}));
  draw_annotation(dc);  // outside a page
  EXPECT_TRUE(platform::take_page_calls(dc).empty());
  ASSERT_TRUE(platform::begin_page_calls(dc));
  EXPECT_FALSE(platform::begin_page_calls(dc));
  draw_annotation(dc);
  const std::vector<platform::gdi::PageCall> calls = platform::take_page_calls(dc);
  EXPECT_TRUE(platform::take_page_calls(dc).empty());
  EXPECT_EQ(sent, (std::vector<int>{20483, 20483}));
  using Kind = platform::gdi::PageCall::Kind;
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, Kind::kText);
  EXPECT_EQ(calls[0].at.x, 27);
  EXPECT_EQ(calls[0].at.y, 27);
  EXPECT_TRUE(calls[0].text == u"Kept");
  EXPECT_EQ(calls[0].font.lfHeight, -40);
  EXPECT_EQ(calls[0].font.lfWeight, 700);
  EXPECT_FALSE(calls[0].opaque);
  EXPECT_EQ(calls[1].kind, Kind::kEscape);
  EXPECT_EQ(calls[1].escape, 20483);
  EXPECT_EQ(calls[1].input, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(calls[2].kind, Kind::kShape);
  EXPECT_TRUE(calls[2].ellipse);
  EXPECT_FALSE(calls[2].filled);
  EXPECT_EQ(calls[2].pen_width, 5);
  EXPECT_EQ(calls[2].points[0].x, 17);
  EXPECT_EQ(calls[2].points[1].y, 107);
  EXPECT_EQ(calls[3].kind, Kind::kShape);
  EXPECT_FALSE(calls[3].ellipse);
  EXPECT_TRUE(calls[3].filled);
  EXPECT_EQ(calls[3].points.size(), 3u);
  EXPECT_TRUE(platform::printer_calls(dc).empty());  // a job's context keeps no log
  EXPECT_TRUE(DeleteDC(dc));
}

// StartPage and EndPage on the job's context start and end a page of the
// job's own, which gets the calls drawn on it; an EndPage without its
// StartPage, and a StartPage within a page, are refused. A recording context
// takes both as they come.
TEST(JobPrinterDc, StartPageAndEndPageMakeAPageOfTheJob) {
  int started = 0;
  std::vector<std::vector<platform::gdi::PageCall>> ended;
  platform::PrinterJobHooks hooks;
  hooks.start_page = [&started] { return ++started < 3; };
  hooks.end_page = [&ended](std::vector<platform::gdi::PageCall> calls) {
    ended.push_back(std::move(calls));
    return true;
  };
  HDC dc = platform::create_job_printer_dc(hooks, 300, kA4);
  ASSERT_NE(dc, nullptr);
  EXPECT_LT(EndPage(dc), 0);
  EXPECT_EQ(StartPage(dc), 1);
  EXPECT_LT(StartPage(dc), 0);
  draw_annotation(dc);
  EXPECT_EQ(EndPage(dc), 1);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].size(), 4u);
  EXPECT_EQ(StartPage(dc), 1);
  EXPECT_EQ(EndPage(dc), 1);
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[1].empty());
  EXPECT_LT(StartPage(dc), 0);  // the job could not start a third
  EXPECT_LT(EndPage(dc), 0);
  ASSERT_TRUE(platform::begin_page_calls(dc));
  EXPECT_LT(StartPage(dc), 0);  // within a page of the job's own
  EXPECT_TRUE(platform::take_page_calls(dc).empty());
  EXPECT_TRUE(DeleteDC(dc));
  HDC recording = platform::create_recording_printer_dc(nullptr);
  EXPECT_EQ(EndPage(recording), 1);
  EXPECT_EQ(StartPage(recording), 1);
  EXPECT_EQ(StartPage(recording), 1);
  EXPECT_FALSE(platform::begin_page_calls(recording));
  EXPECT_TRUE(DeleteDC(recording));
}

// The kept calls drawn on bands of a page give the pixels the same calls
// draw on a bitmap: bands of 37 rows cut the text, the ellipse and the
// polygon; each band also gets the escapes again.
TEST(JobPrinterDc, KeptCallsDrawnBandByBandGiveThePage) {
  constexpr int kWidth = 220, kHeight = 130, kBand = 37;
  platform::gdi::testing::MemoryDc want(kWidth, kHeight);
  want.fill(RGB(255, 255, 255));
  draw_annotation(want.dc());
  HDC dc = platform::create_job_printer_dc(platform::PrinterJobHooks{}, 300,
                                           {kWidth, kHeight, kWidth, kHeight, {0, 0}});
  ASSERT_TRUE(platform::begin_page_calls(dc));
  draw_annotation(dc);
  const std::vector<platform::gdi::PageCall> calls = platform::take_page_calls(dc);
  DeleteDC(dc);
  int escapes = 0;
  platform::EscapeSink again = [&escapes](int escape, const BYTE* in, int in_size, BYTE*, int) {
    escapes += escape == 20483 && in_size == 4 && in[0] == 1 ? 1 : 0;
    return 1;
  };
  int ink = 0, differ = 0, bands = 0;
  for (int top = 0; top < kHeight; top += kBand, ++bands) {
    HBITMAP bitmap = EngCreateBitmap(SIZEL{kWidth, kBand}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* band = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ASSERT_NE(band, nullptr);
    for (int y = 0; y < kBand; ++y)
      std::memset(static_cast<BYTE*>(band->pvScan0) + std::ptrdiff_t(y) * band->lDelta, 0xFF,
                  std::size_t(kWidth) * 4);
    std::string problem;
    ASSERT_TRUE(platform::gdi::play_page_calls(calls, band, POINTL{0, top}, again, &problem))
        << problem;
    for (int y = 0; y < kBand && top + y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const BYTE*>(band->pvScan0) + std::ptrdiff_t(y) * band->lDelta);
        const bool got = (row[x] & 0xFFFFFF) == 0;
        const bool expected = want.get(x, top + y) == RGB(0, 0, 0);
        ink += expected ? 1 : 0;
        if (got != expected && differ++ < 5) ADD_FAILURE() << "pixel " << x << "," << top + y;
      }
    EngUnlockSurface(band);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  EXPECT_GT(ink, 2000);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(escapes, bands);
}

}  // namespace
