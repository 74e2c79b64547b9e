#include "platform/gdi/printer_dc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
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

}  // namespace
