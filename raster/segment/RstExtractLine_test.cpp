// Stroke detection at one scale: the pattern matcher on bars, grounds,
// kernel sizes and images smaller than the kernel; the matcher against a
// whole-image matcher written from the matching rules on random images
// (read through, after skips, after reset); the one-scale extractor's size
// and refusals.
#include "raster/segment/RstExtractLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstKernel.h"
#include "raster/segment/RstQuabeKernels.h"
#include "raster/segment/RstQuabePatternMatch.h"

namespace {

using Image = std::vector<std::vector<uint8_t>>;  // [y][x]

Image uniform(uint32_t w, uint32_t h, uint8_t v) { return Image(h, std::vector<uint8_t>(w, v)); }

// The width comes from row 0, so every row must have the same length. An image without rows gives
// a 0 x 0 header.
RstTestSource* gray_source(const Image& image) {
  RstTestSource::Config config;
  const uint32_t w = image.empty() ? 0 : static_cast<uint32_t>(image[0].size());
  config.header = RstHeader(w, static_cast<uint32_t>(image.size()), 8, 1, RstEncodeType::kRaw,
                            RstColorType::gray());
  config.lines = image;
  return RstTestSource::create(std::move(config));
}

// The reference point is the middle cell, side / 2: cell (2, 2) of the 5 x 5 kernel and (3, 3) of
// the 7 x 7 one. A refused set only marks the test as failed. The kernel is returned all the same,
// since a fatal assertion cannot stand in a function that returns a value.
RstKernel coded_kernel(int type) {
  RstKernel k;
  const uint32_t side = type == 1 ? 5 : 7;
  EXPECT_TRUE(
      k.set(side, side, side / 2, side / 2, type == 1 ? kRstQuabeKernel1 : kRstQuabeKernel2));
  return k;
}

const RstQuabeMatchParam& param_of(int type) {
  return type == 1 ? kRstQuabeMatchParam1 : kRstQuabeMatchParam2;
}

// The match limits come from the type that picks the kernel, so both must belong together here; a
// test that mixes them calls create itself.
RstRead* matcher(const Image& image, int type, uint8_t background) {
  const RstKernel k = coded_kernel(type);
  return RstQuabePatternMatch::create(gray_source(image), k, &background, param_of(type));
}

// The whole-image matcher: every pixel of the image tested on its own from
// the matching rules, the stamps set straight into the output image.
Image reference_match(const Image& in, int type, uint8_t background,
                      const RstQuabeMatchParam& prm) {
  const int h_img = static_cast<int>(in.size());
  const int w_img = static_cast<int>(in[0].size());
  const int side = type == 1 ? 5 : 7;
  // Kernel cell (r, c) lies over image pixel (y - org + r, x - org + c), so the cell (org, org) is
  // the pixel under test.
  const int org = side / 2;
  const int32_t* codes = type == 1 ? kRstQuabeKernel1 : kRstQuabeKernel2;
  const int p0 = prm.min_count, p1 = prm.spread, p2 = prm.contrast, p3 = prm.tolerance;
  // A stamp is cut from a square of n = 2t + 1 pixels around the tested pixel: 3 x 3 for t = 1, 5
  // x 5 for t = 2.
  const int t = static_cast<int>(prm.type), n = 2 * t + 1;
  Image out = uniform(static_cast<uint32_t>(w_img), static_cast<uint32_t>(h_img), 0);
  for (int y = 0; y < h_img; ++y) {
    for (int x = 0; x < w_img; ++x) {
      // Reads a kernel cell, with the background byte standing in for all that lies outside the
      // image. With side 5 at pixel (0, 0), cell (0, 0) would be image pixel (-2, -2) and gives
      // the background.
      auto v = [&](int r, int c) -> int {
        const int yy = y - org + r, xx = x - org + c;
        if (yy < 0 || xx < 0 || yy >= h_img || xx >= w_img) return background;
        return in[yy][xx];
      };
      // The lowest value is taken over the coded cells only; cells of code 0 have no influence on
      // any rule but the corner rule, which names its extra cells by position.
      int wmin = 255;
      for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
          if (codes[r * side + c] != 0) wmin = std::min(wmin, v(r, c));
      // The code of a cell says which sum it joins: 255 the centre, 1 to 4 the inner cells of a
      // side, -1 to -4 the outer cells of the same side. z counts the centre cells that equal the
      // lowest value of the window.
      int sc = 0, nc = 0, xc = 0, z = 0, is[5] = {}, in_[5] = {}, os[5] = {}, on[5] = {};
      for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
          const int code = codes[r * side + c], val = v(r, c);
          if (code == 255) {
            sc += val, ++nc, xc = std::max(xc, val), z += val == wmin;
          } else if (code > 0) {
            is[code] += val, ++in_[code];
          } else if (code < 0) {
            os[-code] += val, ++on[-code];
          }
        }
      }
      // All means are integer divisions of sums that are not negative, so they round down. The
      // rules compare the rounded values, and a matcher that kept fractions would differ near the
      // limits.
      const int mc = sc / nc;
      // The first gate: few enough centre cells at the window's minimum, a centre that is even
      // enough, a centre above the contrast limit and a minimum low enough to leave room for that
      // contrast. Failing any one of them leaves the pixel without a stamp.
      if (!(z < p0 && xc - mc <= p1 && mc > p2 && wmin < 255 - p2)) continue;
      int m[5];
      // Divides by the number of inner cells, so each of the four sides needs at least one.
      for (int k = 1; k <= 4; ++k) m[k] = is[k] / in_[k];
      // The strict comparison keeps the first among equal sides: means of 20, 100, 20, 20 give
      // side 1.
      int d = 1;
      for (int k = 2; k <= 4; ++k)
        if (m[k] < m[d]) d = k;
      if (!(m[d] < 255 - p2 && mc > m[d] + p2)) continue;
      // When the lowest mean is above 0 and not on side 4, the side is chosen again by pairs. For
      // means 20, 100, 20, 20 the sums are 120 and 40, so the pair 3 and 4 wins, and their tie
      // goes to 4. A lowest mean of exactly 0 skips this and keeps the first lowest side.
      if (m[d] > 0 && d != 4) {
        if (m[1] + m[2] < m[3] + m[4])
          d = m[1] < m[2] ? 1 : 2;
        else
          d = m[3] < m[4] ? 3 : 4;
      }
      // Maps each side to the one across the centre: 1 with 2, 3 with 4. Entry 0 is a filler,
      // because sides count from 1.
      const int o[5] = {0, 2, 1, 4, 3};
      int code = 0;
      // The stroke test: the centre must stand out from the opposite side as well, and both sides
      // must be alike. With contrast 30 and tolerance 8, a centre of 100 between 20 and 25 passes
      // (75 > 30, 5 <= 8). Between 20 and 40 it fails, as the sides differ by 20, and the corner
      // rule is tried.
      if (mc > m[o[d]] && mc - m[o[d]] > p2 && std::abs(m[d] - m[o[d]]) <= p3) {
        code = 255;
      } else {
        const int H = side, W = side;
        // {end A, end B, codes, P sides and cells, Q cells} from the corner table.
        struct Rule {
          int ar, ac, br, bc, code_a, sa1, sa2, par, pac, qar, qac, code_b, sb1, sb2, pbr, pbc, qbr,
              qbc;
        };
        // Indexed by the chosen side d, so row 0 stays empty. Row 1 for side 5 reads: ends at (4,
        // 1) and (4, 3); for the first end code 21, inner sides 2 and 3, P cell (3, 1), Q cell (1,
        // 1); then the same for the second end with code 22.
        const Rule rules[5] = {
            {},
            {H - 1, 1, H - 1, W - 2, 21, 2, 3, H - 2, 1, 1, 1, 22, 2, 4, H - 2, W - 2, 1, W - 2},
            {0, 1, 0, W - 2, 11, 1, 3, 1, 1, H - 2, 1, 12, 1, 4, 1, W - 2, H - 2, W - 2},
            {1, W - 1, H - 2, W - 1, 41, 1, 4, 1, W - 2, 1, 1, 42, 2, 4, H - 2, W - 2, H - 2, 1},
            {1, 0, H - 2, 0, 31, 1, 3, 1, 1, 1, 1, 32, 2, 3, H - 2, 1, H - 2, 1},
        };
        const Rule& u = rules[d];
        const int os_o = os[o[d]], on_o = on[o[d]];
        // Each end cell is averaged with the outer cells of the opposite side, and the lower
        // result decides the corner. With three outer cells summing to 60 and ends of 0 and 100, a
        // is 60 / 4 = 15 and b is 160 / 4 = 40, so end A is used. A tie goes to B.
        const int a = (os_o + v(u.ar, u.ac)) / (on_o + 1);
        const int b = (os_o + v(u.br, u.bc)) / (on_o + 1);
        const bool use_a = a < b;
        const int base = use_a ? a : b;
        const int s1 = use_a ? u.sa1 : u.sb1, s2 = use_a ? u.sa2 : u.sb2;
        const int pv = use_a ? v(u.par, u.pac) : v(u.pbr, u.pbc);
        const int qv = use_a ? v(u.qar, u.qac) : v(u.qbr, u.qbc);
        // p averages the centre with the two sides the corner joins and the cell between them; q
        // averages the chosen side with one further cell.
        const int p = (sc + is[s1] + is[s2] + pv) / (nc + in_[s1] + in_[s2] + 1);
        const int q = (is[d] + qv) / (in_[d] + 1);
        // A corner needs p above the base by more than the contrast, while q stays within the
        // tolerance of the base.
        if (p > base && p - base > p2 && std::abs(q - base) <= p3)
          code = use_a ? u.code_a : u.code_b;
      }
      if (code == 0) continue;
      // The plain stamp is the inner part of the square: one pixel for t = 1, 3 x 3 for t = 2. A
      // corner code widens it by one row and one column towards its corner, so code 11 with t = 2
      // covers rows and columns 0 to 3, which is 4 x 4.
      int r0 = 1, r1 = n - 2, c0 = 1, c1 = n - 2;
      if (code == 11 || code == 31) r0 = 0, c0 = 0;
      if (code == 12 || code == 41) r0 = 0, c1 = n - 1;
      if (code == 21 || code == 32) r1 = n - 1, c0 = 0;
      if (code == 22 || code == 42) r1 = n - 1, c1 = n - 1;
      // Stamps only ever set pixels to 255, so overlapping ones do not disturb each other and the
      // order in which pixels are visited does not matter.
      for (int i = r0; i <= r1; ++i) {
        for (int j = c0; j <= c1; ++j) {
          const int yy = y - t + i, xx = x - t + j;
          if (yy >= 0 && yy < h_img && xx >= 0 && xx < w_img) out[yy][xx] = 255;
        }
      }
    }
  }
  return out;
}

Image reference_match(const Image& in, int type, uint8_t background) {
  return reference_match(in, type, background, param_of(type));
}

// Collects the lines from the node's present position on, which is why the tests can also use it
// after a skip.
Image read_image(RstRead* node) {
  Image out;
  for (auto& line : rst_test_read_all(node)) out.push_back(line);
  return out;
}

// Draws 255 as '#', 0 as '.' and any other value as '?', so a failed comparison prints as a
// picture and a stray gray value stands out.
std::string show(const Image& image) {
  std::string s;
  for (const auto& row : image) {
    for (uint8_t v : row) s += v == 255 ? '#' : v == 0 ? '.' : '?';
    s += '\n';
  }
  return s;
}

// Sets column x (rows y0 .. y1) or row y to v.
void column(Image& im, uint32_t x, uint8_t v, uint32_t y0 = 0, uint32_t y1 = ~0u) {
  for (uint32_t y = y0; y < im.size() && y <= y1; ++y) im[y][x] = v;
}
// Only the x range is cut to the image; y must be an existing row.
void row_of(Image& im, uint32_t y, uint8_t v, uint32_t x0 = 0, uint32_t x1 = ~0u) {
  for (uint32_t x = x0; x < im[y].size() && x <= x1; ++x) im[y][x] = v;
}

TEST(RstQuabePatternMatch, StampsStrokesOfTheCases) {
  struct Case {
    const char* name;
    Image input;
    int type;
    uint8_t background;
    Image expected;
  };
  std::vector<Case> cases;
  {
    cases.push_back({"uniform, ground as margin", uniform(9, 7, 100), 1, 100, uniform(9, 7, 0)});
    // The dark margin makes a step at the image's edge, which must not be taken for a stroke.
    cases.push_back({"uniform, dark margin", uniform(9, 7, 100), 1, 0, uniform(9, 7, 0)});
    cases.push_back({"uniform, kernel 2", uniform(9, 7, 100), 2, 0, uniform(9, 7, 0)});
  }
  {
    // A vertical bar of 100 on 0: the pixels away from its ends, one each.
    Image in = uniform(9, 9, 0), out = uniform(9, 9, 0);
    // At rows 0 and 8 the kernel reaches into the margin of 0, so the expected stamps cover rows 1
    // to 7 only.
    column(in, 4, 100);
    column(out, 4, 255, 1, 7);
    cases.push_back({"vertical bar on 0", in, 1, 0, out});
  }
  {
    Image in = uniform(9, 9, 0), out = uniform(9, 9, 0);
    // Side 1 (up) is the first lowest: the stroke test against the down
    // side passes at the ends too.
    row_of(in, 4, 100);
    row_of(out, 4, 255);
    cases.push_back({"horizontal bar on 0", in, 1, 0, out});
  }
  {
    // On a ground of 20 the side is chosen by pairs: the stroke test runs
    // against the left side and passes, the ends included.
    Image in = uniform(9, 9, 20), out = uniform(9, 9, 0);
    column(in, 4, 100);
    column(out, 4, 255);
    cases.push_back({"vertical bar on 20", in, 1, 20, out});
  }
  {
    // Kernel 2: a bar three wide stamps 3 x 3 blocks around its middle column.
    Image in = uniform(11, 11, 0);
    for (uint32_t x = 4; x <= 6; ++x) column(in, x, 100);
    cases.push_back({"3-wide bar, kernel 2", in, 2, 0, reference_match(in, 2, 0)});
    // The expected image comes from the reference matcher itself, so its middle rows are also
    // checked directly against the bar's columns 4 to 6.
    Image got = reference_match(in, 2, 0);
    for (uint32_t y = 2; y <= 8; ++y) {
      for (uint32_t x = 4; x <= 6; ++x) EXPECT_EQ(got[y][x], 255) << x << "," << y;
    }
  }
  {
    // Smaller than the kernel: the margins hold the background byte.
    Image in = uniform(3, 3, 0), out = uniform(3, 3, 0);
    column(in, 1, 100);
    out[1][1] = 255;
    cases.push_back({"3 x 3 image, kernel 1", in, 1, 0, out});
  }
  {
    // A stroke along row 0 with kernel 2: stamps above the image are
    // dropped, none wraps round into the last row.
    Image in = uniform(9, 5, 0);
    for (uint32_t y = 0; y <= 1; ++y) row_of(in, y, 150);
    Image expected = reference_match(in, 2, 0);
    cases.push_back({"stroke at the top, kernel 2", in, 2, 0, expected});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* node = matcher(c.input, c.type, c.background);
    ASSERT_NE(node, nullptr);
    const Image got = read_image(node);
    EXPECT_EQ(show(got), show(c.expected));
    // Checks the reference matcher against the images drawn by hand. The random tests rely on it
    // alone, so this is what ties it to known results.
    EXPECT_EQ(show(c.expected), show(reference_match(c.input, c.type, c.background)));
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

// Random images of a few levels with blobs, so that strokes and corners occur.
Image random_image(uint32_t w, uint32_t h, std::mt19937& rng) {
  static constexpr uint8_t kLevels[] = {0, 20, 60, 100, 180, 255};
  Image im = uniform(w, h, kLevels[rng() % 6]);
  const uint32_t blobs = 1 + rng() % 6;
  for (uint32_t b = 0; b < blobs; ++b) {
    const uint8_t v = kLevels[rng() % 6];
    // Blobs are 1 to 4 pixels wide and 1 to 5 high, cut at the right and bottom edges; a later
    // blob overwrites an earlier one.
    const uint32_t x0 = rng() % w, y0 = rng() % h;
    const uint32_t x1 = x0 + rng() % 4, y1 = y0 + rng() % 5;
    for (uint32_t y = y0; y <= y1 && y < h; ++y)
      for (uint32_t x = x0; x <= x1 && x < w; ++x) im[y][x] = v;
  }
  for (uint32_t k = rng() % 6; k > 0; --k) im[rng() % h][rng() % w] = kLevels[rng() % 6];
  return im;
}

TEST(RstQuabePatternMatch, MatchesTheWholeImageRules) {
  std::mt19937 rng(90141);
  for (int round = 0; round < 120; ++round) {
    // The type alternates each round and the background changes every second round, so six rounds
    // in a row cover every pairing of 2 kernels with 3 backgrounds.
    const int type = 1 + round % 2;
    // Widths from 1 to 14 and heights from 1 to 12 include images smaller than either kernel.
    const uint32_t w = 1 + rng() % 14, h = 1 + rng() % 12;
    const uint8_t background = (round / 2) % 3 == 0 ? 0 : (round / 2) % 3 == 1 ? 255 : 20;
    const Image in = random_image(w, h, rng);
    const Image want = reference_match(in, type, background);
    SCOPED_TRACE("round " + std::to_string(round) + " type " + std::to_string(type) + " " +
                 std::to_string(w) + " x " + std::to_string(h) + "\n" + show(want));
    RstTestReportScope reports;
    RstRead* node = matcher(in, type, background);
    ASSERT_NE(node, nullptr);
    // Read through.
    EXPECT_EQ(read_image(node), want);
    // Past the last line a read must deliver nothing.
    EXPECT_EQ(node->read(std::vector<uint8_t>(w).data()), 0u);
    // After reset, some rows skipped, the rest read.
    node->reset();
    // Runs from 0 to h + 1, so some rounds ask for more than there is: with h = 5 and 6 asked,
    // skip returns 5 and the rest is empty.
    const uint32_t skipped = static_cast<uint32_t>(rng() % (h + 2));
    EXPECT_EQ(node->skip(skipped), std::min(skipped, h));
    const Image rest = read_image(node);
    EXPECT_EQ(rest, Image(want.begin() + std::min(skipped, h), want.end()));
    // Part read, reset, read through again.
    node->reset();
    // Stops half way, so that the reset has to drop windows and stamps of lines already under way.
    // An image of one row reads nothing here.
    std::vector<uint8_t> line(w);
    for (uint32_t k = 0; k < h / 2; ++k) ASSERT_EQ(node->read(line.data()), w);
    node->reset();
    EXPECT_EQ(read_image(node), want);
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

// Larger random images whose values crowd round the limits of the first
// rules (the contrast above 0 and below 255, the light limit) and whose
// windows often hold their minimum in the centre, under the kernels' own
// limits and under others: the matcher, which reads the two coded kernels
// from row and column sums, against the whole-image matcher.
TEST(RstQuabePatternMatch, MatchesTheWholeImageRulesNearTheLimits) {
  std::mt19937 rng(20261215);
  const RstQuabeMatchParam variants[] = {
      kRstQuabeMatchParam1, kRstQuabeMatchParam2, {3, 5, 30, 8, 1},
      {9, 200, 0, 255, 2},  {1, 0, 60, 20, 2},    {0, 120, 30, 100, 1},
  };
  for (int round = 0; round < 48; ++round) {
    const int type = 1 + round % 2;
    // The kernel changes each round and the limits every second one, so the 48 rounds run each of
    // the 12 pairings four times, among them kernels under the other kernel's limits.
    const RstQuabeMatchParam& prm = variants[(round / 2) % 6];
    const uint32_t w = 12 + rng() % 60, h = 6 + rng() % 24;
    const int p2 = prm.contrast;
    // Values on both sides of each limit. For a contrast of 30 they are 0, 30, 31, 60, 224, 225,
    // 226 and 255.
    const int near[] = {0, p2, p2 + 1, 2 * p2, 254 - p2, 255 - p2, 256 - p2, 255};
    Image in = uniform(w, h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t pick = rng() % 10;
        // Six picks in ten fall within 1 of a limit, two follow the ramp and two are arbitrary.
        // The sum can leave the byte range, 0 - 1 for instance, so it is clamped before the cast,
        // which would otherwise wrap it to 255.
        const int v = pick < 6   ? near[rng() % 8] + static_cast<int>(rng() % 3) - 1
                      : pick < 8 ? static_cast<int>((x * 255) / w)  // a ramp
                                 : static_cast<int>(rng() % 256);
        in[y][x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
    // Bars of a few widths, on and off the grid of limits.
    for (uint32_t b = rng() % 5; b > 0; --b) {
      const uint8_t v = static_cast<uint8_t>(near[rng() % 8]);
      const uint32_t x0 = rng() % w, width = 1 + rng() % 4;
      for (uint32_t x = x0; x < x0 + width && x < w; ++x) column(in, x, v);
    }
    const uint8_t background = static_cast<uint8_t>(near[rng() % 8]);
    const Image want = reference_match(in, type, background, prm);
    SCOPED_TRACE("round " + std::to_string(round) + " type " + std::to_string(type) + " " +
                 std::to_string(w) + " x " + std::to_string(h));
    RstTestReportScope reports;
    const RstKernel k = coded_kernel(type);
    RstRead* node = RstQuabePatternMatch::create(gray_source(in), k, &background, prm);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(read_image(node), want);
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstQuabePatternMatch, RefusesBadArguments) {
  const RstKernel k1 = coded_kernel(1);
  const uint8_t bg = 0;
  RstKernel empty;
  RstKernel no_side;  // no inner cell on the right: the side mean would divide by 0
  int32_t cells[25];
  std::copy(kRstQuabeKernel1, kRstQuabeKernel1 + 25, cells);
  // Cell 13 is row 2, column 3, just right of the middle.
  cells[13] = 0;
  ASSERT_TRUE(no_side.set(5, 5, 2, 2, cells));
  RstQuabeMatchParam type3 = kRstQuabeMatchParam1;
  type3.type = 3;
  struct Case {
    const char* name;
    const RstKernel* kernel;
    const uint8_t* background;
    RstQuabeMatchParam param;
    RstHeader header;
    int code;
  };
  const RstHeader gray(8, 8, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  // Each row departs from a valid call in one point only, so the reported code can be traced to
  // that point.
  const Case cases[] = {
      {"kernel without cells", &empty, &bg, kRstQuabeMatchParam1, gray, RST_STATUS_BAD_ARGUMENT},
      {"kernel without a side", &no_side, &bg, kRstQuabeMatchParam1, gray, RST_STATUS_BAD_ARGUMENT},
      {"no background", &k1, nullptr, kRstQuabeMatchParam1, gray, RST_STATUS_BAD_ARGUMENT},
      {"type 3", &k1, &bg, type3, gray, RST_STATUS_BAD_ARGUMENT},
      {"1 bit", &k1, &bg, kRstQuabeMatchParam1,
       RstHeader(8, 8, 1, 1, RstEncodeType::kRaw, RstColorType::gray()), RST_STATUS_BAD_LINK},
      {"3 samples", &k1, &bg, kRstQuabeMatchParam1,
       RstHeader(8, 8, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()), RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestSource* source = RstTestSource::create(c.header);
    EXPECT_EQ(RstQuabePatternMatch::create(source, *c.kernel, c.background, c.param), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstQuabePatternMatch::create()"));
    source->end();  // a failed create leaves the input with the caller
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstQuabePatternMatch::create(nullptr, k1, &bg, kRstQuabeMatchParam1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstQuabePatternMatch::create()"));
}

TEST(RstExtractLine, KeepsTheInputSize) {
  struct Case {
    uint32_t w, h, scale;
    int type;
    bool reverse;
  };
  // The sizes cover a width and height that 12 does not divide (101 x 53), no reduction at all, a
  // height below the scale (5 under 12) and a width below it (3 under 4).
  const Case cases[] = {{101, 53, 12, 2, false},
                        {101, 53, 12, 1, true},
                        {40, 30, 1, 1, false},
                        {17, 5, 12, 2, false},
                        {3, 60, 4, 1, false}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " scale " +
                 std::to_string(c.scale));
    RstTestReportScope reports;
    // column does not check x, so the bars must fit by themselves: at width 17 and scale 12 the
    // only bar covers columns 5 to 16. At width 3 no bar is drawn and the image stays 0.
    Image in = uniform(c.w, c.h, 0);
    // Dark strokes: a few bars several pixels wide.
    for (uint32_t x = 5; x + 8 < c.w; x += 20)
      for (uint32_t d = 0; d < std::max(1u, c.scale); ++d) column(in, x + d, 200);
    RstRead* node = RstExtractLine::create(gray_source(in), c.scale, c.type, c.reverse);
    ASSERT_NE(node, nullptr);
    const RstHeader h(*node);
    EXPECT_EQ(h.width, c.w);
    EXPECT_EQ(h.height, c.h);
    EXPECT_EQ(h.bits_per_sample, 8u);
    const Image got = read_image(node);
    ASSERT_EQ(got.size(), c.h);
    // Checks only the form of the output, full lines of 0 and 255, and not where strokes are
    // found.
    for (const auto& line : got) {
      ASSERT_EQ(line.size(), c.w);
      for (uint8_t v : line) ASSERT_TRUE(v == 0 || v == 255);
    }
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstExtractLine, FindsABarAtScaleOne) {
  // Scale 1, kernel 1: the matcher's single stamps grown by the 5 x 5
  // dilation.
  Image in = uniform(15, 15, 0);
  column(in, 7, 100);
  RstRead* node = RstExtractLine::create(gray_source(in), 1, 1, false);
  ASSERT_NE(node, nullptr);
  const Image got = read_image(node);
  Image want = uniform(15, 15, 0);
  // The matcher stamps column 7 on rows 1 to 13. The dilation reaches 2 pixels each way, which
  // gives columns 5 to 9 and also fills rows 0 and 14.
  for (uint32_t x = 5; x <= 9; ++x) column(want, x, 255);
  EXPECT_EQ(show(got), show(want));
  node->end();
}

TEST(RstExtractLine, RefusesBadArguments) {
  const RstHeader gray(24, 24, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const struct {
    RstHeader header;
    uint32_t scale;
    int type;
    int code;
  } cases[] = {
      {gray, 2, 3, RST_STATUS_BAD_ARGUMENT},
      {gray, 2, 0, RST_STATUS_BAD_ARGUMENT},
      {gray, 0, 1, RST_STATUS_BAD_ARGUMENT},
      {RstHeader(24, 24, 1, 1, RstEncodeType::kRaw, RstColorType::gray()), 2, 1,
       RST_STATUS_BAD_LINK},
      {RstHeader(24, 24, 8, 1, RstEncodeType::kRunLength, RstColorType::gray()), 2, 1,
       RST_STATUS_BAD_LINK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    RstTestReportScope reports;
    RstTestSource* source = RstTestSource::create(c.header);
    EXPECT_EQ(RstExtractLine::create(source, c.scale, c.type, false), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, "RstExtractLine::create()"));
    // The refused source still belongs to the test, which has to end it.
    source->end();
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstExtractLine::create(nullptr, 2, 1, false), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstExtractLine::create()"));
}

}  // namespace
