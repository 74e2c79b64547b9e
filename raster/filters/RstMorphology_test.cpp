// Dilation and erosion of 1-bit images by n = 1, 2, 3: the raw composition
// and both run-length forms against a brute-force (2n + 1)-square with each
// form's border rule, the small examples, skipping, refusals, and the raw
// forms against pgmmorphconv.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/filters/RstExpansionFilter1.h"
#include "raster/filters/RstFilter1RLE.h"
#include "raster/pixelops/testing/PackedBitLines.h"

namespace {

using Lines = PackedLines;

// Raw means packed bits, the other two run-length lines. All go through the same create in
// filter(); what tells them apart is the encode type and colour type of the input. Their results
// differ in the border rule for erosion.
enum class Form { kRaw, kRunLengthGray, kRunLengthDirect };

const char* form_name(Form f) {
  return f == Form::kRaw ? "raw" : f == Form::kRunLengthGray ? "run-length gray" : "run-length";
}

// The colour type of a form's input: gray makes the run-length erosion
// dilate the complement.
const RstColorType* color_of(Form f) {
  return f == Form::kRunLengthGray ? RstColorType::gray() : RstColorType::gray_reverse();
}

// A sparse random image with a few solid blocks, pad bits clear.
Lines test_image(uint32_t w, uint32_t h, uint32_t seed) {
  // The fixed seed repeats the image. With one pixel in four set, a full 3 x 3 square hardly ever
  // occurs by chance and erosion would leave little to compare; the blocks, 2 to 10 wide and 2 to
  // 8 high before clipping, can supply even the 7 x 7 square that n = 3 needs.
  std::mt19937 rng(seed);
  Lines lines(h, PackedLine((w + 7) / 8));
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) set_bit(lines[y], x, rng() % 4 == 0);
  }
  for (int b = 0; b < 3; ++b) {
    const uint32_t x0 = rng() % w, y0 = rng() % h, bw = 2 + rng() % 9, bh = 2 + rng() % 7;
    // Clipped to the image, which also keeps the pad bits clear; whole bytes are compared later,
    // so a stray bit beyond w would count as a difference.
    for (uint32_t y = y0; y < std::min(h, y0 + bh); ++y) {
      for (uint32_t x = x0; x < std::min(w, x0 + bw); ++x) set_bit(lines[y], x, 1);
    }
  }
  return lines;
}

// Brute force: OR (dilation) or AND (erosion) over the (2n + 1)-square;
// a pixel outside the image counts as `outside` for erosion and is left
// out of dilation.
Lines model(const Lines& in, uint32_t w, uint32_t n, bool dilate, bool outside_set) {
  const int64_t h = static_cast<int64_t>(in.size());
  Lines out = in;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      int v = dilate ? 0 : 1;
      // n is unsigned, so it is widened before the minus sign; -n in 32 bits would wrap to a large
      // positive start and the loop would not run.
      for (int64_t dy = -int64_t{n}; dy <= n; ++dy) {
        for (int64_t dx = -int64_t{n}; dx <= n; ++dx) {
          const int64_t sx = x + dx, sy = y + dy;
          const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
          const int p = inside ? bit(in[sy], static_cast<uint32_t>(sx)) : (outside_set ? 1 : 0);
          if (dilate) {
            if (inside) v |= p;
          } else {
            // With outside_set false a single position beyond the border clears the pixel, which
            // produces the n-pixel frame expected of the direct form.
            v &= p;
          }
        }
      }
      set_bit(out[y], static_cast<uint32_t>(x), v);
    }
  }
  return out;
}

RstRead* source_of(Form f, uint32_t w, const Lines& lines) {
  RstRead* raw =
      lines_source(RstHeader(w, static_cast<uint32_t>(lines.size()), 1, 1, 0, color_of(f)), lines);
  return f == Form::kRaw ? raw : RstEncodeRLE::create(raw);
}

RstRead* filter(bool dilate, RstRead* input, unsigned n) {
  return dilate ? RstExpansionFilter1::create(input, n) : RstShrinkFilter1::create(input, n);
}

// The filter's output as packed lines (run-length forms decoded).
Lines run(Form f, bool dilate, uint32_t w, const Lines& in, unsigned n) {
  RstRead* node = filter(dilate, source_of(f, w, in), n);
  EXPECT_NE(node, nullptr);
  if (!node) return {};
  if (f != Form::kRaw) node = RstDecodeRLE::create(node);
  Lines out = rst_test_read_all(node);
  node->end();
  return out;
}

TEST(RstMorphology, EveryFormEqualsTheBruteForceSquare) {
  for (Form f : {Form::kRaw, Form::kRunLengthGray, Form::kRunLengthDirect}) {
    for (bool dilate : {true, false}) {
      for (unsigned n : {1u, 2u, 3u}) {
        // Widths 37, 3 and 70 leave pad bits, 8 fills a byte exactly. For n = 3 the square is 7 x
        // 7, wider than the 3-pixel image and higher than the ones of 5 and 4 rows, where the
        // window can reach past the top and the bottom at once.
        for (const auto& [w, h] :
             std::vector<std::pair<uint32_t, uint32_t>>{{37, 19}, {8, 5}, {3, 9}, {70, 4}}) {
          SCOPED_TRACE(std::string(form_name(f)) + (dilate ? " dilation" : " erosion") + " by " +
                       std::to_string(n) + ", " + std::to_string(w) + " x " + std::to_string(h));
          RstTestReportScope reports;
          const Lines in = test_image(w, h, w * 7 + h + n);
          // Erosion: the raw composition and the gray form count the
          // outside as set (nothing is eroded from the border); the direct
          // run-length form counts it as clear.
          const bool outside_set = f != Form::kRunLengthDirect;
          EXPECT_EQ(run(f, dilate, w, in, n), model(in, w, n, dilate, outside_set));
          EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
        }
      }
    }
  }
}

Lines blank(uint32_t w, uint32_t h) { return Lines(h, PackedLine((w + 7) / 8)); }

// Unlike the blocks of test_image() this one is not clipped: x0 + bw must be at most w and y0 + bh
// at most h.
Lines block(uint32_t w, uint32_t h, uint32_t x0, uint32_t y0, uint32_t bw, uint32_t bh) {
  Lines l = blank(w, h);
  for (uint32_t y = y0; y < y0 + bh; ++y) {
    for (uint32_t x = x0; x < x0 + bw; ++x) set_bit(l[y], x, 1);
  }
  return l;
}

// With n = 1 a pixel at (4, 3) spreads over columns 3 to 5 and rows 2 to 4, and erosion takes that
// block back to (4, 3). From the full 9 x 7 image the direct form loses one pixel on each side,
// leaving 7 x 5 from (1, 1).
TEST(RstMorphology, SmallExamples) {
  for (Form f : {Form::kRaw, Form::kRunLengthGray, Form::kRunLengthDirect}) {
    SCOPED_TRACE(form_name(f));
    EXPECT_EQ(run(f, true, 9, block(9, 7, 4, 3, 1, 1), 1), block(9, 7, 3, 2, 3, 3))
        << "one pixel becomes a 3 x 3 block";
    EXPECT_EQ(run(f, true, 9, block(9, 7, 0, 0, 1, 1), 1), block(9, 7, 0, 0, 2, 2))
        << "at a corner the block is cut by the border";
    EXPECT_EQ(run(f, false, 9, block(9, 7, 3, 2, 3, 3), 1), block(9, 7, 4, 3, 1, 1))
        << "a 3 x 3 block erodes to its centre";
    EXPECT_EQ(run(f, false, 9, block(9, 7, 3, 2, 2, 2), 1), blank(9, 7))
        << "a 2 x 2 block erodes to nothing";
    const Lines full = block(9, 7, 0, 0, 9, 7);
    EXPECT_EQ(run(f, false, 9, full, 1),
              f == Form::kRunLengthDirect ? block(9, 7, 1, 1, 7, 5) : full)
        << "a full image keeps its border unless the direct form clears a frame";
  }
}

TEST(RstMorphology, RunLengthSkipEqualsReadingThroughAndStopsAtTheEnd) {
  const uint32_t w = 40, h = 23;
  const Lines in = test_image(w, h, 5);
  for (bool dilate : {true, false}) {
    for (unsigned n : {1u, 3u}) {
      RstRead* whole = filter(dilate, source_of(Form::kRunLengthDirect, w, in), n);
      ASSERT_NE(whole, nullptr);
      const auto all = rst_test_read_all(whole);
      whole->end();
      ASSERT_EQ(all.size(), h);
      // The window has 3 rows for n = 1 and 7 for n = 3, so between them the skips stay inside it,
      // match its height and pass beyond it.
      for (unsigned k : {1u, 2u, 7u, 8u, 15u}) {
        SCOPED_TRACE(std::string(dilate ? "dilation" : "erosion") + " by " + std::to_string(n) +
                     ", skip " + std::to_string(k));
        RstRead* node = filter(dilate, source_of(Form::kRunLengthDirect, w, in), n);
        ASSERT_NE(node, nullptr);
        std::vector<uint8_t> line(node->line_bytes());
        EXPECT_EQ(node->skip(k), k);
        // The run lists are compared as they come, without decoding. Their length varies from row
        // to row, so the buffer has line_bytes() bytes and only the first `got` of them count.
        const unsigned got = node->read(line.data());
        ASSERT_GT(got, 0u);
        EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + got), all[k]);
        // After k skipped rows and one read, h - k - 1 remain, 7 for k = 15; the request for 1000
        // must be cut to that, and the next read gives 0.
        EXPECT_EQ(node->skip(1000), h - k - 1) << "skip stops at the last row";
        EXPECT_EQ(node->read(line.data()), 0u);
        node->reset();
        EXPECT_EQ(rst_test_read_all(node), all) << "after reset";
        node->end();
      }
    }
  }
}

// Here a line has the full (29 + 7) / 8 = 4 bytes, so whole buffers are compared. A skip of 16
// lands on the last of the 17 rows.
TEST(RstMorphology, RawSkipEqualsReadingThrough) {
  const uint32_t w = 29, h = 17;
  const Lines in = test_image(w, h, 8);
  for (bool dilate : {true, false}) {
    const Lines all = run(Form::kRaw, dilate, w, in, 2);
    for (unsigned k : {1u, 5u, 16u}) {
      SCOPED_TRACE(std::string(dilate ? "dilation" : "erosion") + " skip " + std::to_string(k));
      RstRead* node = filter(dilate, source_of(Form::kRaw, w, in), 2);
      ASSERT_NE(node, nullptr);
      std::vector<uint8_t> line(node->line_bytes());
      EXPECT_EQ(node->skip(k), k);
      ASSERT_EQ(node->read(line.data()), (w + 7) / 8);
      EXPECT_EQ(line, all[k]);
      node->end();
    }
  }
}

// A square with a side of 2001 reaches past every border from any pixel: one set pixel fills the
// image, and in the direct erosion each pixel meets clear ones outside, so nothing is left. The
// other two forms count the outside as set and keep the full image.
TEST(RstMorphology, LargeNCoversTheWholeImage) {
  const uint32_t w = 11, h = 6;
  const Lines in = block(w, h, 5, 2, 1, 1);
  for (Form f : {Form::kRaw, Form::kRunLengthGray, Form::kRunLengthDirect}) {
    SCOPED_TRACE(form_name(f));
    EXPECT_EQ(run(f, true, w, in, 1000), block(w, h, 0, 0, w, h));
    EXPECT_EQ(run(f, false, w, block(w, h, 0, 0, w, h), 1000),
              f == Form::kRunLengthDirect ? blank(w, h) : block(w, h, 0, 0, w, h));
  }
}

TEST(RstMorphology, Refusals) {
  struct Case {
    const char* name;
    RstHeader header;
    unsigned n;
    int code;
  };
  const auto* ink = RstColorType::gray_reverse();
  // Each case breaks one condition: n of 0 is a bad argument, a format the filter does not take is
  // a bad link. The reported name tells which of the two creates refused.
  const std::vector<Case> cases{
      {"n of 0", RstHeader(8, 2, 1, 1, 0, ink), 0, RST_STATUS_BAD_ARGUMENT},
      {"2-bit", RstHeader(8, 2, 2, 1, 0, ink), 1, RST_STATUS_BAD_LINK},
      {"8-bit", RstHeader(8, 2, 8, 1, 0, RstColorType::gray()), 1, RST_STATUS_BAD_LINK},
      {"coded", RstHeader(8, 2, 1, 1, RstEncodeType::kMMR, ink), 1, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    for (bool dilate : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (dilate ? " dilation" : " erosion"));
      RstTestReportScope reports;
      RstTestLog log;
      RstRead* in = RstTestSource::create(c.header, &log, "in");
      EXPECT_EQ(filter(dilate, in, c.n), nullptr);
      EXPECT_TRUE(reports.has_error(
          c.code, dilate ? "RstExpansionFilter1::create()" : "RstShrinkFilter1::create()"))
          << reports.last_error();
      EXPECT_TRUE(log.deleted().empty());
      in->end();
    }
  }
  RstTestReportScope reports;
  RstRead* raw = RstTestSource::create(RstHeader(8, 2, 1, 1, 0, ink));
  EXPECT_EQ(RstExpansionFilter1RLE::create(raw, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstExpansionFilter1RLE::create()"));
  // This create gets both raw lines and n of 0 and must report the bad argument, so the arguments
  // are checked before the format. The same source serves both creates, as a refusal leaves it
  // with the caller.
  EXPECT_EQ(RstShrinkFilter1RLE::create(raw, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstShrinkFilter1RLE::create()"));
  raw->end();
}

TEST(RstMorphology, RawFormsEqualPgmmorphconv) {
  // Ink (PBM 1) becomes PGM 0: ink dilation is pgmmorphconv's -erode (the
  // darker value spreads), ink erosion its -dilate. Both leave the outside
  // of the image out, as the raw composition does.
  RstTestTempDir dir;
  const uint32_t w = 45, h = 31;
  const Lines in = test_image(w, h, 12);
  std::vector<std::vector<uint8_t>> gray(h, std::vector<uint8_t>(w));
  for (uint32_t y = 0; y < h; ++y) {
    // Set pixels are written as 0, the dark end, and clear ones as 255; the comparison at the end
    // maps 0 back to a set bit.
    for (uint32_t x = 0; x < w; ++x) gray[y][x] = bit(in[y], x) ? 0 : 255;
  }
  ASSERT_TRUE(RstTestPnm::pgm(w, gray).save(dir.path("in.pgm")));
  for (unsigned n : {1u, 2u}) {
    const uint32_t side = 2 * n + 1;
    // A template of white (0) pixels: every one takes part.
    ASSERT_TRUE(RstTestPnm::pbm(side, Lines(side, PackedLine((side + 7) / 8)))
                    .save(dir.path("square.pbm")));
    for (bool dilate : {true, false}) {
      SCOPED_TRACE(std::string(dilate ? "dilation" : "erosion") + " by " + std::to_string(n));
      const std::string cmd = std::string("pgmmorphconv ") + (dilate ? "-erode" : "-dilate") +
                              " '" + dir.path("square.pbm") + "' '" + dir.path("in.pgm") + "' > '" +
                              dir.path("out.pgm") + "'";
      // Needs pgmmorphconv to be installed; a command that cannot run fails the test instead of
      // skipping it.
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const auto theirs = RstTestPnm::load(dir.path("out.pgm"));
      ASSERT_TRUE(theirs);
      const Lines ours = run(Form::kRaw, dilate, w, in, n);
      ASSERT_EQ(ours.size(), h);
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          ASSERT_EQ(bit(ours[y], x), theirs->rows[y][x] == 0 ? 1 : 0) << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
