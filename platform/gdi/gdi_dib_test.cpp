/*
 * Checks DIB import, drawing and PPM output against outside tools and hand-made bytes. Pictures
 * drawn from fixed random seeds become BMP files through netpbm, are imported, and are read back
 * pixel by pixel to be compared with the colours they started from. Headers with a single wrong
 * field and files cut short must give a null handle. The drawing calls work on a small memory
 * context with images of two or three rows, where a flipped or shifted row shows at once. The
 * tests that use netpbm or ImageMagick need those programs installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "tests/interop/ToolRun.h"

namespace {

using platform::gdi::testing::MemoryDc;
using platform::gdi::testing::Ppm;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the size checks in the tests then catch.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before a
// tool is started on it.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The pixels of a device bitmap, read through a memory context.
std::vector<COLORREF> bitmap_pixels(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm{};
  // On failure the result is empty and `width` and `height` keep the caller's values, which is why
  // callers start them at 0.
  if (GetObjectW(bitmap, sizeof bm, &bm) != int(sizeof bm)) return {};
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<COLORREF> out;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) out.push_back(GetPixel(dc, x, y));
  // The bitmap has to be out of the context before the caller can delete it, so the old object
  // goes back in first.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

HBITMAP import(const std::string& bytes) {
  return platform::create_bitmap_from_bmp_file(reinterpret_cast<const BYTE*>(bytes.data()),
                                               bytes.size());
}

// One case of the import test: the depth asked of ppmtobmp and a number of colours that fits it,
// such as 11 for the 16 entries of 4 bits.
struct Depth {
  int bits;
  int colours;  // distinct colours in the picture (0: any)
};

// A picture of 13 x 7 pixels (odd, so rows are padded) of at most `colours`
// colours.
std::vector<COLORREF> picture(int colours, std::mt19937& rng) {
  std::vector<COLORREF> palette;
  // The mask clears the top byte, leaving a plain RGB COLORREF that can equal what GetPixel
  // returns.
  for (int i = 0; i < (colours == 0 ? 256 : colours); ++i) palette.push_back(rng() & 0xFFFFFF);
  std::vector<COLORREF> out;
  // A limited palette is walked in order, so two colours alternate and eleven repeat every eleven
  // pixels. With 200 only the first 91 are reached, as the picture has 13 x 7 = 91 pixels.
  for (int i = 0; i < 13 * 7; ++i)
    out.push_back(colours == 0 ? COLORREF(rng() & 0xFFFFFF)
                               : palette[std::size_t(i) % palette.size()]);
  return out;
}

// BMP files of 1, 4, 8 and 24 bits a pixel made by netpbm import pixel for
// pixel as their PPM; every truncated copy is refused.
TEST(GdiDib, NetpbmBitmapsImportPixelForPixelAndTruncatedCopiesAreRefused) {
  TempDir dir;
  std::mt19937 rng(3);
  for (const Depth d : {Depth{1, 2}, Depth{4, 11}, Depth{8, 200}, Depth{24, 0}}) {
    SCOPED_TRACE(testing::Message() << d.bits << " bits");
    const std::vector<COLORREF> pixels = picture(d.colours, rng);
    write_file(dir.path() / "in.ppm", platform::gdi::testing::ppm_bytes(13, 7, pixels));
    const ToolRun r =
        run("ppmtobmp -bpp=" + std::to_string(d.bits) + " '" + (dir.path() / "in.ppm").string() +
                "' > '" + (dir.path() / "out.bmp").string() + "'",
            dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string bmp = read_file(dir.path() / "out.bmp");
    // 54 bytes are the 14 of the file header and the 40 of the info header; past this check,
    // reading byte 28 is within the string.
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_EQ(BYTE(bmp[28]), d.bits);  // the depth asked for
    HBITMAP bitmap = import(bmp);
    ASSERT_NE(bitmap, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(bitmap_pixels(bitmap, &w, &h), pixels);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    EXPECT_TRUE(DeleteObject(bitmap));
    // Every length from 0 to one byte short of the whole is tried, so cuts fall in the file
    // header, the info header, the colour table and the rows.
    for (std::size_t n = 0; n < bmp.size(); ++n) {
      HBITMAP short_one = import(bmp.substr(0, n));
      EXPECT_EQ(short_one, nullptr) << n << " bytes";
      if (short_one != nullptr) DeleteObject(short_one);
    }
  }
}

// A top-down image (negative height): made from netpbm's bottom-up file by
// reversing its rows, confirmed by ImageMagick, imported the same.
TEST(GdiDib, TopDownBitmapsImportAsImageMagickReadsThem) {
  TempDir dir;
  std::mt19937 rng(5);
  const std::vector<COLORREF> pixels = picture(0, rng);
  write_file(dir.path() / "in.ppm", platform::gdi::testing::ppm_bytes(13, 7, pixels));
  ASSERT_EQ(run("ppmtobmp -bpp=24 '" + (dir.path() / "in.ppm").string() + "' > '" +
                    (dir.path() / "up.bmp").string() + "'",
                dir.path())
                .exit_code,
            0);
  std::string bmp = read_file(dir.path() / "up.bmp");
  // Makes sure that all seven rows of 40 bytes are there before they are cut out by position
  // below.
  ASSERT_GE(bmp.size(), 54u + 7 * 40);
  std::uint32_t offset;
  std::memcpy(&offset, bmp.data() + 10, 4);
  const std::size_t stride = 40;  // 13 x 3 bytes padded to 4
  std::string down = bmp.substr(0, offset);
  // Stored row 6 of the bottom-up file is the picture's top row, so copying from 6 down to 0 puts
  // the top row first.
  for (int row = 6; row >= 0; --row) down += bmp.substr(offset + std::size_t(row) * stride, stride);
  const std::int32_t negative = -7;
  // The height lies at byte 22, 8 bytes into the info header that follows the 14-byte file header.
  std::memcpy(down.data() + 22, &negative, 4);
  write_file(dir.path() / "down.bmp", down);
  const ToolRun r =
      run("convert-im6.q16 '" + (dir.path() / "down.bmp").string() + "' ppm:-", dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Ppm read_back = platform::gdi::testing::read_ppm(r.out);
  // ImageMagick must see the original picture first; otherwise a wrong fixture could pass for an
  // import error.
  ASSERT_EQ(read_back.pixels, pixels);  // the fixture is the picture
  HBITMAP bitmap = import(down);
  ASSERT_NE(bitmap, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(bitmap_pixels(bitmap, &w, &h), pixels);
  DeleteObject(bitmap);
}

TEST(GdiDib, InconsistentHeadersAreRefused) {
  // An 8-bit 3 x 2 file with a 4-entry colour table, laid out by hand.
  std::string good(14 + 40 + 16 + 2 * 4, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(good.data() + at, &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(good.data() + at, &v, 2); };
  good[0] = 'B';
  good[1] = 'M';
  put32(2, std::uint32_t(good.size()));
  // The bits start at 70, right behind the colour table.
  put32(10, 14 + 40 + 16);
  put32(14, 40);
  put32(18, 3);
  put32(22, 2);
  put16(26, 1);
  put16(28, 8);
  put32(46, 4);
  // The table starts at 54 and an entry is stored as blue, green, red and a spare byte, so entry
  // 1's red is at 54 + 4 + 2 = 60.
  good[54 + 4 + 2] = char(0xFF);  // entry 1 red
  good[70] = 1;                   // bottom row, first pixel: entry 1
  // The unchanged file has to import, or the refusals below would prove nothing about the field
  // each one alters.
  HBITMAP ok = import(good);
  ASSERT_NE(ok, nullptr);
  int w = 0, h = 0;
  const std::vector<COLORREF> pixels = bitmap_pixels(ok, &w, &h);
  // Pixels are listed from the top row, three to a row, so index 3 is the first pixel of the
  // second and last row.
  EXPECT_EQ(pixels[3], RGB(255, 0, 0));  // bottom-left
  DeleteObject(ok);

  // One field to overwrite in a copy of the good file: its byte offset, its size in bytes and the
  // bad value.
  struct Fault {
    const char* name;
    std::size_t at;
    int width;
    std::uint32_t value;
  };
  // Each value breaks one rule of the 78-byte file: 300 colours exceed the 256 of 8 bits, an image
  // size of 4 is less than the two rows' 8 bytes, offset 20 lies before the bits' earliest place
  // at 70, and 200 colours need 800 bytes of table.
  for (const Fault f :
       {Fault{"more colours than the depth has", 46, 4, 300}, Fault{"16 bits a pixel", 28, 2, 16},
        Fault{"two planes", 26, 2, 2}, Fault{"compressed", 30, 4, 1}, Fault{"no width", 18, 4, 0},
        Fault{"no height", 22, 4, 0}, Fault{"huge width", 18, 4, 0x7FFFFFFF},
        Fault{"lowest height", 22, 4, 0x80000000}, Fault{"image size below the rows", 34, 4, 4},
        Fault{"bits inside the header", 10, 4, 20}, Fault{"bits past the end", 10, 4, 4000},
        Fault{"odd header size", 14, 4, 41}, Fault{"colour table past the bits", 46, 4, 200}}) {
    SCOPED_TRACE(f.name);
    std::string bad = good;
    // Copies the low bytes of `value`, so a 2-byte field leaves its neighbours intact; this relies
    // on a little-endian host, as put32 and put16 do.
    std::memcpy(bad.data() + f.at, &f.value, std::size_t(f.width));
    EXPECT_EQ(import(bad), nullptr);
  }
  EXPECT_EQ(platform::create_bitmap_from_packed_dib(nullptr, 0), nullptr);
}

TEST(GdiDib, SetDIBitsCountsScanLinesFromTheFirstStoredRow) {
  MemoryDc target(2, 3);
  target.fill(RGB(0, 0, 0));
  // One bottom-up 24-bit line set as scan line 1: the middle row.
  struct {
    BITMAPINFOHEADER header;
  } info{{40, 2, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
  // Two pixels take 6 bytes and the row is padded to 8. The buffer holds this one line, not the
  // whole image.
  const BYTE line[8] = {255, 0, 0, 0, 255, 0, 0, 0};  // blue, green (B, G, R)
  EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 1, 1, line,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS),
            1);
  EXPECT_EQ(target.get(0, 1), RGB(0, 0, 255));
  EXPECT_EQ(target.get(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(target.get(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(target.get(0, 2), RGB(0, 0, 0));
  // The same line of a top-down image is the second row from the top too.
  info.header.biHeight = -3;
  EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 2, 1, line,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS),
            1);
  // With a top-down image the scan line number is the row itself, so `start` 2 writes row 2.
  EXPECT_EQ(target.get(0, 2), RGB(0, 0, 255));
  EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 3, 1, line,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS),
            0);
  // Everything but the usage is valid here, so the 0 comes from refusing palette indices as
  // colours.
  EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 0, 1, line,
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_PAL_COLORS),
            0);
}

TEST(GdiDib, StretchDIBitsScalesABottomUpImageTheRightWayUp) {
  // 2 x 2, 24 bits, bottom-up: stored rows (bottom) red, green; (top) blue, white.
  struct {
    BITMAPINFOHEADER header;
  } info{{40, 2, 2, 1, 24, BI_RGB, 0, 3780, 3780, 0, 0}};
  const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  MemoryDc target(4, 4);
  // The result is 2, the height of the source, although four rows are drawn.
  EXPECT_EQ(StretchDIBits(target.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits,
                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
            2);
  // Listed top row first, the reverse of the stored order in `bits`.
  const COLORREF expect[2][2] = {{RGB(0, 0, 255), RGB(255, 255, 255)},
                                 {RGB(255, 0, 0), RGB(0, 255, 0)}};
  // Doubling makes each source pixel a 2 x 2 block, so target pixel (3, 1) must show source pixel
  // (1, 0), white.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.get(x, y), expect[y / 2][x / 2]) << x << "," << y;
  // A source rectangle outside the image is refused.
  EXPECT_EQ(StretchDIBits(target.dc(), 0, 0, 4, 4, 1, 0, 2, 2, bits,
                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
            0);
  // The same header serves for both the size and the layout, so the whole image is copied unscaled
  // and must come out top row first.
  HBITMAP made = CreateDIBitmap(target.dc(), &info.header, CBM_INIT, bits,
                                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ASSERT_NE(made, nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(bitmap_pixels(made, &w, &h), (std::vector<COLORREF>{RGB(0, 0, 255), RGB(255, 255, 255),
                                                                RGB(255, 0, 0), RGB(0, 255, 0)}));
  DeleteObject(made);
}

// The surface written as a PPM file reads back through netpbm unchanged.
TEST(GdiDib, SurfacesAreWrittenAsPpmFiles) {
  TempDir dir;
  MemoryDc source(5, 3);
  std::mt19937 rng(9);
  source.randomise(rng);
  const std::string path = (dir.path() / "surface.ppm").string();
  ASSERT_TRUE(platform::write_dc_ppm(source.dc(), path));
  // pamfile reads the header independently of the test's own PPM reader, which checks the pixels
  // below.
  const ToolRun r = run("pamfile '" + path + "'", dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("5 by 3"), std::string::npos) << r.out;
  EXPECT_EQ(platform::gdi::testing::read_ppm_file(path).pixels, source.pixels());
  // fopen does not create the missing directory, so the write fails at opening.
  EXPECT_FALSE(platform::write_dc_ppm(source.dc(), (dir.path() / "no" / "such.ppm").string()));
  // A null handle finds no bitmap, so false comes back before `path` is opened.
  EXPECT_FALSE(platform::write_bitmap_ppm(nullptr, path));
}

}  // namespace
