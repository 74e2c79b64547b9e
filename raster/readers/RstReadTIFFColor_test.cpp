// Colour pages of the TIFF page reader: CIE L*a*b* re-biasing, uncompressed
// sub-sampled chroma and pages whose Decode field gives their own colour
// ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/testing/TiffTestRead.h"
#include "tests/interop/ToolRun.h"

namespace {

// The comma expression runs the registration while the program's static objects are initialised,
// ahead of the tests that read through the factory. Nothing reads the variable itself.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// An uncompressed page of `samples` samples of `bits` bits with the strips
// `strips`, RowsPerStrip `rows_per_strip`.
Bytes colour_page(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
                  uint32_t photometric, uint32_t rows_per_strip, const std::vector<Bytes>& strips,
                  std::vector<TiffTestEntry> extra = {}, bool big = false) {
  // Builds the file in memory, strips first: their offsets are known only once the data has been
  // added, and the directory entries need them.
  TiffTestFile f(big);
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> counts;
  for (const Bytes& s : strips) {
    offsets.push_back(f.add_data(s));
    counts.push_back(static_cast<uint32_t>(s.size()));
  }
  // The offset 0 is a placeholder, replaced below by the real strip offsets.
  std::vector<TiffTestEntry> e = tiff_test_page(0, width, height);
  tiff_test_set(e, {258, 3, std::vector<uint32_t>(samples, bits)});
  tiff_test_set(e, {262, 3, {photometric}});
  tiff_test_set(e, {273, 4, offsets});
  tiff_test_set(e, {277, 3, {samples}});
  // A strip taller than the image is cut to it: 100 rows on a page of 7 are written as 7.
  tiff_test_set(e, {278, 4, {std::min(rows_per_strip, height)}});
  tiff_test_set(e, {279, 4, counts});
  // Set last, so that a test can override a field written above, such as the strip byte counts,
  // with a wrong value.
  for (const TiffTestEntry& x : extra) tiff_test_set(e, x);
  f.add_ifd(e);
  return f.bytes();
}

// With `factory` the page goes through the reader factory, which also recodes a Decode range;
// without it the TIFF page reader is called directly. A reader that could not be made fails the
// test and yields no rows.
Rows read_page(const Bytes& file, bool factory, RstHeader* header = nullptr) {
  // Declared before the reader, so it is destroyed after it; the reader reads from this storage
  // for as long as it lives.
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  std::unique_ptr<RstRead, RstEnd> reader(factory ? RstReadRaster::create(&storage, 1)
                                                  : RstReadTIFF::create(&storage, 1u));
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  if (header) *header = RstHeader(*reader);
  return rst_test_read_all(reader.get());
}

struct Sampling {
  const char* name;
  uint32_t h, v;
};

// Data units of a random image, strip by strip, and the pixels they stand
// for with every chroma pair repeated over its unit.
void make_units(uint32_t width, uint32_t height, const Sampling& s, uint32_t rows_per_strip,
                std::vector<Bytes>& strips, Rows& pixels, uint32_t seed) {
  // A fixed seed gives the same image on every run, so a failure can be repeated.
  std::mt19937 rng(seed);
  // Rounded up, since a partly filled unit is still stored whole: width 5 with 2 pixels a unit
  // takes 3 units.
  const uint32_t units_across = (width + s.h - 1) / s.h;
  // One luma sample for each pixel of the unit and one chroma pair for all of them: 2 x 1 gives 4
  // bytes, 2 x 2 and 4 x 1 give 6.
  const uint32_t unit_bytes = s.h * s.v + 2;
  pixels.assign(height, Bytes(std::size_t{width} * 3));
  for (uint32_t top = 0; top < height; top += rows_per_strip) {
    const uint32_t rows = std::min(rows_per_strip, height - top);
    Bytes strip;
    // Each strip rounds its rows up to whole units by itself. Height 7 in strips of 4 leaves 3
    // rows for the second strip, which at 2 rows a unit takes 2 rows of units.
    for (uint32_t uy = 0; uy < (rows + s.v - 1) / s.v; ++uy) {
      for (uint32_t ux = 0; ux < units_across; ++ux) {
        Bytes unit(unit_bytes);
        for (uint8_t& b : unit) b = static_cast<uint8_t>(rng());
        strip.insert(strip.end(), unit.begin(), unit.end());
        for (uint32_t dy = 0; dy < s.v; ++dy) {
          for (uint32_t dx = 0; dx < s.h; ++dx) {
            const uint32_t x = ux * s.h + dx;
            const uint32_t y = top + uy * s.v + dy;
            // The padding samples are in the strip but have no pixel to go to. In strips of 2
            // rows, height 7 ends with a strip of one row from y = 6; the second row of its 2 x 2
            // units would be y = 7, past the last row of `pixels`.
            if (x >= width || y >= top + rows) continue;  // beyond the image
            uint8_t* p = &pixels[y][x * 3];
            // Luma is stored row by row within the unit, and the chroma pair follows the last luma
            // sample.
            p[0] = unit[dy * s.h + dx];
            p[1] = unit[s.h * s.v];
            p[2] = unit[s.h * s.v + 1];
          }
        }
      }
    }
    strips.push_back(strip);
  }
}

// Widths and heights that are no multiple of the unit matter most here: width 1 with units of 4
// pixels stores three padding samples that must not show up in the rows.
TEST(RstReadTIFFColor, SubsampledChromaIsUpsampled) {
  const Sampling samplings[] = {{"4:2:2", 2, 1}, {"4:2:0", 2, 2}, {"4:1:1", 4, 1}};
  int variant = 0;
  for (const Sampling& s : samplings) {
    for (uint32_t width : {1u, 5u, 8u, 37u}) {
      for (uint32_t height : {2u, 7u, 12u}) {
        for (uint32_t rows_per_strip : {2u, 4u, 100u}) {
          for (uint32_t photometric : {6u, 10u}) {
            SCOPED_TRACE(testing::Message()
                         << s.name << " " << width << " x " << height << ", strips of "
                         << rows_per_strip << ", photometric " << photometric);
            std::vector<Bytes> strips;
            Rows pixels;
            make_units(width, height, s, rows_per_strip, strips, pixels, width * height);
            const Bytes file = colour_page(width, height, 8, 3, photometric, rows_per_strip, strips,
                                           {{530, 3, {s.h, s.v}}});
            RstTestReportScope reports;
            RstHeader h;
            // Odd cases use the page reader and even ones the factory, so photometric 6 takes the
            // first path and photometric 10 the second.
            EXPECT_EQ(read_page(file, ++variant % 2 == 0, &h), pixels);
            EXPECT_EQ(h.samples_per_pixel, 3u);
            EXPECT_EQ(h.color_type,
                      photometric == 6 ? RstColorType::ycbcr() : RstColorType::itu_lab());
            // Padding in the last units is normal, so not even a warning may be reported.
            EXPECT_TRUE(reports.messages().empty()) << reports.last_error();
          }
        }
      }
    }
  }
}

TEST(RstReadTIFFColor, ShortChromaStripIsReadWithAWarning) {
  std::vector<Bytes> strips;
  Rows pixels;
  // Three units of 4 bytes in each of 4 rows make 48 bytes.
  make_units(6, 4, {"4:2:2", 2, 1}, 4, strips, pixels, 3);
  strips[0].erase(strips[0].end() - 4, strips[0].end());  // the last unit lost
  const Bytes file = colour_page(6, 4, 8, 3, 6, 4, strips, {{530, 3, {2, 1}}});
  RstTestReportScope reports;
  const Rows got = read_page(file, false);
  ASSERT_EQ(got.size(), 4u);
  // The lost unit covers pixels 4 and 5 of the last row, so the first three rows must be
  // untouched.
  EXPECT_EQ(Rows(got.begin(), got.begin() + 3), Rows(pixels.begin(), pixels.begin() + 3));
  // Byte 15 is the first sample of pixel 5, the second luma sample of the lost unit.
  EXPECT_EQ(got[3][15], 0xFF) << "the missing unit reads as 0xFF";
  EXPECT_TRUE(reports.errors().empty());
  ASSERT_FALSE(reports.messages().empty());
  EXPECT_EQ(reports.messages()[0].code, 3);
}

// A chroma strip whose byte count reaches past the end of the file is
// damage, as for every other strip: -13, and with an observer that returns
// the units inside the file are read.
TEST(RstReadTIFFColor, ChromaStripPastTheEndOfTheFileIsReportedAsDamage) {
  std::vector<Bytes> strips;
  Rows pixels;
  make_units(6, 4, {"4:2:2", 2, 1}, 4, strips, pixels, 5);
  // The count claims 100000 bytes where the strip has 48. All 48 are in the file, so the rows
  // still come out complete beside the error.
  const Bytes file = colour_page(6, 4, 8, 3, 6, 4, strips, {{530, 3, {2, 1}}, {279, 4, {100000}}});
  RstTestReportScope reports;
  const Rows got = read_page(file, false);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got, pixels);
  EXPECT_TRUE(reports.has_error(
      -13, "RstReadAndDecodeTIFFCode::next_link() - strip data past the end of the file."));
  // The damage is reported once, not again for each row.
  EXPECT_EQ(reports.errors().size(), 1u);
}

TEST(RstReadTIFFColor, CieLabChromaIsOffsetFromTheStoredSamples) {
  std::mt19937 rng(8);
  for (uint32_t bits : {8u, 16u}) {
    for (bool big : {false, true}) {
      for (uint32_t samples : {3u, 4u}) {
        SCOPED_TRACE(testing::Message()
                     << bits << " bits, " << (big ? "MM" : "II") << ", " << samples << " samples");
        constexpr uint32_t kWidth = 9, kHeight = 3;
        const uint32_t bytes = bits / 8;
        Bytes strip(std::size_t{kWidth} * kHeight * samples * bytes);
        for (uint8_t& b : strip) b = static_cast<uint8_t>(rng());
        // The stored signed extremes and zero.
        for (int i = 0; i < 3; ++i) {
          // Sets the first byte of a* in pixels 0, 1 and 2. At 8 bits these are -128, 127 and 0,
          // which must read as 0, 255 and 128. At 16 bits the other byte stays random.
          strip[i * bytes * samples + bytes] = static_cast<uint8_t>(i == 0   ? 0x80
                                                                    : i == 1 ? 0x7F
                                                                             : 0);
        }
        std::vector<TiffTestEntry> extra;
        if (samples == 4) extra.push_back({338, 3, {2}});  // unassociated alpha
        const Bytes file =
            colour_page(kWidth, kHeight, bits, samples, 8, kHeight, {strip}, extra, big);
        RstTestReportScope reports;
        RstHeader h;
        const Rows got = read_page(file, true, &h);
        ASSERT_EQ(got.size(), kHeight);
        EXPECT_EQ(h.color_type, RstColorType::lab());
        // The reader drops the alpha sample, so a pixel has 3 samples in the rows read but
        // `samples` in the strip; the two index formulas below differ for that reason.
        EXPECT_EQ(h.samples_per_pixel, 3u);
        for (uint32_t y = 0; y < kHeight; ++y) {
          for (uint32_t x = 0; x < kWidth; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
              const uint8_t* s = &strip[((y * kWidth + x) * samples + c) * bytes];
              // Puts the stored sample together in the byte order of the file, independent of the
              // machine running the test.
              uint32_t stored = bytes == 1 ? s[0] : big ? (s[0] << 8 | s[1]) : (s[0] | s[1] << 8);
              // L* is kept; a* and b* move up by half the range, and the mask wraps them: 0x80 +
              // 128 = 256 becomes 0.
              uint32_t want =
                  c == 0 ? stored : (stored + (bits == 8 ? 128 : 32768)) & ((1u << bits) - 1);
              const uint8_t* g = &got[y][(x * 3 + c) * bytes];
              uint32_t value = g[0];
              if (bytes == 2) {
                // The reader delivers 16-bit samples in the machine's own byte order; copying them
                // avoids a misaligned read from the byte row.
                uint16_t w;
                std::memcpy(&w, g, 2);
                value = w;
              }
              ASSERT_EQ(value, want) << "pixel " << x << ", " << y << ", channel " << c;
            }
          }
        }
        EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
      }
    }
  }
}

TEST(RstReadTIFFColor, ItuLabIsNotShifted) {
  const Bytes strip = {10, 20, 30, 200, 128, 0};
  // TIFF gives the sub-sampling field a default of (2, 2), so (1, 1) is written out to say that
  // each pixel has its own chroma. With the CIE shift the first a* would read 148 instead of 20.
  const Bytes file = colour_page(2, 1, 8, 3, 10, 1, {strip}, {{530, 3, {1, 1}}});
  EXPECT_EQ(read_page(file, false), Rows{strip});
}

// Decode: L* 0 .. 100, a* and b* -128 .. 127 (the CIE range), read through
// the factory onto the default ITU range: L* keeps its code, a* becomes
// (c - 128) x 255 / 170 + 128 and b* (c - 128) x 255 / 200 + 96, clipped.
TEST(RstReadTIFFColor, DecodeRangeIsRecodedOntoTheDefaultRange) {
  // A signed rational is stored as two 32-bit words, so -128 is passed as its two's complement bit
  // pattern.
  const uint32_t m128 = static_cast<uint32_t>(-128);
  const TiffTestEntry decode{433, 10, {0, 1, 100, 1, m128, 1, 127, 1, m128, 1, 127, 1}};
  struct Spot {
    uint8_t in[3];
    uint8_t out[3];
  };
  // For {200, 150, 200}, a* is 22 x 1.5 + 128 = 161 and b* is 72 x 1.275 + 96 = 187.8, rounded to
  // 188. In {255, 0, 0} both fall below 0 and are clipped to 0; in {50, 255, 255} both pass 255
  // and are clipped to it.
  const Spot spots[] = {
      {{0, 128, 128}, {0, 128, 96}},    {{255, 0, 0}, {255, 0, 0}},
      {{100, 100, 100}, {100, 86, 60}}, {{200, 150, 200}, {200, 161, 188}},
      {{50, 255, 255}, {50, 255, 255}}, {{128, 140, 60}, {128, 146, 9}},
  };
  Bytes strip;
  Bytes expected;
  for (const Spot& s : spots) {
    strip.insert(strip.end(), s.in, s.in + 3);
    expected.insert(expected.end(), s.out, s.out + 3);
  }
  const uint32_t width = static_cast<uint32_t>(std::size(spots));
  const Bytes file = colour_page(width, 1, 8, 3, 10, 1, {strip}, {decode, {530, 3, {1, 1}}});
  RstTestReportScope reports;
  EXPECT_EQ(read_page(file, true), Rows{expected});
  EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
  // The page reader alone does not recode.
  EXPECT_EQ(read_page(file, false), Rows{strip});
}

TEST(RstReadTIFFColor, DecodeRangeWithoutAnInverseLeavesThePageAsItIs) {
  // a* from 0 to 0.3: a range that rounds to 0 has no inverse.
  const TiffTestEntry decode{433, 10, {0, 1, 100, 1, 0, 1, 3, 10, 0, 1, 200, 1}};
  const Bytes strip = {10, 20, 30, 200, 128, 0};
  const Bytes file = colour_page(2, 1, 8, 3, 10, 1, {strip}, {decode, {530, 3, {1, 1}}});
  RstTestReportScope reports;
  // The factory falls back to the unconverted reader, so the stored codes come through while the
  // failed conversion is still reported.
  EXPECT_EQ(read_page(file, true), Rows{strip});
  EXPECT_TRUE(reports.has_error(
      RST_STATUS_BAD_ARGUMENT, "RstConvertColorRange::create()\nInput matrix must be inversible."));
}

// The strip bytes that `tiffinfo -d` prints after "Strip 0:", one row per
// printed line.
Rows tiffinfo_strip_rows(const std::string& out) {
  // If the heading is missing, find gives npos and the minimum turns it into the end of the text.
  // The result is then no rows, and the caller's comparison fails without an exception from
  // substr.
  Rows rows;
  std::istringstream lines(out.substr(std::min(out.find("Strip 0:"), out.size())));
  std::string line;
  // Drops the heading line itself; the rows start on the next line and end at the first empty one.
  std::getline(lines, line);
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream hex(line);
    Bytes row;
    unsigned v = 0;
    while (hex >> std::hex >> v) row.push_back(static_cast<uint8_t>(v));
    rows.push_back(row);
  }
  return rows;
}

// One-sample ITU L*a*b* pages with a ColorMap (the indexed Lab of TIFF-FX)
// read as what they are: one index a pixel, with the map's L*, a* and b* as
// the colour map of the ITU Lab colour type; libtiff reads the same indexes.
TEST(RstReadTIFFColor, IndexedItuLabReadsAsIndexesWithItsColourMap) {
  struct Case {
    const char* name;
    uint32_t bits;
    std::vector<Bytes> strips;  // as stored
    Rows indexes;               // the page's rows as read
    std::vector<TiffTestEntry> extra;
  };
  const Rows eight = {{5, 9, 9, 5}, {9, 5, 5, 9}};
  // In the PackBits case each row is a packet of its own: the byte 3 announces 3 + 1 = 4 literal
  // bytes. With 4 bits, 0x59 0x95 holds the indexes 5, 9, 9, 5. The sub-sampling case checks that
  // the field does not make a one-sample page read as chroma units.
  const std::vector<Case> cases = {
      {"8 bits", 8, {{5, 9, 9, 5, 9, 5, 5, 9}}, eight, {}},
      {"8 bits, PackBits", 8, {{3, 5, 9, 9, 5, 3, 9, 5, 5, 9}}, eight, {{259, 3, {32773}}}},
      {"8 bits, with a YCbCrSubSampling field",
       8,
       {{5, 9, 9, 5, 9, 5, 5, 9}},
       eight,
       {{530, 3, {2, 2}}}},
      {"4 bits", 4, {{0x59, 0x95, 0x95, 0x59}}, {{0x59, 0x95}, {0x95, 0x59}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t n = 1u << c.bits;
    // A TIFF colour map stores all entries of the first channel, then the second, then the third,
    // so entry 5 lies at 5, n + 5 and 2n + 5: with 16 entries at 5, 21 and 37.
    std::vector<uint32_t> map(3 * n, 0);
    // Multiplying by 257 repeats the 8-bit value in both bytes of the 16-bit entry: 40 becomes
    // 10280, or 0x2828, and reads back as exactly 40.
    map[5] = 40 * 257, map[n + 5] = 150 * 257, map[2 * n + 5] = 60 * 257;
    map[9] = 200 * 257, map[n + 9] = 100 * 257, map[2 * n + 9] = 170 * 257;
    std::vector<TiffTestEntry> extra = {{320, 3, map}, {346, 3, {1}}};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const Bytes file = colour_page(4, 2, c.bits, 1, 10, 2, c.strips, extra);
    RstTestReportScope reports;
    RstHeader h;
    EXPECT_EQ(read_page(file, false, &h), c.indexes);
    // There is no Decode field, so the factory adds no conversion and must give the same indexes.
    EXPECT_EQ(read_page(file, true), c.indexes);
    for (const auto& e : reports.messages()) ADD_FAILURE() << e.code << " " << e.text;
    EXPECT_EQ(h.samples_per_pixel, 1u);
    EXPECT_EQ(h.bits_per_sample, c.bits);
    EXPECT_EQ(h.color_type, RstColorType::itu_lab());
    ASSERT_TRUE(h.colormap);
    ASSERT_EQ(h.colormap->entries(), n);
    ASSERT_EQ(h.colormap->channels(), 3u);
    const uint8_t* entries = h.colormap->data();
    // The reader's map is interleaved, three bytes an entry: entry 5 starts at byte 15 and entry 9
    // at byte 27.
    EXPECT_EQ(Bytes(entries + 15, entries + 18), (Bytes{40, 150, 60}));
    EXPECT_EQ(Bytes(entries + 27, entries + 30), (Bytes{200, 100, 170}));

    RstTestTempDir dir;
    const std::string path = dir.write_file("indexed.tif", file);
    const ToolRun info = run("tiffinfo -c -d -D " + path, dir.path());
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("Samples/Pixel: 1"), std::string::npos) << info.out;
    // The map values as libtiff sees them, still 16 bits wide: 40, 150 and 60 times 257.
    EXPECT_NE(info.out.find("5: 10280 38550 15420"), std::string::npos);
    EXPECT_EQ(tiffinfo_strip_rows(info.out), c.indexes);
  }
}

TEST(RstReadTIFFColor, ColourLayoutsWithoutAReaderAreRefused) {
  struct Case {
    const char* name;
    uint32_t bits;
    uint32_t photometric;
    std::vector<TiffTestEntry> extra;
  };
  const std::vector<Case> cases = {
      {"CIE Lab of 4 bits", 4, 8, {}},
      {"chroma sub-sampled (1, 2)", 8, 6, {{530, 3, {1, 2}}}},
      {"chroma sub-sampled (4, 4)", 8, 6, {{530, 3, {4, 4}}}},
      {"PackBits sub-sampled chroma", 8, 6, {{530, 3, {2, 2}}, {259, 3, {32773}}}},
      {"16-bit sub-sampled chroma", 16, 6, {{530, 3, {2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 48 bytes fill 4 x 2 pixels of three 16-bit samples, the largest layout in the table, so a
    // refusal cannot be put down to missing data.
    const Bytes file = colour_page(4, 2, c.bits, 3, c.photometric, 2, {Bytes(48)}, c.extra);
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    EXPECT_EQ(RstReadTIFF::create(&storage, 1u), nullptr);
    // When the probe rejects a page, create reports BAD_DATA last; this code therefore shows that
    // the header was accepted and the layout itself refused.
    EXPECT_EQ(reports.last_error(), RST_STATUS_NOT_SUPPORTED);
  }
}

}  // namespace
