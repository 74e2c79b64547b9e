/*
 * Paints preview bitmap lists into memory contexts and checks the pixels and the count of live GDI
 * objects. The fixture makes modules of generated bitmaps, draws a list over a small background
 * pattern and compares the result with a golden picture through an external command. One golden is
 * composed here pixel by pixel, another is a stored image. The other tests check the transparency
 * mask and that paints, failed ones included, leave the object count unchanged.
 */
#include "driver/ui/UiBmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/UiBmpLay.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr int kPatternSide = 4;
// A checkerboard of two greys; the side of 4 is even, so repeated tiles join without a seam.
std::uint32_t PatternPixel(int x, int y) { return (x + y) % 2 == 0 ? 0xC0C0C0 : 0x808080; }
// A piece of the picture: its id's colour with magenta (transparent) dots.
std::uint32_t PiecePixel(std::uint32_t id, int x, int y) {
  // Row 0 has dots at x = 0, 5, 10, 15 and 20; in row 1 the first is at x = 3, since 3 + 2 = 5.
  return (x + 2 * y) % 5 == 0 ? kMagenta : ui_test::ColourOfId(id);
}
constexpr int kPieceWidth = 21;
constexpr int kPieceHeight = 13;

class UiBmpPaint : public ui_test::ModelSheet {
 protected:
  // The pattern bitmap is always included, so a list can be painted with kUiBmpBackPattern. An id
  // given twice just replaces its own map entry.
  std::unique_ptr<ui_test::PictureModule> Pictures(const std::vector<std::uint32_t>& ids) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;
    bitmaps[kUiBmpPatternBitmap] = ui_test::MakeBmp(
        kPatternSide, kPatternSide, 24, [](int x, int y) { return PatternPixel(x, y); });
    for (std::uint32_t id : ids)
      bitmaps[id] = ui_test::MakeBmp(kPieceWidth, kPieceHeight, 24,
                                     [id](int x, int y) { return PiecePixel(id, x, y); });
    return std::make_unique<ui_test::PictureModule>(root_.path(), bitmaps);
  }
  // Draws the list over the pattern into a memory context of the size given
  // and answers ImageMagick's count of pixels that differ from the golden
  // picture ("0" for none).
  std::string DrawnDifference(HINSTANCE module, const PreviewBitmapItem* list, int width,
                              int height, const std::string& golden) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, target);
    const RECT rect{0, 0, width, height};
    EXPECT_EQ(
        UiBmpDrawList(module, nullptr, dc, &rect, list, nullptr, TRUE, TRUE, kUiBmpBackPattern),
        kUiBmpOk);
    const std::string drawn = root_.path() + "/drawn.ppm";
    // The picture is written while the bitmap is still selected, and a failure is reported only
    // after the objects are released.
    const bool written = platform::write_dc_ppm(dc, drawn);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (!written) return "not written";
    // The compare command writes its count to standard error, hence the redirection into a file;
    // null: discards the difference image.
    const std::string command = "compare-im6.q16 -metric AE " + drawn + " " + golden + " null: 2>" +
                                root_.path() + "/ae.txt";
    const int status = std::system(command.c_str());
    std::ifstream ae(root_.path() + "/ae.txt");
    std::string text;
    std::getline(ae, text);
    // The command exits with 0 only when the pictures match, so differing ones come back with the
    // prefix and cannot equal "0".
    return status == 0 ? text : "compare failed: " + text;
  }
};

void WritePpm(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (std::uint32_t p : pixels) {
    // Pixels are 0xRRGGBB, so magenta is written as the bytes FF, 00, FF.
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    out.write(rgb, 3);
  }
}

// The composed layout picture drawn over the pattern into a memory context
// equals the picture composed here pixel by pixel from the same pieces.
TEST_F(UiBmpPaint, ComposedLayoutPictureEqualsItsGolden) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {});
  LayoutPictureSettings settings;
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &settings), 0);
  UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
  int count = 0;
  ASSERT_EQ(UiBmpLayPlan(&settings, placed, &count), kUiBmpOk);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(placed[i].id);
  auto pictures = Pictures(ids);

  constexpr int kWidth = 110;
  constexpr int kHeight = 90;
  std::vector<std::uint32_t> golden(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      golden[y * kWidth + x] = PatternPixel(x % kPatternSide, y % kPatternSide);
  // Pieces are laid in plan order, so a later one covers an earlier one where they overlap.
  // Magenta dots let what is below show through, and pixels beyond the edges are dropped.
  for (int i = 0; i < count; ++i)
    for (int y = 0; y < kPieceHeight; ++y)
      for (int x = 0; x < kPieceWidth; ++x) {
        const int tx = placed[i].x + x;
        const int ty = placed[i].y + y;
        const std::uint32_t p = PiecePixel(placed[i].id, x, y);
        if (p != kMagenta && tx >= 0 && ty >= 0 && tx < kWidth && ty < kHeight)
          golden[ty * kWidth + tx] = p;
      }
  const std::string goldenPath = root_.path() + "/golden.ppm";
  WritePpm(goldenPath, kWidth, kHeight, golden);

  PreviewBitmapItem* list = nullptr;
  // The build gets the same working settings as the plan above, so both must arrive at the same
  // pieces and positions.
  ASSERT_EQ(UiBmpLayBuildPicture(pictures->get(), page.get(), 1186, &param->working, &list),
            kUiBmpOk);
  EXPECT_EQ(DrawnDifference(pictures->get(), list, kWidth, kHeight, goldenPath), "0");
  UiBmpFreeList(list);
}

// A picture of the resource file's own pieces (duplex, two pages a sheet,
// collated, a header/footer entry, colour) painted over the pattern equals
// the golden picture kept beside the tests.
TEST_F(UiBmpPaint, ResourceFileLayoutPictureEqualsItsGolden) {
  LayoutPictureSettings s;
  s.duplex = 2;
  s.pagesPerSheet = 2;
  s.sheetOrientation = 2;
  s.collate = 1;
  s.headerFooterName = u"Draft";
  UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
  int count = 0;
  ASSERT_EQ(UiBmpLayPlan(&s, placed, &count), kUiBmpOk);
  // LOAD_LIBRARY_AS_DATAFILE maps the file for its resources without running its code.
  HMODULE module =
      LoadLibraryExW(platform::utf8_to_utf16(KRT_IVREL).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  PreviewBitmapItem* list = UiBmpAllocList(count);
  ASSERT_NE(list, nullptr);
  // Each placement fills the list entry of the same index, and the assert stops the test at the
  // first piece that does not load.
  for (int i = 0; i < count; ++i) ASSERT_EQ(UiBmpLayLoadPlaced(module, &list[i], &placed[i]), 1);

  EXPECT_EQ(DrawnDifference(module, list, 120, 120, KRT_UI_TESTDATA "/layout_picture.png"), "0");
  UiBmpFreeList(list);
  FreeLibrary(module);
}

TEST_F(UiBmpPaint, TransparentMaskIsWhiteOnlyWhereMagenta) {
  auto pictures = Pictures({500});
  HBITMAP piece = LoadBitmapW(pictures->get(), MAKEINTRESOURCEW(500));
  ASSERT_NE(piece, nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP mask = UiBmpMakeTransparentMask(screen, piece, SIZE{kPieceWidth, kPieceHeight});
  ASSERT_NE(mask, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, mask);
  // By the dot rule, pixel (0, 0) must be white and (1, 0) black.
  for (int y = 0; y < kPieceHeight; ++y)
    for (int x = 0; x < kPieceWidth; ++x)
      ASSERT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, PiecePixel(500, x, y) == kMagenta ? 0xFFFFFFu : 0u)
          << x << ", " << y;
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(mask);
  DeleteObject(piece);
  EXPECT_TRUE(UiBmpIsHighColor());
}

// A paint that fails midway (a bitmap of the list is gone, or the pattern is
// missing) answers 6 and leaves no object behind.
TEST_F(UiBmpPaint, FailedPaintReleasesEveryObject) {
  auto pictures = Pictures({600, 601});
  auto noPattern = std::make_unique<ui_test::PictureModule>(
      root_.path() + "/..", std::map<std::uint32_t, std::vector<std::uint8_t>>{});
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 40, 30);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT rect{0, 0, 40, 30};
  // Runs before the live count is taken, so any objects it creates belong to the baseline.
  ui_test::WarmUpContexts();
  PreviewBitmapItem* list = UiBmpAllocList(3);
  ASSERT_NE(list, nullptr);
  list[0] = {LoadBitmapW(pictures->get(), MAKEINTRESOURCEW(600)), 1, 2};
  list[1] = {LoadBitmapW(pictures->get(), MAKEINTRESOURCEW(601)), 3, 4};
  list[2] = {LoadBitmapW(pictures->get(), MAKEINTRESOURCEW(601)), 5, 6};
  HBITMAP gone = list[1].bitmap;
  // Counted once the target, the context and the list's bitmaps exist, so a paint that cleans up
  // must return to exactly this number.
  const std::size_t live = platform::gdi::live_object_count();
  // Both values of the offscreen flag are run, each with a complete module and with the pattern
  // missing.
  for (BOOL offscreen : {TRUE, FALSE}) {
    EXPECT_EQ(UiBmpDrawList(pictures->get(), nullptr, dc, &rect, list, nullptr, offscreen, TRUE,
                            kUiBmpBackPattern),
              kUiBmpOk);
    EXPECT_EQ(platform::gdi::live_object_count(), live);
    EXPECT_EQ(UiBmpDrawList(noPattern->get(), nullptr, dc, &rect, list, nullptr, offscreen, TRUE,
                            kUiBmpBackPattern),
              kUiBmpFailure);
    EXPECT_EQ(platform::gdi::live_object_count(), live);
  }
  DeleteObject(gone);
  EXPECT_EQ(UiBmpDrawList(pictures->get(), nullptr, dc, &rect, list, nullptr, TRUE, TRUE,
                          kUiBmpBackPattern),
            kUiBmpFailure);
  // One less than before, because the test itself deleted that bitmap.
  EXPECT_EQ(platform::gdi::live_object_count(), live - 1);
  // The dead handle is overwritten by the last entry's and that entry is cleared, so the list no
  // longer holds a deleted bitmap or the same one twice when it is freed.
  list[1].bitmap = list[2].bitmap;
  list[2].bitmap = nullptr;
  UiBmpFreeList(list);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
