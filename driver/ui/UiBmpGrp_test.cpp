/*
 * Tests the choice of bitmap ids as plain functions, then loading and the three setting pictures
 * with small bitmaps put into a module built for the test. Bitmaps are either a grey ramp with a
 * colour table or one flat 24-bit colour, so a single pixel shows which one was loaded and whether
 * its colours survived. Two of the cases also compare the count of live graphics objects before
 * and after, so they delete each bitmap and palette they receive.
 */
#include "driver/ui/UiBmpGrp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

namespace {

TEST(UiBmpGrpIds, ColorSettingsBitmapByModeAndItems) {
  struct Case {
    LONG mode, item271, item390, method, id;
  };
  // Mode 1 ignores item 390 and the method, so {1, 776, 4, 1} still gives 901. The -1 rows cover
  // the different ways to have no picture: an unknown item 271, a 0 in the table (513 with level 1
  // or 8), a level that is not a column (3), an unknown method (5) and an unknown mode (4).
  const Case cases[] = {
      {1, 513, 0, 2, 901}, {1, 2, 0, 2, -1},     {1, 776, 4, 1, 901},  {1, 257, 0, 0, 902},
      {0, 1, 0, 2, 900},   {3, 264, 8, 2, 925},  {0, 776, 6, 2, 946},  {0, 513, 1, 2, -1},
      {0, 513, 8, 2, -1},  {0, 1032, 2, 2, 948}, {0, 1, 3, 2, -1},     {0, 2, 0, 2, -1},
      {0, 0, 0, 1, 895},   {3, 0, 0, 3, 914},    {0, 0, 0, 4, 916},    {0, 0, 0, 5, -1},
      {2, 257, 0, 2, 906}, {2, 769, 6, 2, 932},  {2, 1032, 8, 2, 923}, {2, 264, 0, 2, -1},
      {2, 0, 0, 1, 896},   {2, 0, 0, 3, 915},    {2, 0, 0, 4, 917},    {4, 1, 0, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.mode << " " << c.item271 << " " << c.item390 << " " << c.method);
    EXPECT_EQ(UiBmpGrpColorBitmapId(c.mode, c.item271, c.item390, c.method), c.id);
  }
}

TEST(UiBmpGrpIds, SecondColourLevelSteps) {
  struct Case {
    BOOL flag;
    LONG item458, item442, level, id;
  };
  // The levels sit on both sides of the step limits: 50 and 51, 101 and 102, 249 and 250. The
  // later rows change one group choice at a time, then all three: the flag adds 14 to the id, a
  // nonzero item 458 adds 7, and 442 adds 28.
  const Case cases[] = {
      {FALSE, 0, 0, 0, 5276},   {FALSE, 0, 0, 1, 5275},   {FALSE, 0, 0, 50, 5275},
      {FALSE, 0, 0, 51, 5274},  {FALSE, 0, 0, 101, 5274}, {FALSE, 0, 0, 102, 5273},
      {FALSE, 0, 0, 249, 5271}, {FALSE, 0, 0, 250, 5270}, {FALSE, 0, 0, 255, 5270},
      {TRUE, 0, 0, 0, 5290},    {FALSE, 3, 0, 0, 5283},   {TRUE, 1, 1, 0, 5325},
      {TRUE, 1, 1, 250, 5319},  {FALSE, 0, 2, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.flag << " " << c.item458 << " " << c.item442 << " " << c.level);
    EXPECT_EQ(UiBmpGrpLevelBitmapId(c.flag, c.item458, c.item442, c.level), c.id);
  }
}

// An 8-bit picture of the grey ramp: pixel (x, y) is index 16 * y + x.
std::vector<std::uint8_t> Ramp8() {
  return ui_test::MakeBmp(8, 4, 8, [](int x, int y) { return std::uint32_t(16 * y + x); });
}
// The colour is given as 0xRRGGBB; at 24 bits a pixel the bitmap has no colour table and so yields
// no palette.
std::vector<std::uint8_t> Flat24(std::uint32_t colour) {
  return ui_test::MakeBmp(5, 3, 24, [=](int, int) { return colour; });
}

class UiBmpGrpSheet : public ui_test::ModelSheet {
 protected:
  std::unique_ptr<ui_test::PictureModule> Pictures(
      const std::map<std::uint32_t, std::vector<std::uint8_t>>& bitmaps) {
    return std::make_unique<ui_test::PictureModule>(root_.path(), bitmaps);
  }
  // The old bitmap is selected back before the context is deleted, which leaves the tested bitmap
  // free for the caller to delete.
  static COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }
};

TEST_F(UiBmpGrpSheet, LoadsPalettePicturesAndPlainOnes) {
  std::vector<std::uint8_t> cut = Flat24(0x123456);
  // Cuts into the pixel rows at the end and leaves the header whole, so only the check of the bits
  // against the resource size can refuse it.
  cut.resize(cut.size() - 10);
  auto pictures = Pictures({{10, Ramp8()}, {11, Flat24(0x123456)}, {12, cut}});
  ui_test::WarmUpContexts();
  const std::size_t live = platform::gdi::live_object_count();
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(UiBmpLoad(pictures->get(), nullptr, 10, &palette, &bitmap), kUiBmpOk);
  EXPECT_NE(palette, nullptr);
  // Pixel (3, 2) has index 16 * 2 + 3 = 35, and the ramp makes that the grey 35.
  EXPECT_EQ(PixelOf(bitmap, 3, 2), RGB(35, 35, 35));
  DeleteObject(bitmap);
  // The palette is made once into its slot.
  HPALETTE kept = palette;
  ASSERT_EQ(UiBmpLoad(pictures->get(), nullptr, 10, &palette, &bitmap), kUiBmpOk);
  EXPECT_EQ(palette, kept);
  DeleteObject(bitmap);
  DeleteObject(palette);
  palette = nullptr;
  ASSERT_EQ(UiBmpLoad(pictures->get(), nullptr, 11, &palette, &bitmap), kUiBmpOk);
  EXPECT_EQ(palette, nullptr);
  EXPECT_EQ(PixelOf(bitmap, 4, 2), RGB(0x12, 0x34, 0x56));
  DeleteObject(bitmap);
  // A damaged bitmap (12) and an absent one (13) give the same answer.
  EXPECT_EQ(UiBmpLoad(pictures->get(), nullptr, 12, &palette, &bitmap), kUiBmpMissingResource);
  EXPECT_EQ(UiBmpLoad(pictures->get(), nullptr, 13, &palette, &bitmap), kUiBmpMissingResource);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(platform::gdi::live_object_count(), live);
}

TEST_F(UiBmpGrpSheet, FromDibChecksTheBytes) {
  const std::vector<std::uint8_t> file = Flat24(0x00FF00);
  // The bitmap file starts with a 14-byte file header that a resource does not have. The rest is
  // copied into DWORDs, rounded up, so that the header is aligned when read through its struct
  // type.
  std::vector<DWORD> aligned((file.size() - 14 + 3) / 4);
  std::memcpy(aligned.data(), file.data() + 14, file.size() - 14);
  const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(aligned.data());
  const DWORD size = static_cast<DWORD>(file.size() - 14);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(UiBmpFromDib(nullptr, nullptr, dib, size, nullptr, &bitmap), kUiBmpOk);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(0, 0xFF, 0));
  DeleteObject(bitmap);
  // Four bytes short cuts the last row; 20 bytes do not even hold the 40-byte header.
  EXPECT_EQ(UiBmpFromDib(nullptr, nullptr, dib, size - 4, nullptr, &bitmap), kUiBmpFailure);
  EXPECT_EQ(UiBmpFromDib(nullptr, nullptr, dib, 20, nullptr, &bitmap), kUiBmpFailure);
  // The slot still held the handle deleted above, so null here shows that a failing call clears
  // it.
  EXPECT_EQ(bitmap, nullptr);
}

TEST_F(UiBmpGrpSheet, ColorSettingsPicture) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  auto pictures = Pictures({{901, Ramp8()}, {902, Flat24(0xFF0000)}});
  Set(param->working, 270, 1);
  // In mode 1, 513 leads to bitmap 901, the ramp; pixel (1, 1) is then index 17.
  Set(param->working, 271, 513);
  ui_test::WarmUpContexts();
  const std::size_t live = platform::gdi::live_object_count();
  PreviewBitmapItem* list = nullptr;
  HPALETTE palette = nullptr;
  ASSERT_EQ(UiBmpGrpColorPicture(pictures->get(), nullptr, 1285, &param->working, &list, &palette),
            kUiBmpOk);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(palette, nullptr);
  EXPECT_NE(list[0].bitmap, nullptr);
  EXPECT_EQ(list[1].bitmap, nullptr);
  EXPECT_EQ(PixelOf(list[0].bitmap, 1, 1), RGB(17, 17, 17));
  UiBmpFreeList(list);
  DeleteObject(palette);
  // A 24-bit bitmap has no palette: the picture fails with 2.
  Set(param->working, 271, 769);
  EXPECT_EQ(UiBmpGrpColorPicture(pictures->get(), nullptr, 1285, &param->working, &list, &palette),
            kUiBmpNoMemory);
  // Both variables held freed handles from the successful call, so these checks show that the
  // outputs are cleared even when the picture fails.
  EXPECT_EQ(palette, nullptr);
  EXPECT_EQ(list, nullptr);
  // The value 2 has no row in the mode 1 table, so the call fails before it looks for a resource.
  Set(param->working, 271, 2);
  EXPECT_EQ(UiBmpGrpColorPicture(pictures->get(), nullptr, 1285, &param->working, &list, &palette),
            kUiBmpFailure);
  Set(param->working, 271, 1);  // 903: not in the module
  EXPECT_EQ(UiBmpGrpColorPicture(pictures->get(), nullptr, 1285, &param->working, &list, &palette),
            kUiBmpMissingResource);
  EXPECT_EQ(UiBmpGrpColorPicture(pictures->get(), nullptr, 1285, nullptr, &list, &palette),
            kUiBmpMissingArgument);
  EXPECT_EQ(platform::gdi::live_object_count(), live);
}

TEST_F(UiBmpGrpSheet, SecondColourPictures) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  auto pictures =
      Pictures({{5237, Flat24(0x0000FF)}, {5238, Flat24(0xFF0000)}, {5270, Flat24(0x00FF00)}});
  PreviewBitmapItem* list = nullptr;
  HPALETTE palette = nullptr;
  // With item 442 at 1 the first picture is 5238, the red one.
  Set(param->working, 442, 1);
  ASSERT_EQ(
      UiBmpGrpPlusColorPicture(pictures->get(), nullptr, 5231, &param->working, &list, &palette),
      kUiBmpOk);
  EXPECT_EQ(PixelOf(list[0].bitmap, 0, 0), RGB(0xFF, 0, 0));
  UiBmpFreeList(list);
  Set(param->working, 442, 0);
  // With item 442 at 0 the level is read from item 443. Level 250 is step 6, and with item 458 and
  // the flag both 0 the group is 0, so the id is 5276 - 6 = 5270, the green bitmap.
  Set(param->working, 443, 250);
  Set(param->working, 458, 0);
  Set(param->working, 1311, 0);  // the pictures of greys not halftoned
  ASSERT_EQ(
      UiBmpGrpPlusLevelPicture(pictures->get(), nullptr, 5232, &param->working, &list, &palette),
      kUiBmpOk);
  EXPECT_EQ(PixelOf(list[0].bitmap, 0, 0), RGB(0, 0xFF, 0));
  UiBmpFreeList(list);
  Set(param->working, 443, 50);  // step 1: 5275, not in the module
  EXPECT_EQ(
      UiBmpGrpPlusLevelPicture(pictures->get(), nullptr, 5232, &param->working, &list, &palette),
      kUiBmpMissingResource);
  // The list was freed after the previous picture, so null shows that the failed call did not
  // leave the old pointer in place.
  EXPECT_EQ(list, nullptr);
}

}  // namespace
