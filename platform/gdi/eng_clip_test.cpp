/*
 * Checks clips against pixel grids worked out separately from the rectangles put in. The input is
 * painted into a 48 by 48 grid, and the same grid is rebuilt from what CLIPOBJ_bEnum hands out, or
 * from the outline path filled pixel by pixel; the two must be equal. Other tests feed one region
 * in several splits and expect identical bands, or offer buffers, clips and coordinates that must
 * be refused. CLIPOBJ_cEnumStart comes before CLIPOBJ_bEnum throughout, since it sets up the walk.
 */
#include "platform/gdi/eng_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/gdi/eng_path.h"

namespace {

// The enumeration test counts into its grid without clamping, so the rectangles it uses must stay
// within 0 to 48.
constexpr LONG kSide = 48;

using Grid = std::vector<int>;  // kSide × kSide pixel counts

// Stores 1 rather than adding, so overlapping inputs come to their union. The enumeration test
// adds instead, and a pixel handed out twice shows there as 2 and fails.
Grid region_of(const std::vector<RECTL>& rects) {
  Grid g(kSide * kSide, 0);
  for (const RECTL& r : rects) {
    for (LONG y = std::max(r.top, LONG{0}); y < std::min(r.bottom, kSide); ++y)
      for (LONG x = std::max(r.left, LONG{0}); x < std::min(r.right, kSide); ++x)
        g[y * kSide + x] = 1;
  }
  return g;
}

std::vector<RECTL> random_rects(std::mt19937& rng, int count) {
  // Both ends of the distribution can occur, and the far edges get 1 added, so no rectangle is
  // empty: two draws of 47 give [47, 48), the last pixel.
  std::uniform_int_distribution<LONG> pos(0, kSide - 1);
  std::vector<RECTL> out;
  for (int i = 0; i < count; ++i) {
    LONG x0 = pos(rng), x1 = pos(rng), y0 = pos(rng), y1 = pos(rng);
    out.push_back(
        RECTL{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1});
  }
  return out;
}

// Pixels filled by the alternate rule (pixel centres, crossings of edges
// counted along each row), an independent reading of a path.
Grid fill_alternate(PATHOBJ* path) {
  std::vector<std::pair<POINTFIX, POINTFIX>> edges;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  POINTFIX first{}, last{};
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    for (ULONG i = 0; i < pd.count; ++i) {
      POINTFIX p = pd.pptfx[i];
      // Only the first point of a piece that begins a subpath moves without drawing. A piece
      // without that flag goes on from `last`, which is why `first` and `last` outlive the loop
      // over pieces.
      if (i == 0 && (pd.flags & PD_BEGINSUBPATH)) {
        first = last = p;
        continue;
      }
      edges.emplace_back(last, p);
      last = p;
    }
    // If the path already returned to its first point, this edge has no height and is never
    // counted as a crossing.
    if (pd.flags & PD_ENDSUBPATH) edges.emplace_back(last, first);  // closed figures
  } while (more);
  Grid g(kSide * kSide, 0);
  for (LONG y = 0; y < kSide; ++y) {
    // Path points are 28.4 fixed point, 16 units a pixel, so the centre of row 3 is at 56. Edges
    // on whole pixels lie at multiples of 16 and never pass through a centre.
    double cy = (y + 0.5) * 16;
    for (LONG x = 0; x < kSide; ++x) {
      double cx = (x + 0.5) * 16;
      int crossings = 0;
      for (auto [a, b] : edges) {
        // True only when the ends lie on different sides of the centre line, so level edges drop
        // out and the division below never has a zero divisor.
        if ((a.y <= cy) != (b.y <= cy)) {
          double ix = a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y);
          // Only crossings to the right count. In row 20 of a frame with edges at x 4, 10, 34 and
          // 40, pixel 6 has three to its right and is filled, while pixel 20 has two and is in the
          // hole.
          if (ix > cx) ++crossings;
        }
      }
      g[y * kSide + x] = crossings & 1;
    }
  }
  return g;
}

TEST(EngClip, EnumerationCoversEachPixelOnceInEveryDirectionAndBatch) {
  std::mt19937 rng(29);
  for (int round = 0; round < 30; ++round) {
    std::vector<RECTL> input = random_rects(rng, 1 + round % 9);
    auto clip = platform::gdi::EngClip::create(input);
    ASSERT_TRUE(clip);
    Grid want = region_of(input);
    ULONG total = ULONG(clip->rectangles().size());
    for (ULONG direction : {CD_RIGHTDOWN, CD_LEFTDOWN, CD_RIGHTUP, CD_LEFTUP, CD_ANY}) {
      for (ULONG batch : {1u, 2u, 3u, 50u}) {
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " direction " << direction << " batch " << batch);
        // One clip serves every direction and batch size, so each start must begin the walk
        // afresh.
        ASSERT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, direction, 0), total);
        // The buffer holds `batch` rectangles and a guard after them.
        std::vector<ULONG> buffer(1 + 4 * batch + 4, 0xABABABAB);
        // Leaves the guard out of the size: a batch of 2 gives 36 bytes, words 0 to 8, and words 9
        // to 12 must keep their pattern.
        ULONG bytes = ULONG(sizeof(ULONG) + batch * sizeof(RECTL));
        Grid got(kSide * kSide, 0);
        std::vector<RECTL> order;
        BOOL more;
        do {
          more = CLIPOBJ_bEnum(clip.get(), bytes, buffer.data());
          auto* e = reinterpret_cast<ENUMRECTS*>(buffer.data());
          // Stops the test before a count that is too large makes the loop below read past the
          // batch.
          ASSERT_LE(e->c, batch);
          for (ULONG i = 0; i < e->c; ++i) {
            const RECTL& r = reinterpret_cast<RECTL*>(buffer.data() + 1)[i];
            order.push_back(r);
            for (LONG y = r.top; y < r.bottom; ++y)
              for (LONG x = r.left; x < r.right; ++x) ++got[y * kSide + x];
          }
          for (std::size_t k = 1 + 4 * batch; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], 0xABABABABu) << "written past the buffer";
        } while (more);
        EXPECT_EQ(got, want);
        ASSERT_EQ(order.size(), total);
        // Rows come in the direction's vertical order, rectangles of a row
        // in its horizontal order.
        for (std::size_t i = 1; i < order.size(); ++i) {
          const RECTL& a = order[i - 1];
          const RECTL& b = order[i];
          // CD_ANY sets neither flag, so it is held to the same order as CD_RIGHTDOWN.
          bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
          bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
          // Rectangles of one band share their top and bottom, so equal tops mean the same row.
          if (a.top == b.top) {
            EXPECT_TRUE(left ? b.right <= a.left : a.right <= b.left);
          } else {
            EXPECT_TRUE(up ? b.bottom <= a.top : a.bottom <= b.top);
          }
        }
      }
    }
    // A limit of 1 is exceeded only by two or more rectangles; a region of exactly one still gets
    // its count.
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 1),
              total > 1 ? 0xFFFFFFFFu : total);
  }
}

TEST(EngClip, OutlineFilledAlternateIsTheRegionHolesIncluded) {
  std::mt19937 rng(4);
  std::vector<std::vector<RECTL>> regions = {
      // A frame: a square with a square hole.
      {{4, 4, 40, 10}, {4, 30, 40, 40}, {4, 10, 10, 30}, {34, 10, 40, 30}},
      // Touching rectangles and a lone pixel.
      {{0, 0, 5, 5}, {5, 0, 10, 5}, {0, 5, 10, 10}, {20, 20, 21, 21}},
  };
  for (int i = 0; i < 10; ++i) regions.push_back(random_rects(rng, 6));
  for (const auto& input : regions) {
    auto clip = platform::gdi::EngClip::create(input);
    ASSERT_TRUE(clip);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(fill_alternate(path), region_of(input));
    EngDeletePath(path);
  }
}

bool same_rects(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  // Given both end iterators, std::equal also compares the lengths, so a missing or extra band
  // fails.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECTL& p, const RECTL& q) {
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
  });
}

// Rectangles already in the clip's band form are kept as they are; any
// other order or split of the same region comes to the same bands.
TEST(EngClip, EveryFormOfARegionComesToTheSameBands) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    auto made = platform::gdi::EngClip::create(random_rects(rng, 1 + round % 9));
    ASSERT_TRUE(made);
    const std::vector<RECTL> bands = made->rectangles();
    auto again = platform::gdi::EngClip::create(bands);
    ASSERT_TRUE(again);
    EXPECT_TRUE(same_rects(again->rectangles(), bands));
    // Reversed, each band split into rows, each rectangle cut in two where
    // it is wide enough: the same bands.
    std::vector<RECTL> reversed(bands.rbegin(), bands.rend()), rows, halves;
    for (const RECTL& r : bands) {
      for (LONG y = r.top; y < r.bottom; ++y) rows.push_back(RECTL{r.left, y, r.right, y + 1});
      // A rectangle one pixel wide, such as 4 to 5, has its middle at 4 and goes in whole; one
      // from 4 to 7 becomes 4 to 5 and 5 to 7.
      const LONG mid = (r.left + r.right) / 2;
      if (mid > r.left) halves.push_back(RECTL{r.left, r.top, mid, r.bottom});
      halves.push_back(RECTL{mid, r.top, r.right, r.bottom});
    }
    for (const auto* form : {&reversed, &rows, &halves}) {
      auto other = platform::gdi::EngClip::create(*form);
      ASSERT_TRUE(other);
      EXPECT_TRUE(same_rects(other->rectangles(), bands));
    }
  }
}

TEST(EngClip, ComplexityFollowsTheRegion) {
  // The second rectangle lies inside the first, so the union is a single rectangle and the clip is
  // not complex.
  auto one = platform::gdi::EngClip::create({{1, 2, 3, 4}, {1, 2, 2, 3}});
  EXPECT_EQ(one->iDComplexity, DC_RECT);
  EXPECT_EQ(one->rclBounds.right, 3);
  auto two = platform::gdi::EngClip::create({{0, 0, 2, 2}, {5, 5, 7, 7}});
  EXPECT_EQ(two->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(two->iFComplexity, FC_RECT4);
  EXPECT_EQ(two->rclBounds.bottom, 7);
  // A single-rectangle or trivial clip enumerates its bounds.
  auto trivial = platform::gdi::EngClip::create_trivial({0, 0, 100, 50});
  EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(CLIPOBJ_cEnumStart(trivial.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
  struct {
    ULONG c;
    RECTL r[2];
  } e{};
  // False means that nothing follows, not that nothing was written: the one rectangle arrives with
  // this call.
  EXPECT_FALSE(CLIPOBJ_bEnum(trivial.get(), sizeof e, &e.c));
  EXPECT_EQ(e.c, 1u);
  EXPECT_EQ(e.r[0].right, 100);
  // A clip a driver made and bounded itself.
  CLIPOBJ* own = EngCreateClip();
  // The driver sets the public fields directly and gives no region, so the count of 1 must come
  // from the bounds.
  own->iDComplexity = DC_RECT;
  own->rclBounds = RECTL{1, 1, 5, 5};
  EXPECT_EQ(CLIPOBJ_cEnumStart(own, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 1u);
  EngDeleteClip(own);
}

TEST(EngClip, SmallBuffersAndForeignClipsAreRefused) {
  auto clip = platform::gdi::EngClip::create({{0, 0, 2, 2}, {5, 5, 7, 7}});
  CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  ULONG tiny[2] = {7, 0xABABABAB};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), 2, tiny));  // no room even for the count
  EXPECT_EQ(tiny[0], 7u);
  // Eight bytes hold the count and four more, too few for a 16-byte rectangle, so the count is 0
  // and the second word stays untouched.
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), 8, tiny));  // room for the count only
  EXPECT_EQ(tiny[0], 0u);
  EXPECT_EQ(tiny[1], 0xABABABABu);
  // A plain CLIPOBJ that the engine did not create gets each call's failure value.
  CLIPOBJ foreign{};
  EXPECT_EQ(CLIPOBJ_cEnumStart(&foreign, TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
  EXPECT_FALSE(CLIPOBJ_bEnum(&foreign, sizeof tiny, tiny));
  EXPECT_EQ(CLIPOBJ_ppoGetPath(&foreign), nullptr);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, 2, CD_ANY, 0), 0xFFFFFFFFu);
  // Coordinates beyond 28.4 points give no path.
  auto huge = platform::gdi::EngClip::create({{0, 0, 1 << 28, 4}});
  EXPECT_EQ(CLIPOBJ_ppoGetPath(huge.get()), nullptr);
}

}  // namespace
