/*
 * Checks the icon maker against bitmaps written by the ppmtobmp program, which must be on the path
 * of the shell. Picture gives the expected colours, IconFromPpmtobmp turns them into a packed icon
 * bitmap with a computed mask, and the first test compares the result pixel by pixel. The second
 * test damages such bitmaps or makes them too large, and checks that they are refused without
 * leaking PsMem blocks.
 */
#include "driver/settings/lists/DdmIcon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

struct Rgb {
  BYTE r, g, b;
};

// A picture of a few colours: quarters, a diagonal and a frame.
std::vector<Rgb> Picture(int w, int h, bool grey) {
  // The four quarters differ, so a picture turned upside down or mirrored would not match. Six
  // colours in all fit the 16 entries of a 4-bit table.
  std::vector<Rgb> p(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb c = x < w / 2 ? (y < h / 2 ? Rgb{255, 0, 0} : Rgb{0, 128, 0})
                        : (y < h / 2 ? Rgb{0, 0, 255} : Rgb{255, 255, 0});
      if (x == y) c = {255, 255, 255};
      // Comes after the diagonal, so the corner (0, 0) is black and not white.
      if (x == 0 || y == 0) c = {0, 0, 0};
      // Replaces the colours with pure black and white, which a 1-bit bitmap can hold exactly.
      if (grey) c = (x + y) % 3 == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
      p[static_cast<std::size_t>(y * w + x)] = c;
    }
  }
  return p;
}

// The packed bitmap of an icon: the bitmap that ppmtobmp writes for the
// picture, its file header dropped, its height doubled, and an AND mask
// appended whose bit is set where x + 2y is a multiple of 5.
std::vector<BYTE> IconFromPpmtobmp(const std::vector<Rgb>& pixels, int w, int h,
                                   const std::string& options) {
  // The process id keeps test processes running side by side out of each other's files.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("ddm_icon_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto ppm = folder / "in.ppm";
  const auto bmp = folder / "out.bmp";
  {
    // The inner block closes the stream, so the file is complete before ppmtobmp reads it.
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (const Rgb& c : pixels) out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
  }
  const std::string command = "ppmtobmp " + options + " '" + ppm.string() + "' > '" +
                              bmp.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(bmp, std::ios::binary);
  std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  // 14 bytes of file header plus the smallest bitmap header, 12. A failed command ends here with
  // an empty result, which the callers assert against.
  if (file.size() < 14 + 12) return {};
  std::vector<BYTE> dib(file.begin() + 14, file.end());
  // The first header byte is the low byte of its size; 12 marks the small header, whose height is
  // 16 bits at offset 6 instead of 32 bits at offset 8.
  const bool core = dib[0] == 12;
  // Doubled height: the colour half and the mask half.
  if (core) {
    // One byte is enough: the tallest picture here has 33 rows, doubled to 66.
    dib[6] = static_cast<BYTE>(h * 2);
    dib[7] = 0;
  } else {
    const std::uint32_t h2 = static_cast<std::uint32_t>(h * 2);
    for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<BYTE>(h2 >> (8 * i));
  }
  for (int stored = 0; stored < h; ++stored) {
    // The mask formula uses the row counted from the top, while the rows are appended from the
    // bottom.
    const int y = h - 1 - stored;
    std::vector<BYTE> row(static_cast<std::size_t>((w + 31) / 32 * 4));
    for (int x = 0; x < w; ++x) {
      // For x = 3, y = 1 the sum is 5, so bit 0x10 of byte 0 is set.
      if ((x + 2 * y) % 5 == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  return dib;
}

TEST(DdmIconTest, IconFromBitmapsOfPpmtobmp) {
  struct Case {
    const char* options;
    int w, h;
    bool grey;
    // The expected count is the full table for the bit depth, not the number of colours in the
    // picture.
    int tableEntries;  // 0: no palette
  } cases[] = {
      {"-windows -bpp=4", 32, 32, false, 16}, {"-windows -bpp=8", 32, 32, false, 256},
      {"-windows -bpp=24", 32, 32, false, 0}, {"-os2 -bpp=8", 32, 32, false, 256},
      {"-windows -bpp=1", 32, 32, true, 2},   {"-windows -bpp=4", 16, 16, false, 16},
      {"-windows -bpp=8", 20, 7, false, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto pixels = Picture(c.w, c.h, c.grey);
    const auto dib = IconFromPpmtobmp(pixels, c.w, c.h, c.options);
    ASSERT_FALSE(dib.empty());
    const std::vector<BYTE> original = dib;
    DdmIcon* icon = nullptr;
    DdmPalette* palette = nullptr;
    ASSERT_EQ(DdmCreateIconFromDib(nullptr, dib.data(), dib.size(), &icon, &palette), 1);
    EXPECT_EQ(dib, original);  // the caller's bitmap is left alone
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, c.w);
    EXPECT_EQ(icon->height, c.h);
    if (c.tableEntries == 0) {
      EXPECT_EQ(palette, nullptr);
    } else {
      ASSERT_NE(palette, nullptr);
      EXPECT_EQ(palette->version, 0x300);
      EXPECT_EQ(palette->count, c.tableEntries);
    }
    // Mismatches are counted, so a wrong row order gives one failure per case instead of hundreds.
    int wrong = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const Rgb& want = pixels[static_cast<std::size_t>(y * c.w + x)];
        const DWORD rgb = static_cast<DWORD>(want.r) << 16 | static_cast<DWORD>(want.g) << 8 | want.b;
        if (DdmIconPixel(icon, x, y) != rgb) ++wrong;
        if (DdmIconTransparent(icon, x, y) != ((x + 2 * y) % 5 == 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    DdmDestroyIcon(icon);
    DdmDeletePalette(palette);
  }
}

TEST(DdmIconTest, PicturesOutsideTheMaskOrTheirBytesAreRefused) {
  auto good = IconFromPpmtobmp(Picture(32, 32, false), 32, 32, "-windows -bpp=8");
  ASSERT_FALSE(good.empty());
  auto wide = IconFromPpmtobmp(Picture(33, 8, false), 33, 8, "-windows -bpp=8");
  auto tall = IconFromPpmtobmp(Picture(8, 33, false), 8, 33, "-windows -bpp=8");
  auto compressed = good;
  compressed[16] = 1;  // run-length coded
  auto topDown = good;
  // Bytes 8 to 11 become C0 FF FF FF, which is -64 as a signed 32-bit height.
  for (int i = 8; i < 12; ++i) topDown[i] = 0xFF;
  topDown[8] = static_cast<BYTE>(-64);
  auto hugeTable = good;
  hugeTable[32] = 0x01;
  hugeTable[33] = 0x01;  // 257 colours for 8 bits
  struct Case {
    const char* what;
    std::vector<BYTE> dib;
  } cases[] = {
      {"33 pixels wide", wide},
      {"33 pixels high", tall},
      {"compressed", compressed},
      {"top-down", topDown},
      {"more colours than the bits hold", hugeTable},
      {"one byte short of its mask", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 40)},
      {"three bytes", std::vector<BYTE>(good.begin(), good.begin() + 3)},
  };
  // Taken before the refused calls, so a block left behind by one of them shows up in the
  // comparison after the loop.
  const LONG live = PsMemLiveCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A non-null start value proves that the call itself clears the pointer on failure.
    DdmIcon* icon = reinterpret_cast<DdmIcon*>(1);
    DdmPalette* palette = nullptr;
    EXPECT_EQ(DdmCreateIconFromDib(nullptr, c.dib.data(), c.dib.size(), &icon, &palette), 0);
    EXPECT_EQ(icon, nullptr);
    // Cases whose header and table are sound, such as the 33-pixel ones, fail after the palette is
    // made, so it has to be freed here.
    DdmDeletePalette(palette);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
  DdmIcon* icon = nullptr;
  DdmPalette* palette = nullptr;
  EXPECT_EQ(DdmCreateIconFromDib(nullptr, nullptr, 0, &icon, &palette), 0);
  // A missing output pointer is refused before a palette is made, so nothing needs freeing.
  EXPECT_EQ(DdmCreateIconFromDib(nullptr, good.data(), good.size(), nullptr, &palette), 0);
}

}  // namespace
