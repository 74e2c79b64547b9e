// Plane selection by a mask: the pixels a 1-bit or 8-bit mask selects, every
// leaf, the refusals of each create level, skipping, and the result against
// `pamcomp -alpha` of the same files.
#include "raster/pixelops/RstSelectPlaneMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/pixelops/testing/PackedBitLines.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;

// The generator's sequence is fixed by its seed, so a failing case repeats exactly. Every byte
// keeps the low 8 bits of one 32-bit draw, and two calls with the same seed and size return equal
// lines, so base and other need different seeds.
Lines random_lines(uint32_t bytes, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(height, std::vector<uint8_t>(bytes));
  for (auto& l : lines) {
    for (uint8_t& b : l) b = static_cast<uint8_t>(rng());
  }
  return lines;
}

// Any sample count other than 1 or 3 falls through to CMYK, so the callers here pass 1, 3 or 4.
RstHeader image_header(uint32_t w, uint32_t h, uint32_t samples) {
  return RstHeader(w, h, 8, samples, 0,
                   samples == 1   ? RstColorType::gray()
                   : samples == 3 ? RstColorType::rgb()
                                  : RstColorType::cmyk());
}

// The expected output: pixel i from `other` where the mask selects it.
Lines model(const Lines& mask, uint32_t mask_bits, const Lines& base, const Lines& other,
            uint32_t w, uint32_t p) {
  // Starting from a copy of the base leaves unselected pixels as they are; the loop only
  // overwrites selected ones, moving all p samples of a pixel together.
  Lines out = base;
  for (size_t y = 0; y < out.size(); ++y) {
    for (uint32_t i = 0; i < w; ++i) {
      const bool pick = mask_bits == 1 ? bit(mask[y], i) != 0 : mask[y][i] != 0;
      if (!pick) continue;
      for (uint32_t k = 0; k < p; ++k) out[y][i * p + k] = other[y][i * p + k];
    }
  }
  return out;
}

// The order of the inputs matters: mask, base, other. The height comes from `base` alone and goes
// into all three headers, so `mask` and `other` must have as many rows. A caller checks the result
// for null and calls end() on it.
RstRead* select(const Lines& mask, uint32_t mask_bits, const Lines& base, const Lines& other,
                uint32_t w, uint32_t p) {
  const uint32_t h = static_cast<uint32_t>(base.size());
  return RstSelectPlaneMask::create(
      {lines_source(RstHeader(w, h, mask_bits, 1, 0, RstColorType::gray()), mask),
       lines_source(image_header(w, h, p), base), lines_source(image_header(w, h, p), other)});
}

TEST(RstSelectPlaneMask, OneBitMaskPicksThePixelsOfItsSetBits) {
  // 0xA5 0x50 over 13 pixels: 1010 0101 0101 0: pixels 0, 2, 5, 7, 9, 11.
  for (uint32_t p : {1u, 3u, 4u}) {
    SCOPED_TRACE(p);
    RstTestReportScope reports;
    const Lines base{std::vector<uint8_t>(13 * p, 0)};
    const Lines other{std::vector<uint8_t>(13 * p, 9)};
    // 13 pixels leave three pad bits in the second mask byte. 0x57 is 0101 0111: its first five
    // bits give pixels 9 and 11, and the last three lie past the width.
    RstRead* node = select({{0xA5, 0x57}}, 1, base, other, 13, p);
    ASSERT_NE(node, nullptr);
    const Lines out = rst_test_read_all(node);
    node->end();
    ASSERT_EQ(out.size(), 1u);
    std::vector<uint32_t> picked;
    for (uint32_t i = 0; i < 13; ++i) {
      // The base is all 0 and the other image all 9, so the first sample of a pixel tells which
      // image it came from.
      if (out[0][i * p] == 9) picked.push_back(i);
      // The remaining samples must equal the first one: a mask bit moves a whole pixel, never part
      // of it. With p = 1 there is nothing to compare.
      for (uint32_t k = 1; k < p; ++k) EXPECT_EQ(out[0][i * p + k], out[0][i * p]);
    }
    // The mask bytes are 0xA5, 0x50 with the pad bits (0x07) set: they pick nothing.
    EXPECT_EQ(picked, (std::vector<uint32_t>{0, 2, 5, 7, 9, 11}));
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstSelectPlaneMask, EightBitMaskSelectsOnAnyNonZeroSample) {
  for (uint32_t p : {1u, 3u, 4u}) {
    SCOPED_TRACE(p);
    // 1 and 128 have just their lowest or highest bit set and must select as fully as 255 does, so
    // pixels 1, 2 and 7 come from the other image.
    const std::vector<uint8_t> mask{0, 1, 255, 0, 0, 0, 0, 128, 0};
    const Lines base{std::vector<uint8_t>(9 * p, 7)};
    Lines other{std::vector<uint8_t>(9 * p)};
    // Every sample gets its own value, at most 100 + 35 = 135 for p = 4, so it fits a byte,
    // differs from the base's 7 and shows up a sample copied from the wrong position.
    for (uint32_t i = 0; i < 9 * p; ++i) other[0][i] = static_cast<uint8_t>(100 + i);
    RstRead* node = select({mask}, 8, base, other, 9, p);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(rst_test_read_all(node), model({mask}, 8, base, other, 9, p));
    node->end();
  }
}

TEST(RstSelectPlaneMask, EveryLeafEqualsTheModelAtManyWidths) {
  for (uint32_t mask_bits : {1u, 8u}) {
    for (uint32_t p : {1u, 3u, 4u}) {
      // Widths 8, 16 and 64 fill whole bytes of a 1-bit mask; the others end inside a byte, and 1
      // and 5 do not fill even the first one.
      for (uint32_t w : {1u, 5u, 8u, 13u, 16u, 31u, 64u, 67u}) {
        SCOPED_TRACE(std::to_string(mask_bits) + " bit mask, " + std::to_string(p) +
                     " samples, width " + std::to_string(w));
        const uint32_t h = 6;
        // A 1-bit row rounds up to whole bytes, so width 13 takes 2. The pad bits are random as
        // well and must not affect the result.
        Lines mask = random_lines(mask_bits == 1 ? (w + 7) / 8 : w, h, w + p);
        // Whole zero and whole set mask bytes among the mixed ones.
        mask[1].assign(mask[1].size(), 0);
        mask[2].assign(mask[2].size(), 0xFF);
        if (mask_bits == 8) {
          // A random byte is zero only about once in 256, so an 8-bit mask would select nearly
          // everything. Clearing the odd values makes about half of this row unselected: 0x35
          // becomes 0, 0x34 stays. What still selects is even, so looking at the lowest bit alone
          // would fail here.
          for (uint8_t& b : mask[3]) b = b & 1 ? 0 : b;
        }
        // The seeds 7 * w and 11 * w + 1 differ for every width used, so the base and the other
        // image come from different sequences and a wrong pick can be seen.
        const Lines base = random_lines(w * p, h, 7 * w);
        const Lines other = random_lines(w * p, h, 11 * w + 1);
        RstRead* node = select(mask, mask_bits, base, other, w, p);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(rst_test_read_all(node), model(mask, mask_bits, base, other, w, p));
        node->end();
      }
    }
  }
}

TEST(RstSelectPlaneMask, ClearMaskGivesTheBaseAndFullMaskTheOther) {
  for (uint32_t mask_bits : {1u, 8u}) {
    // `mb` is the size of a mask row: 21 one-bit pixels take 3 bytes with 3 pad bits, while an
    // 8-bit mask has one byte per pixel.
    const uint32_t w = 21, h = 3, mb = mask_bits == 1 ? 3 : w;
    const Lines base = random_lines(w * 3, h, 1);
    const Lines other = random_lines(w * 3, h, 2);
    RstRead* clear = select(Lines(h, std::vector<uint8_t>(mb, 0)), mask_bits, base, other, w, 3);
    // 0xFF sets the three pad bits of the 1-bit mask too, yet the output must still be exactly the
    // other image's 21 pixels a row.
    RstRead* full = select(Lines(h, std::vector<uint8_t>(mb, 0xFF)), mask_bits, base, other, w, 3);
    ASSERT_TRUE(clear && full);
    EXPECT_EQ(rst_test_read_all(clear), base);
    EXPECT_EQ(rst_test_read_all(full), other);
    clear->end();
    full->end();
  }
}

TEST(RstSelectPlaneMask, SkipThenReadEqualsReadingThrough) {
  const uint32_t w = 19, h = 9;
  const Lines mask = random_lines(3, h, 5);
  const Lines base = random_lines(w, h, 6);
  const Lines other = random_lines(w, h, 7);
  const Lines all = model(mask, 1, base, other, w, 1);
  // With 9 rows, skipping 8 leaves just the last one to read, the furthest skip after which a read
  // still succeeds.
  for (unsigned k : {1u, 4u, 8u}) {
    SCOPED_TRACE(k);
    RstRead* node = select(mask, 1, base, other, w, 1);
    ASSERT_NE(node, nullptr);
    // The skip has to advance the mask and both images by the same number of rows. If one of them
    // stayed behind, the next line would combine different rows and differ from all[k].
    EXPECT_EQ(node->skip(k), k);
    std::vector<uint8_t> line(node->line_bytes());
    ASSERT_EQ(node->read(line.data()), w);
    EXPECT_EQ(line, all[k]);
    // After a skip and a read the inputs stand in the middle of the image; the reset must bring
    // all three back to row 0 for the whole result to match.
    node->reset();
    EXPECT_EQ(rst_test_read_all(node), all);
    node->end();
  }
}

TEST(RstSelectPlaneMask, OutputHeaderIsTheBaseImages) {
  // The mask has one gray sample and the images have three RGB ones, so a header taken from the
  // mask would fail the checks below. Four pixels of three samples make the 12-byte line.
  RstRead* node = select(Lines(2, std::vector<uint8_t>(1)), 1, Lines(2, std::vector<uint8_t>(12)),
                         Lines(2, std::vector<uint8_t>(12)), 4, 3);
  ASSERT_NE(node, nullptr);
  const RstHeader h(*node);
  EXPECT_EQ(h.width, 4u);
  EXPECT_EQ(h.samples_per_pixel, 3u);
  EXPECT_EQ(h.color_type, RstColorType::rgb());
  EXPECT_EQ(node->line_bytes(), 12u);
  node->end();
}

// One row of the refusal table: the three input headers, then the status and the reporting
// function's name that the refusal must carry.
struct Refusal {
  const char* name;
  RstHeader mask, base, other;
  int code;
  const char* text;
};

TEST(RstSelectPlaneMask, RefusesWhatItCannotSelect) {
  const auto* gray = RstColorType::gray();
  const auto* rgb = RstColorType::rgb();
  CountedPointer<RstColormap> map_a(new RstColormap(8, 3, 2));
  CountedPointer<RstColormap> map_b(new RstColormap(8, 3, 2));
  // Both maps are built with the same arguments, so this one value is all that separates them, and
  // it must be enough to refuse the pair.
  map_b->set_value(1, 0, 200);
  const RstHeader m1(8, 2, 1, 1, 0, gray), m8(8, 2, 8, 1, 0, gray), m4(8, 2, 4, 1, 0, gray);
  const RstHeader g(8, 2, 8, 1, 0, gray), c(8, 2, 8, 3, 0, rgb);
  // `text` shows which level refuses. Inputs that do not match each other, or are coded, stop in
  // the top create with BAD_LINK. Two-channel images agree with each other, pass that level and
  // are refused as NOT_SUPPORTED by the level chosen from the mask depth.
  const std::vector<Refusal> cases{
      {"4-bit mask", m4, g, g, RST_STATUS_NOT_SUPPORTED, "RstSelectPlaneMask::create()"},
      {"16-bit images", m1, RstHeader(8, 2, 16, 1, 0, gray), RstHeader(8, 2, 16, 1, 0, gray),
       RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"2-channel images, 1-bit mask", m1, RstHeader(8, 2, 8, 2, 0, gray),
       RstHeader(8, 2, 8, 2, 0, gray), RST_STATUS_NOT_SUPPORTED, "RstSelectPlaneMask1::create()"},
      {"2-channel images, 8-bit mask", m8, RstHeader(8, 2, 8, 2, 0, gray),
       RstHeader(8, 2, 8, 2, 0, gray), RST_STATUS_NOT_SUPPORTED, "RstSelectPlaneMask8::create()"},
      {"different colour types", m1, c, RstHeader(8, 2, 8, 3, 0, RstColorType::cmy()),
       RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"different samples", m1, g, c, RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"different widths", m1, g, RstHeader(9, 2, 8, 1, 0, gray), RST_STATUS_BAD_LINK,
       "RstSelectPlaneMask::create()"},
      {"different heights", RstHeader(8, 3, 1, 1, 0, gray), g, g, RST_STATUS_BAD_LINK,
       "RstSelectPlaneMask::create()"},
      {"2-sample mask", RstHeader(8, 2, 8, 2, 0, gray), g, g, RST_STATUS_BAD_LINK,
       "RstSelectPlaneMask::create()"},
      {"coded mask", RstHeader(8, 2, 1, 1, RstEncodeType::kRunLength, gray), g, g,
       RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"coded image", m1, g, RstHeader(8, 2, 8, 1, RstEncodeType::kPackBits, gray),
       RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"one colour map", m1, RstHeader(8, 2, 8, 1, 0, rgb, map_a), RstHeader(8, 2, 8, 1, 0, rgb),
       RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
      {"different colour maps", m1, RstHeader(8, 2, 8, 1, 0, rgb, map_a),
       RstHeader(8, 2, 8, 1, 0, rgb, map_b), RST_STATUS_BAD_LINK, "RstSelectPlaneMask::create()"},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.name);
    RstTestReportScope reports;
    RstTestLog log;
    std::vector<RstRead*> inputs{RstTestSource::create(r.mask, &log, "mask"),
                                 RstTestSource::create(r.base, &log, "base"),
                                 RstTestSource::create(r.other, &log, "other")};
    EXPECT_EQ(RstSelectPlaneMask::create(inputs), nullptr);
    EXPECT_TRUE(reports.has_error(r.code, r.text)) << reports.last_error();
    // This has to be checked before the loop below ends the inputs. A refused create must not have
    // deleted any of them, since the caller still ends each one itself.
    EXPECT_TRUE(log.deleted().empty()) << "the inputs stay with the caller";
    for (RstRead* n : inputs) n->end();
  }
}

TEST(RstSelectPlaneMask, EqualColourMapsSelectIndices) {
  // Two separate map objects with equal contents: the inputs must be accepted although their map
  // pointers differ.
  CountedPointer<RstColormap> map_a(new RstColormap(8, 3, 2));
  CountedPointer<RstColormap> map_b(new RstColormap(8, 3, 2));
  const RstHeader mask(3, 1, 1, 1, 0, RstColorType::gray());
  // 0x40 is 0100 0000, so only pixel 1 comes from the other image and the indices become 0, 1, 0.
  RstRead* node = RstSelectPlaneMask::create(
      {lines_source(mask, {{0x40}}),
       lines_source(RstHeader(3, 1, 8, 1, 0, nullptr, map_a), {{0, 0, 0}}),
       lines_source(RstHeader(3, 1, 8, 1, 0, nullptr, map_b), {{1, 1, 1}})});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rst_test_read_all(node), (Lines{{0, 1, 0}}));
  EXPECT_TRUE(RstHeader(*node).colormap);
  node->end();
}

TEST(RstSelectPlaneMask, MissingInputsAreRefusedAtEveryLevel) {
  RstTestReportScope reports;
  RstRead* a = RstTestSource::create(RstHeader(8, 1, 1, 1, 0, RstColorType::gray()));
  // The vector has the right length but a null in the middle; the calls below pass one, no and two
  // inputs instead, so each level must check for itself before it uses an input.
  EXPECT_EQ(RstSelectPlaneMask::create({a, nullptr, a}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstSelectPlaneMask()"));
  EXPECT_EQ(RstSelectPlaneMask8::create({a}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstSelectPlaneMask8()"));
  EXPECT_EQ(RstSelectPlaneMask1::create({}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstSelectPlaneMask1()"));
  EXPECT_EQ(RstSelectPlane24Mask1::create({a, a}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstSelectPlane24Mask1::create()"));
  // `a` was listed several times, but no refused create took it over, so it is ended once.
  a->end();
}

TEST(RstSelectPlaneMask, LeafRefusesAnotherChannelCount) {
  RstTestReportScope reports;
  const RstHeader m(4, 1, 8, 1, 0, RstColorType::gray());
  std::vector<RstRead*> in{RstTestSource::create(m), RstTestSource::create(image_header(4, 1, 3)),
                           RstTestSource::create(image_header(4, 1, 3))};
  // Called directly, the leaf gets no help from the levels above, which choose by sample count, so
  // it must itself refuse three samples where it needs four.
  EXPECT_EQ(RstSelectPlane32Mask8::create(in), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstSelectPlane32Mask8::create()"));
  for (RstRead* n : in) n->end();
}

TEST(RstSelectPlaneMask, ZeroOr255MaskEqualsPamcompAlpha) {
  RstTestTempDir dir;
  const uint32_t w = 45, h = 11;
  for (uint32_t mask_bits : {1u, 8u}) {
    for (uint32_t p : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(mask_bits) + " bit mask, " + std::to_string(p) + " samples");
      const Lines base = random_lines(w * p, h, 20 + p);
      const Lines other = random_lines(w * p, h, 30 + p);
      Lines bits = random_lines((w + 7) / 8, h, 40);
      // Clears the pad bits of the last byte: 45 % 8 is 5, and 0xFF00 >> 5 is 0x07F8, cut to 0xF8,
      // which keeps the top five bits. The width must not be a multiple of 8, as the mask would
      // then be 0 and clear the whole byte.
      for (auto& l : bits) l.back() &= static_cast<uint8_t>(0xFF00 >> (w % 8));
      // The same selection as a 0/255 alpha plane for pamcomp.
      Lines alpha(h, std::vector<uint8_t>(w));
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t i = 0; i < w; ++i) alpha[y][i] = bit(bits[y], i) ? 255 : 0;
      }
      const auto pnm = [&](const Lines& rows) {
        return p == 1 ? RstTestPnm::pgm(w, rows) : RstTestPnm::ppm(w, rows);
      };
      ASSERT_TRUE(pnm(base).save(dir.path("base.pnm")));
      ASSERT_TRUE(pnm(other).save(dir.path("other.pnm")));
      ASSERT_TRUE(RstTestPnm::pgm(w, alpha).save(dir.path("alpha.pgm")));
      // pamcomp takes the overlay first and the underlay second. Alpha 255 shows the overlay, so
      // `other` goes first and `base` second to match the mask's meaning.
      const std::string cmd = "pamcomp -alpha='" + dir.path("alpha.pgm") + "' '" +
                              dir.path("other.pnm") + "' '" + dir.path("base.pnm") + "' > '" +
                              dir.path("out.pnm") + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const auto theirs = RstTestPnm::load(dir.path("out.pnm"));
      ASSERT_TRUE(theirs);
      // Both masks describe the same selection, so one pamcomp result serves as the reference for
      // either depth.
      RstRead* node = select(mask_bits == 1 ? bits : alpha, mask_bits, base, other, w, p);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(rst_test_read_all(node), theirs->rows);
      node->end();
    }
  }
}

}  // namespace
