/*
 * Tests the colour sample with a generated 256-entry bitmap whose entries all differ, so that a
 * misplaced one shows. One helper runs prepare, build, draw and release in that order and returns
 * the colours read back pixel by pixel. Another test calls the recolouring directly on memory
 * blocks, and the last covers a missing resource and group numbers outside 0 to 3.
 */
#include "driver/ui/UiBmpLcc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "driver/settings/base/ColorAdjust.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"

namespace {

// Colour-table entry i of the sample: red i, green 255 - i, blue i / 2.
RGBQUAD EntryOf(int i) { return RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0}; }

// Bitmap 373: 16 x 16 pixels at 8 bits, pixel (x, y) is entry 16 y + x.
std::vector<std::uint8_t> Sample() {
  std::vector<std::uint8_t> b =
      ui_test::MakeBmp(16, 16, 8, [](int x, int y) { return std::uint32_t(16 * y + x); });
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD q = EntryOf(i);
    // The table starts after the 14-byte file header and the 40-byte info header and stores blue,
    // green, red and an unused byte: entry 2 is at 54 + 8 = 62.
    b[54 + 4 * i] = q.rgbBlue;
    b[54 + 4 * i + 1] = q.rgbGreen;
    b[54 + 4 * i + 2] = q.rgbRed;
  }
  return b;
}

class UiBmpLccTest : public ui_test::ModelSheet {
 protected:
  // The colour of entry `index` as the built sample draws it.
  std::vector<COLORREF> Draw(UiSheetParam* param, HWND page, HINSTANCE module) {
    EXPECT_EQ(UiBmpLccPrepare(module, page), kUiBmpOk);
    PreviewBitmapItem* list = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_EQ(UiBmpLccBuildPicture(module, nullptr, page, 1282, &param->working, &list, &palette),
              kUiBmpOk);
    std::vector<COLORREF> colours;
    // EXPECT lets the function go on after a failed build, so the list is checked before use and
    // an empty vector comes back without one.
    if (list != nullptr) {
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, list[0].bitmap);
      // Pixel i lies at column i % 16 and row i / 16, so entry 100 is read at (4, 6).
      for (int i = 0; i < 256; ++i) colours.push_back(GetPixel(dc, i % 16, i / 16));
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    UiBmpFreeList(list);
    if (palette != nullptr) DeleteObject(palette);
    UiBmpLccRelease(page);
    return colours;
  }
};

COLORREF Colour(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

TEST_F(UiBmpLccTest, ZeroAdjustmentKeepsColoursAndMonochromeIsGrey) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  ui_test::PictureModule pictures(root_.path(), {{373, Sample()}});
  // These are the items of group 3; with all three at 0 no matrix is applied and its colours pass
  // through unchanged.
  for (WORD item : {274, 278, 282}) Set(param->working, item, 0);
  Set(param->working, 270, 0);
  std::vector<COLORREF> drawn = Draw(param, page.get(), pictures.get());
  ASSERT_EQ(drawn.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(drawn[i], Colour(EntryOf(i))) << i;

  Set(param->working, 270, 1);
  drawn = Draw(param, page.get(), pictures.get());
  ASSERT_EQ(drawn.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const RGBQUAD q = EntryOf(i);
    if (i < 2 || i > 127) {
      EXPECT_EQ(drawn[i], Colour(q));  // outside the adjusted region
      continue;
    }
    const BYTE bgr[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
    BYTE g = 0;
    ConvertRgbToGray(bgr, &g, 1, 1);
    EXPECT_EQ(drawn[i], RGB(g, g, g));
  }
}

TEST_F(UiBmpLccTest, RecolourTakesEntriesFromTheResource) {
  std::vector<std::uint8_t> file = Sample();
  // The file header is skipped and the rest is rounded up to whole DWORDs, which gives the header
  // structure its alignment: 1320 bytes take 330.
  std::vector<DWORD> aligned((file.size() - 14 + 3) / 4);
  std::memcpy(aligned.data(), file.data() + 14, file.size() - 14);
  const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(aligned.data());
  // Ten DWORDs of header, then one for each colour entry.
  std::vector<DWORD> copyBlock(10 + 256, 0);
  std::memcpy(copyBlock.data(), aligned.data(), 40 + 4 * 256);
  auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(copyBlock.data());
  // Mode 2 is not grey, so only the matrix changes the colours.
  const ColorSampleAdjustment brighter{{40, 0, 0}, 2, 0};
  const ColorRegion region{3, 2, 127};
  // Applied twice: the second pass starts again from the resource.
  ASSERT_EQ(UiBmpLccRecolor(&brighter, &region, copy, bitmap), kUiBmpOk);
  ASSERT_EQ(UiBmpLccRecolor(&brighter, &region, copy, bitmap), kUiBmpOk);
  ColorAdjustMatrix matrix{};
  ASSERT_EQ(ColorAdjustBuildMatrix(&matrix, 40, 0, 0), 0);
  const auto* entries = reinterpret_cast<const RGBQUAD*>(copyBlock.data() + 10);
  // Indexes on both sides of each region edge, 1 and 2 as well as 127 and 128, catch an
  // off-by-one.
  for (int i : {0, 1, 2, 64, 127, 128, 255}) {
    SCOPED_TRACE(i);
    const RGBQUAD q = EntryOf(i);
    BYTE expected[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
    if (i >= 2 && i <= 127) {
      const BYTE source[3] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
      ColorAdjustApply(&matrix, source, expected, 1);
    }
    EXPECT_EQ(entries[i].rgbBlue, expected[0]);
    EXPECT_EQ(entries[i].rgbGreen, expected[1]);
    EXPECT_EQ(entries[i].rgbRed, expected[2]);
  }
  EXPECT_EQ(UiBmpLccRecolor(nullptr, &region, copy, bitmap), kUiBmpMissingArgument);
}

TEST_F(UiBmpLccTest, MissingBitmapAndGroupsOutOfRange) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  ui_test::PictureModule empty(root_.path(), {});
  // Prepare stores no data when the bitmap is missing, which is why the build below answers a
  // missing argument.
  EXPECT_EQ(UiBmpLccPrepare(empty.get(), page.get()), kUiBmpMissingResource);
  PreviewBitmapItem* list = nullptr;
  HPALETTE palette = nullptr;
  EXPECT_EQ(UiBmpLccBuildPicture(empty.get(), nullptr, page.get(), 1282, &param->working, &list,
                                 &palette),
            kUiBmpMissingArgument);
  ColorSampleAdjustment adjustment{};
  // 4 and -1 are the nearest values outside the range.
  EXPECT_EQ(UiBmpLccReadAdjustment(4, &param->working, &adjustment), kUiBmpFailure);
  EXPECT_EQ(UiBmpLccReadAdjustment(-1, &param->working, &adjustment), kUiBmpFailure);
  EXPECT_EQ(UiBmpLccReadAdjustment(0, &param->working, &adjustment), kUiBmpOk);
}

}  // namespace
