/*
 * Checks the icon and bitmap functions against pictures made by outside tools. A fixture draws a
 * random 5 x 4 picture and has ImageMagick and ppmtobmp turn it into an icon and a bitmap, so the
 * expected pixels do not come from the code under test. One test feeds the icon bytes straight to
 * the parser, whole, cut short and damaged. The other wraps the same bytes as module resources and
 * loads them by id. Both compare pixel by pixel what is drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/testing/dialog_module.h"
#include "tests/interop/ToolRun.h"

namespace {

using platform::gdi::testing::MemoryDc;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A 5 x 4 picture, one colour of which ImageMagick makes transparent in the
// icon it writes; the icon and a bottom-up BMP of the same picture.
struct Fixture {
  std::vector<COLORREF> pixels;
  COLORREF clear = 0;
  std::string ico;
  std::string bmp;
};

Fixture make_fixture(const TempDir& dir) {
  Fixture f;
  // The fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 rng(21);
  for (int i = 0; i < 20; ++i) f.pixels.push_back(rng() & 0xFFFFFF);
  f.clear = f.pixels[7];
  // The clear colour stands at two places, index 7 at (2,1) and index 13 at (3,2), so a
  // transparent pixel is tested in two rows.
  f.pixels[13] = f.clear;
  std::ofstream(dir.path() / "in.ppm", std::ios::binary)
      << platform::gdi::testing::ppm_bytes(5, 4, f.pixels);
  char colour[32];
  std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", GetRValue(f.clear), GetGValue(f.clear),
                GetBValue(f.clear));
  const std::string in = "'" + (dir.path() / "in.ppm").string() + "'";
  ToolRun r = run("convert-im6.q16 " + in + " -transparent '" + colour + "' ico:'" +
                      (dir.path() / "out.ico").string() + "'",
                  dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // At 24 bits per pixel the colours are stored directly, without a colour table.
  r = run("ppmtobmp -bpp=24 " + in + " > '" + (dir.path() / "out.bmp").string() + "'", dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  f.ico = read_file(dir.path() / "out.ico");
  f.bmp = read_file(dir.path() / "out.bmp");
  return f;
}

HICON icon_of(const std::string& bytes) {
  return platform::create_icon_from_ico(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                        0, 0);
}

void expect_drawn(HICON icon, const Fixture& f) {
  MemoryDc target(5, 4);
  // The fill gives transparent pixels a known value to be checked against below.
  target.fill(RGB(1, 2, 3));
  // Width and height of 0 without DI_DEFAULTSIZE ask for the icon's own size, here 5 x 4.
  ASSERT_TRUE(DrawIconEx(target.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const COLORREF p = f.pixels[std::size_t(y * 5 + x)];
      EXPECT_EQ(target.get(x, y), p == f.clear ? RGB(1, 2, 3) : p) << x << "," << y;
    }
}

// An icon written by ImageMagick draws its pixels and leaves the target
// where it is transparent; every truncated copy is refused.
TEST(GdiIcons, ImageMagickIconsDrawTheirPixelsAndTruncatedCopiesAreRefused) {
  TempDir dir;
  const Fixture f = make_fixture(dir);
  // 22 bytes are the 6-byte icon header and one 16-byte directory entry; this also keeps the write
  // to byte 18 below in range.
  ASSERT_GT(f.ico.size(), 22u);
  HICON icon = icon_of(f.ico);
  ASSERT_NE(icon, nullptr);
  expect_drawn(icon, f);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(info.hbmColor, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 4);
  // GetIconInfo hands out bitmaps that belong to the caller, so both are deleted here.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyIcon(icon));
  for (std::size_t n = 0; n < f.ico.size(); ++n) {
    HICON short_one = icon_of(f.ico.substr(0, n));
    EXPECT_EQ(short_one, nullptr) << n << " bytes";
    if (short_one != nullptr) DestroyIcon(short_one);
  }
  // An entry that points past the file is refused too.
  std::string bad = f.ico;
  // Byte 18 is the low byte of the first entry's image offset: 6 bytes of header plus 12 into the
  // entry.
  bad[18] = char(0x7F);
  EXPECT_EQ(icon_of(bad), nullptr);
}

// Bitmaps and icons of a resource module: LoadBitmapW, LoadImageW and the
// shared icons of LoadIconW.
TEST(GdiIcons, ResourceBitmapsAndIconsLoadFromTheModule) {
  TempDir dir;
  const Fixture f = make_fixture(dir);
  ASSERT_GT(f.bmp.size(), 14u);
  // A bitmap resource has no BITMAPFILEHEADER, so the first 14 bytes of the file are dropped.
  const std::vector<std::uint8_t> packed(f.bmp.begin() + 14, f.bmp.end());
  const std::vector<std::uint8_t> ico(f.ico.begin(), f.ico.end());
  platform::testing::DialogModule module({platform::testing::Resource{kResTypeBitmap, 7, packed},
                                          platform::testing::Resource{kResTypeIcon, 9, ico}});
  HBITMAP bitmap = LoadBitmapW(module.instance(), MAKEINTRESOURCEW(7));
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(dc, x, y), f.pixels[std::size_t(y * 5 + x)]);
  // The bitmap leaves the context first, because DeleteObject refuses one that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bitmap));
  // No resource has id 8.
  EXPECT_EQ(LoadBitmapW(module.instance(), MAKEINTRESOURCEW(8)), nullptr);
  EXPECT_EQ(LoadBitmapW(module.instance(), MAKEINTRESOURCEW(9)), nullptr);  // an icon's id

  HICON shared = LoadIconW(module.instance(), MAKEINTRESOURCEW(9));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadIconW(module.instance(), MAKEINTRESOURCEW(9)), shared);
  EXPECT_TRUE(DestroyIcon(shared));  // shared icons stay loaded
  expect_drawn(shared, f);
  HICON own =
      static_cast<HICON>(LoadImageW(module.instance(), MAKEINTRESOURCEW(9), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_TRUE(DestroyIcon(own));
  // An icon that is not shared is gone after the first call, so its handle is no longer accepted.
  EXPECT_FALSE(DestroyIcon(own));
  HBITMAP image = static_cast<HBITMAP>(
      LoadImageW(module.instance(), MAKEINTRESOURCEW(7), IMAGE_BITMAP, 0, 0, 0));
  EXPECT_NE(image, nullptr);
  EXPECT_TRUE(DeleteObject(image));
  // Type 4 is none of IMAGE_BITMAP (0), IMAGE_ICON (1) and IMAGE_CURSOR (2), so the load fails
  // although id 7 exists.
  EXPECT_EQ(LoadImageW(module.instance(), MAKEINTRESOURCEW(7), 4, 0, 0, 0), nullptr);
}

}  // namespace
