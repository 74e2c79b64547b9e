/*
 * Exercises the converter through its C++ entry point with small images whose ink can be worked
 * out by hand, taken from the screen table or produced by an outside tool. The tests build a BGR
 * image, most of them with bgr_image, and pass it to convert, which sizes the output exactly and
 * expects success; bit then picks single pixels out of the packed rows. Expected values are mostly
 * stated as grey-reverse, 255 minus the grey, since a set bit means black. Only the refusal test
 * calls the converter directly, because it expects false.
 */
#include "tiffops/galtie/ColorToMono.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/color/RstScreenTable.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "tests/interop/ToolRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A BGR buffer of width x height, pixel (i, j) = f(i, j) as {b, g, r}.
template <class F>
Bytes bgr_image(int width, int height, F f) {
  // The cast comes first so that the product is formed in size_t rather than int.
  Bytes bgr(3 * std::size_t(width) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const auto px = f(i, j);
      std::uint8_t* p = &bgr[3 * (std::size_t(j) * width + i)];
      p[0] = px[0];
      p[1] = px[1];
      p[2] = px[2];
    }
  return bgr;
}

using Px = std::array<std::uint8_t, 3>;
Bytes grey_bgr(int width, int height, std::uint8_t v) {
  return bgr_image(width, height, [&](int, int) { return Px{v, v, v}; });
}

// Rows round up to whole bytes: width 10 gives 17 / 8 = 2 bytes, width 37 gives 44 / 8 = 5.
std::size_t out_size(int width, int height) { return std::size_t(width + 7) / 8 * height; }

// Converts into a heap buffer of exactly the output's size, so that a byte
// written past it is caught by the address sanitizer.
Bytes convert(const Bytes& bgr, int width, int height, int type, unsigned threshold = 0, int x = 0,
              int y = 0) {
  // This form of new leaves the bytes unset, so tests that compare whole buffers also need the
  // converter to write every byte, pad bits included.
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[out_size(width, height)]);
  EXPECT_TRUE(change_color_to_mono(bgr.data(), width, height, out.get(), x, y, type, threshold));
  return Bytes(out.get(), out.get() + out_size(width, height));
}

// Takes the image's full width because the row stride depends on it. Pixel 10 of a row is in byte
// 1, shifted down by 7 - 2 = 5.
bool bit(const Bytes& out, int width, int i, int j) {
  const std::size_t row = std::size_t(width + 7) / 8;
  return (out[j * row + i / 8] >> (7 - i % 8)) & 1;
}

// 3 stands for the screen, which any value other than 1 and 2 selects.
constexpr int kMethods[] = {1, 2, 3};

TEST(ChangeColorToMono, WhiteGivesNoInkWithEveryMethod) {
  for (int type : kMethods) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Bytes(out_size(37, 5), 0), convert(grey_bgr(37, 5, 255), 37, 5, type));
  }
}

// Full black is grey-reverse 255, above the default threshold of 0. The screen still leaves two
// pixels of each tile clear, where its cell is 255. Types 0 and 7 both have to reach the screen.
TEST(ChangeColorToMono, BlackInkByMethod) {
  struct Case {
    int type;
    int clear_per_tile;  // of each 16 x 16 tile
  };
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{0, 2}, Case{7, 2}}) {
    SCOPED_TRACE(c.type);
    const Bytes out = convert(grey_bgr(32, 32, 0), 32, 32, c.type);
    int clear = 0;
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) {
        clear += !bit(out, 32, i, j);
        // Only the screen cases are held against the table; the other methods ink the 255 cells
        // too. With x and y at 0, pixel (i, j) meets cell j * 16 + i.
        if (c.clear_per_tile) {
          EXPECT_EQ(rst_screen_table[j * 16 + i] == 255, !bit(out, 32, i, j));
        }
      }
    EXPECT_EQ(c.clear_per_tile, clear);
  }
}

TEST(ChangeColorToMono, ThresholdIsClampedToTheGreyRange) {
  // Grey values 0..255 along a line; as grey-reverse 255 - v, a bit is set
  // where 255 - v is above the threshold.
  const Bytes ramp = bgr_image(256, 1, [](int i, int) {
    const auto v = static_cast<std::uint8_t>(i);
    return Px{v, v, v};
  });
  struct Case {
    unsigned threshold;
    int acts_as;
  };
  // 255 has to act as 254, or even black would not be above it. -5 and 0x80000000 are negative
  // once read as signed, so they act as 0 rather than as huge thresholds.
  const Case cases[] = {{300, 254},       {254, 254}, {255, 254}, {static_cast<unsigned>(-5), 0},
                        {0x80000000u, 0}, {0, 0},     {100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    const Bytes out = convert(ramp, 256, 1, 2, c.threshold);
    // At threshold 100 the last set pixel is 154, as 255 - 154 = 101; pixel 155 gives exactly 100
    // and stays clear.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(255 - i > c.acts_as, bit(out, 256, i, 0)) << i;
  }
}

TEST(ChangeColorToMono, ErrorDiffusionOfGrey128) {
  // Grey-reverse 128 for the first pixel: set, and 7 x -127 / 48 = -19 to
  // the next; 147 - 19 reaches 128, 146 - 19 does not.
  struct Case {
    std::uint8_t second;  // grey-reverse value
    bool set;
  };
  for (const Case& c : {Case{147, true}, Case{146, false}}) {
    // The buffer holds plain grey, so grey-reverse 147 is stored as 108 and 146 as 109.
    const auto s = static_cast<std::uint8_t>(255 - c.second);
    const Bytes bgr = {127, 127, 127, s, s, s};
    const Bytes out = convert(bgr, 2, 1, 1);
    EXPECT_TRUE(bit(out, 2, 0, 0));
    EXPECT_EQ(c.set, bit(out, 2, 1, 0));
  }
}

TEST(ChangeColorToMono, Width10GivesTwoByteRowsWithClearPadBits) {
  for (int type : kMethods) {
    SCOPED_TRACE(type);
    const Bytes out = convert(grey_bgr(10, 3, 0), 10, 3, type);
    ASSERT_EQ(6u, out.size());
    // Two pixels of each row fall in its second byte, in the top two bits; 0x3F covers the six pad
    // bits, which must stay clear even though the image is black.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(0, out[2 * j + 1] & 0x3F);
  }
}

TEST(ChangeColorToMono, ChannelsAreReadBlueGreenRed) {
  // Pure blue is darker than pure red: over every threshold, the pixel whose
  // first byte is full inks at more levels than the one whose third is.
  const Bytes bgr = {255, 0, 0, 0, 0, 255};
  int blue = 0, red = 0;
  // A pixel inks at each threshold below its grey-reverse value, so the number of hits over 0..254
  // is that value itself.
  for (unsigned t = 0; t < 255; ++t) {
    const Bytes out = convert(bgr, 2, 1, 2, t);
    blue += bit(out, 2, 0, 0);
    red += bit(out, 2, 1, 0);
  }
  EXPECT_GT(blue, red + 30);  // about 237 against 201
}

TEST(ChangeColorToMono, DitherPhaseFollowsThePosition) {
  const int w = 256, h = 24, x0 = 40, y0 = 3;
  const Bytes image = bgr_image(w, h, [](int i, int j) {
    return Px{static_cast<std::uint8_t>(i * 3 + j), static_cast<std::uint8_t>(i + j * 5),
              static_cast<std::uint8_t>(i * 7)};
  });
  // The whole image is the reference; pieces converted on their own must match it once each is
  // given its own page position.
  const Bytes whole = convert(image, w, h, 3, 0, x0, y0);
  const int split = 128;
  Bytes left, right;
  for (int j = 0; j < h; ++j) {
    const auto row = image.begin() + 3 * std::size_t(j) * w;
    left.insert(left.end(), row, row + 3 * split);
    right.insert(right.end(), row + 3 * split, row + 3 * w);
  }
  const Bytes l = convert(left, split, h, 3, 0, x0, y0);
  const Bytes r = convert(right, w - split, h, 3, 0, x0 + split, y0);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      ASSERT_EQ(bit(whole, w, i, j),
                i < split ? bit(l, split, i, j) : bit(r, w - split, i - split, j))
          << i << "," << j;
  // 7 is no multiple of 16, so the lower piece starts inside a screen tile, at page row 3 + 7 =
  // 10. Both pieces have full-width rows of whole bytes, so their outputs can simply be joined.
  const int top = 7;
  const Bytes a(image.begin(), image.begin() + 3 * std::size_t(w) * top);
  const Bytes b(image.begin() + 3 * std::size_t(w) * top, image.end());
  Bytes parts = convert(a, w, top, 3, 0, x0, y0);
  const Bytes rest = convert(b, w, h - top, 3, 0, x0, y0 + top);
  parts.insert(parts.end(), rest.begin(), rest.end());
  EXPECT_EQ(whole, parts);
}

TEST(ChangeColorToMono, RefusesBadArgumentsWithoutTouchingTheOutput) {
  const Bytes bgr = grey_bgr(4, 4, 0);
  std::uint8_t out[8];
  struct Case {
    const char* name;
    const void* in;
    int width, height;
    void* out;
  };
  // The input has only 48 bytes, so the oversized cases must be refused before any pixel is read.
  // 3 x 65536 x 65536 is 12884901888, well past 32 bits.
  const Case cases[] = {
      {"null input", nullptr, 4, 4, out},
      {"null output", bgr.data(), 4, 4, nullptr},
      {"width 0", bgr.data(), 0, 4, out},
      {"negative width", bgr.data(), -4, 4, out},
      {"height 0", bgr.data(), 4, 0, out},
      {"negative height", bgr.data(), 4, -1, out},
      {"input bytes past 32 bits", bgr.data(), 0x7FFFFFFF, 4, out},
      {"3 x width x height past 32 bits", bgr.data(), 65536, 65536, out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int type : kMethods) {
      std::fill(std::begin(out), std::end(out), 0xA5);
      EXPECT_FALSE(change_color_to_mono(c.in, c.width, c.height, c.out, 0, 0, type, 128));
      for (std::uint8_t b : out) EXPECT_EQ(0xA5, b);
    }
  }
}

// Netpbm's simple threshold on the same grey pixels: black where the
// intensity is below the level. The level sits half a step between grey
// values so that no pixel falls on it.
TEST(ChangeColorToMono, ThresholdEqualsPamthresholdSimple) {
  const int w = 83, h = 17;
  const Bytes bgr = bgr_image(w, h, [](int i, int j) {
    const auto v = static_cast<std::uint8_t>((i * 37 + j * 11) % 256);
    return Px{v, v, v};
  });
  TempDir dir;
  {
    // The inner block closes the stream, so the file is complete before the tool reads it.
    std::ofstream pgm(dir.path() / "in.pgm", std::ios::binary);
    pgm << "P5\n" << w << " " << h << "\n255\n";
    for (std::size_t p = 0; p < bgr.size(); p += 3) pgm.put(static_cast<char>(bgr[p]));
  }
  for (int t : {0, 40, 127, 200, 254}) {
    SCOPED_TRACE(t);
    std::ostringstream cmd;
    // For t = 127 the level is 127.5 / 255 = 0.5: greys up to 127 are black, just as 255 - v > 127
    // holds up to v = 127.
    cmd << "pamthreshold -simple -threshold=" << (255 - t - 0.5) / 255.0 << " "
        << (dir.path() / "in.pgm").string() << " | pamtopnm";
    const ToolRun r = run(cmd.str(), dir.path());
    ASSERT_EQ(0, r.exit_code) << r.err;
    std::istringstream pbm(r.out);
    std::string magic;
    int pw = 0, ph = 0;
    pbm >> magic >> pw >> ph;
    // Drops the single whitespace byte after the height; the packed rows start right behind it.
    pbm.get();
    ASSERT_EQ("P4", magic);
    ASSERT_EQ(w, pw);
    ASSERT_EQ(h, ph);
    const Bytes want((std::istreambuf_iterator<char>(pbm)), std::istreambuf_iterator<char>());
    ASSERT_EQ(out_size(w, h), want.size());
    const Bytes got = convert(bgr, w, h, 2, static_cast<unsigned>(t));
    // Compared by pixel, so the five pad bits of each 83-pixel row play no part.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) ASSERT_EQ(bit(want, w, i, j), bit(got, w, i, j)) << i << "," << j;
  }
}

}  // namespace
