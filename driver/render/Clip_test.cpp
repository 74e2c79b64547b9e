/*
 * Exercises clip selection, the cached copy of a clip path, polygon loading, segment and span
 * clipping, and the MIX and rectangle helpers, against a small in-memory band whose pixels can be
 * read back. Selecting a complex clip stores its flattened path in the private heap and its
 * polygon in the job record; spans and segments are then cut by that polygon. State stays in the
 * PDEV and job record from one call to the next, so the steps inside a test depend on their order.
 * The fixture releases the polygon and the copy at the end and expects the private heap to hold no
 * block.
 */
#include "driver/render/Clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/render/Cmd.h"
#include "driver/render/CmdPolygon.h"
#include "driver/render/testing/BandTestSupport.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_path.h"
#include "platform/system/heap.h"

namespace {

using platform::gdi::EngClip;

// Every figure used here must fit these sizes: the rightmost one, a triangle, has its tip at pixel
// 120.
constexpr LONG kPageWidth = 128;
constexpr LONG kPageRows = 64;

// A PDEV with a private heap and a job record over a one-plane band that
// covers the whole small page.
struct ClipPdev {
  std::unique_ptr<pdev_test::TestPdev> t = pdev_test::MakeEmptyPdev();
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  // Drawing lands in these bytes and ink() reads them back, so the vector must keep its size while
  // the band is attached.
  std::vector<BYTE> plane;

  // A limit of 0 gives a heap that can grow; a small limit makes the allocation of a path copy
  // fail on purpose.
  explicit ClipPdev(SIZE_T heapLimit = 0) {
    t->pdev.heap = HeapCreate(0, 0, heapLimit);
    band_test::AttachOnePlaneBand(pdev(), job.get(), &plane, kPageWidth, kPageRows);
  }
  // The order matters: the point buffer is found through the PDEV's job record, and ClipResetPage
  // must give the path copy back before the blocks are counted. A count other than 0 means a test
  // or the clip code leaked a heap block.
  ~ClipPdev() {
    CmdFreePointBuffer(pdev());
    CmdFreeScanWork(job.get());
    ClipResetPage(pdev());
    EXPECT_EQ(platform::heap_block_count(t->pdev.heap), 0);
    HeapDestroy(t->pdev.heap);
  }
  RmPdev* pdev() { return &t->pdev; }
  bool ink(LONG x, LONG y) const { return band_test::PlaneInk(plane, job->page.rowBytes, x, y); }
  void clearPlane() { std::fill(plane.begin(), plane.end(), 0); }
};

// The low and high bytes are translated separately: in 0x0B0D, 0x0D gives 0xF0 and 0x0B gives
// 0xAA, which makes 0xAAF0. A zero byte stands for 16, so 0x0000 gives 0xFFFF just as 0x1010 does.
TEST(MixToRop4, TableExamplesAndRoundTrip) {
  struct Case {
    MIX mix;
    ULONG rop4;
  };
  const Case cases[] = {
      {0x0D0D, 0xF0F0}, {0x0B0D, 0xAAF0}, {0x0101, 0x0000}, {0x1010, 0xFFFF},
      {0x0000, 0xFFFF}, {0x0706, 0x5A55}, {0x0F02, 0xFA05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    EXPECT_EQ(MixToRop4(c.mix), c.rop4);
  }
  EXPECT_EQ(Rop4ToMix(0xCCCC), 0x0D0Du);  // 0xCC is no MIX: R2_COPYPEN
  EXPECT_EQ(Rop4ToMix(0xFF00), 0x1001u);
  EXPECT_EQ(Rop4ToMix(0x5AF0), 0x070Du);
  // The round trip starts at 1 because 0 does not survive it: 0 becomes 0xFF, and 0xFF comes back
  // as 16.
  for (MIX high = 1; high <= 16; ++high) {
    for (MIX low = 1; low <= 16; ++low) {
      const MIX mix = low | (high << 8);
      ASSERT_EQ(Rop4ToMix(MixToRop4(mix)), mix) << std::hex << mix;
    }
  }
}

// A single-rectangle clip as a driver may receive it, bounds as given.
CLIPOBJ RectClip(LONG left, LONG top, LONG right, LONG bottom) {
  CLIPOBJ c{};
  c.rclBounds = RECTL{left, top, right, bottom};
  c.iDComplexity = DC_RECT;
  return c;
}

TEST(ClipSelect, RectangleClips) {
  ClipPdev p;
  RmPdev* pdev = p.pdev();
  ClipResetPage(pdev);
  EXPECT_EQ(pdev->clipState, kClipPageStart);
  CLIPOBJ rect = RectClip(10, 20, 50, 60);
  const RECTL inside{15, 25, 45, 55};
  const RECTL across{0, 25, 45, 55};
  // The drawing's 15 to 45 by 25 to 55 lies within the clip's 10 to 50 by 20 to 60, so clipping
  // could not change it.
  ASSERT_EQ(ClipSelect(pdev, &rect, nullptr, &inside), 1);
  EXPECT_EQ(pdev->clipState, kClipNone);  // the drawing lies in the clip
  // The drawing now starts at x 0, left of the clip's edge at 10, so the rectangle has to be
  // remembered.
  ASSERT_EQ(ClipSelect(pdev, &rect, nullptr, &across), 1);
  EXPECT_EQ(pdev->clipState, kClipRect);
  EXPECT_EQ(pdev->clipRect.left, 10);
  EXPECT_EQ(pdev->clipRect.bottom, 60);
  // The same clip again changes nothing.
  const RECTL before = pdev->clipRect;
  // With no bounds, nothing shows that the drawing lies inside the clip, so the rectangle stays
  // selected.
  ASSERT_EQ(ClipSelectRect(pdev, &rect, nullptr), 1);
  EXPECT_EQ(pdev->clipState, kClipRect);
  EXPECT_EQ(std::memcmp(&pdev->clipRect, &before, sizeof before), 0);
  // Right < left and bottom < top are stored exchanged.
  CLIPOBJ reversed = RectClip(50, 60, 10, 20);
  ASSERT_EQ(ClipSelect(pdev, &reversed, nullptr, nullptr), 1);
  EXPECT_EQ(pdev->clipRect.left, 10);
  EXPECT_EQ(pdev->clipRect.top, 20);
  EXPECT_EQ(pdev->clipRect.right, 50);
  EXPECT_EQ(pdev->clipRect.bottom, 60);
  // A trivial clip or none: no clipping.
  const std::unique_ptr<EngClip> trivial = EngClip::create_trivial(RECTL{0, 0, 100, 100});
  ASSERT_NE(trivial, nullptr);
  ASSERT_EQ(ClipSelect(pdev, trivial.get(), nullptr, &across), 1);
  EXPECT_EQ(pdev->clipState, kClipNone);
  // The rectangle is selected again so that the call without a clip starts from kClipRect and has
  // a state to clear.
  ASSERT_EQ(ClipSelect(pdev, &rect, nullptr, &across), 1);
  ASSERT_EQ(ClipSelect(pdev, nullptr, nullptr, &across), 1);
  EXPECT_EQ(pdev->clipState, kClipNone);
  // A single-rectangle clip of the engine.
  const std::unique_ptr<EngClip> one = EngClip::create({RECTL{5, 6, 7, 8}});
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(ClipSelect(pdev, one.get(), nullptr, &across), 1);
  EXPECT_EQ(pdev->clipState, kClipRect);
  EXPECT_EQ(pdev->clipRect.right, 7);
  // An unknown complexity fails.
  CLIPOBJ odd = RectClip(0, 0, 1, 1);
  // The value 2 lies between DC_RECT (1) and DC_COMPLEX (3) and names no complexity.
  odd.iDComplexity = 2;
  EXPECT_EQ(ClipSelect(pdev, &odd, nullptr, nullptr), 0);
}

// A clip region as rectangles, the one band row that is drawn, and the pixels that must then be
// black on that row.
struct ComplexCase {
  const char* what;
  std::vector<RECTL> region;
  LONG row;
  std::vector<std::pair<LONG, LONG>> inked;  // [from, to) on the row
};

TEST(ClipSelect, AComplexClipKeepsItsPiecesApart) {
  const ComplexCase cases[] = {
      {"two separate rectangles", {{10, 10, 30, 30}, {50, 10, 70, 30}}, 20, {{10, 30}, {50, 70}}},
      {"two rectangles one above the other", {{10, 5, 30, 15}, {20, 40, 60, 50}}, 45, {{20, 60}}},
      {"a ring: nothing in the hole",
       {{0, 0, 40, 10}, {0, 30, 40, 40}, {0, 10, 10, 30}, {30, 10, 40, 30}},
       20,
       {{0, 10}, {30, 40}}},
      {"a ring's top side",
       {{0, 0, 40, 10}, {0, 30, 40, 40}, {0, 10, 10, 30}, {30, 10, 40, 30}},
       5,
       {{0, 40}}},
  };
  for (const ComplexCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own PDEV and plane, so no ink or polygon is left over from the case
    // before.
    ClipPdev p;
    const std::unique_ptr<EngClip> clip = EngClip::create(c.region);
    ASSERT_NE(clip, nullptr);
    // Guards the test itself: a region that came out as a single rectangle would take the
    // rectangle route and load no polygon.
    ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
    const RECTL bounds{0, 0, kPageWidth, kPageRows};
    ASSERT_EQ(ClipSelect(p.pdev(), clip.get(), nullptr, &bounds), 1);
    EXPECT_EQ(p.pdev()->clipState, kClipPath);
    // Were the pieces joined into one figure, an edge would run from one to the next and the span
    // could fill the gap between them.
    EXPECT_GE(p.job->bandFigureCount, 2);  // the figures stay figures
    // The span covers the whole row, so the clip alone decides what is inked. For the ring at row
    // 20 that is 0 to 9 and 30 to 39, with the hole left white.
    ASSERT_EQ(ClipFillSpan(p.pdev(), 0, c.row, kPageWidth), 1);
    std::vector<bool> expected(kPageWidth, false);
    for (const auto& [from, to] : c.inked)
      for (LONG x = from; x < to; ++x) expected[static_cast<size_t>(x)] = true;
    for (LONG x = 0; x < kPageWidth; ++x) EXPECT_EQ(p.ink(x, c.row), expected[x]) << "x " << x;
    // A span is one row high, so ink on another row would be a wrong plane address.
    for (LONG y = 0; y < kPageRows; ++y) {
      if (y == c.row) continue;
      for (LONG x = 0; x < kPageWidth; ++x) ASSERT_FALSE(p.ink(x, y)) << x << "," << y;
    }
  }
}

TEST(ClipSegment, ClipsToEachPieceAndNeverBetween) {
  ClipPdev p;
  const std::unique_ptr<EngClip> clip =
      EngClip::create({{0, 0, 40, 10}, {0, 30, 40, 40}, {0, 10, 10, 30}, {30, 10, 40, 30}});
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(ClipSelect(p.pdev(), clip.get(), nullptr, nullptr), 1);
  struct Case {
    const char* what;
    CmdSegment in;
    int answer;
    CmdSegment out;
  };
  const Case cases[] = {
      {"inside the hole", {15, 20, 25, 20}, 2, {15, 20, 25, 20}},
      {"from the left side into the hole", {5, 20, 35, 20}, 1, {5, 20, 10, 20}},
      {"from the right side into the hole, backwards", {35, 20, 20, 20}, 1, {35, 20, 30, 20}},
      {"down through the hole", {20, 5, 20, 35}, 1, {20, 5, 20, 10}},
      {"outside the ring", {50, 0, 60, 50}, 2, {50, 0, 60, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmdSegment s = c.in;
    // Only the first stretch from the segment's start is kept: 5 to 35 on row 20 leaves the ring's
    // left side at 10, and the part from 30 on is not reported. Direction is kept too, so 35 to 20
    // becomes 35 to 30. A miss answers 2 and leaves the segment as it was.
    EXPECT_EQ(ClipSegment(p.pdev(), &s), c.answer);
    EXPECT_EQ(s.x0, c.out.x0);
    EXPECT_EQ(s.y0, c.out.y0);
    EXPECT_EQ(s.x1, c.out.x1);
    EXPECT_EQ(s.y1, c.out.y1);
  }
  // Without a clip polygon a segment stays whole.
  ASSERT_EQ(ClipSelect(p.pdev(), nullptr, nullptr, nullptr), 1);
  CmdSegment s{15, 20, 25, 20};
  // This segment lay in the ring's hole and answered 2 above; selecting no clip must put the
  // polygon out of use.
  EXPECT_EQ(ClipSegment(p.pdev(), &s), 1);
  EXPECT_EQ(s.x1, 25);
}

// The entries of a copy point at its own points, batch after batch.
void ExpectRebased(const RmPdev* pdev) {
  const BYTE* copy = pdev->clipPathCopy;
  ASSERT_NE(copy, nullptr);
  // The points begin right after the last entry, at 16 bytes for each batch.
  const auto* points =
      reinterpret_cast<const POINTFIX*>(copy + pdev->clipPathFigures * sizeof(ClipPathEntry));
  DWORD total = 0;
  for (DWORD i = 0; i < pdev->clipPathFigures; ++i) {
    ClipPathEntry e;
    std::memcpy(&e, copy + i * sizeof e, sizeof e);
    // Each entry must start where the points of the batches before it end: after a first batch of
    // four points, the second points at points + 4.
    EXPECT_EQ(e.points, points + total) << i;
    total += e.count;
  }
  // An entry takes as much room as two points, so two batches of four points each make (4 + 8) x 8
  // = 96 bytes.
  EXPECT_EQ((2 * pdev->clipPathFigures + total) * 8, pdev->clipPathBytes);
}

TEST(ClipCachePath, KeepsReplacesAndReloadsTheCopy) {
  ClipPdev p;
  RmPdev* pdev = p.pdev();
  const std::unique_ptr<EngClip> a = EngClip::create({{10, 10, 30, 30}, {50, 10, 70, 30}});
  const std::unique_ptr<EngClip> b = EngClip::create({{12, 11, 31, 33}, {52, 11, 71, 33}});
  const std::unique_ptr<EngClip> c = EngClip::create({{10, 10, 30, 30}});
  ASSERT_TRUE(a && b && c);
  ClipResetPage(pdev);
  ASSERT_EQ(ClipSelect(pdev, a.get(), nullptr, nullptr), 1);
  ExpectRebased(pdev);
  // Kept to tell a copy rewritten in place from one in a new block.
  const BYTE* first = pdev->clipPathCopy;
  const DWORD bytes = pdev->clipPathBytes;
  // The same path again: the copy holds it.
  PATHOBJ* pathA = CLIPOBJ_ppoGetPath(a.get());
  ASSERT_NE(pathA, nullptr);
  // The caller's path has its points elsewhere, so the match must rest on flags, counts and
  // coordinates and not on the stored pointers.
  EXPECT_EQ(ClipCachePath(pdev, pathA), kClipCacheSame);
  EXPECT_EQ(pdev->clipPathCopy, first);
  // A changed path of the same size replaces the copy in place, rebased.
  PATHOBJ* pathB = CLIPOBJ_ppoGetPath(b.get());
  ASSERT_NE(pathB, nullptr);
  EXPECT_EQ(ClipCachePath(pdev, pathB), kClipCacheStored);
  EXPECT_EQ(pdev->clipPathCopy, first);
  EXPECT_EQ(pdev->clipPathBytes, bytes);
  ExpectRebased(pdev);
  ClipPathEntry e;
  std::memcpy(&e, pdev->clipPathCopy, sizeof e);
  // The copy keeps 28.4 coordinates, hence the shift. The first path began at 10 and this one
  // begins at 12, which shows that the points really were replaced.
  EXPECT_EQ(e.points[0].x >> 4, 12);
  EXPECT_EQ(ClipCachePath(pdev, pathB), kClipCacheSame);
  // The polygon loads from the copy.
  CmdFreePointBuffer(pdev);
  // Loading appends, so the buffer was freed first; otherwise point 0 would still be the 10 of the
  // polygon loaded earlier. The band's points are already whole pixels and need no shift.
  ASSERT_EQ(ClipLoadPolygon(pdev, nullptr, pdev->clipPathCopy, pdev->clipPathFigures), 1);
  EXPECT_EQ(p.job->bandPoints[0].x, 12);
  // The first call of a new page reloads and caches anew.
  CmdFreePointBuffer(pdev);
  ClipResetPage(pdev);
  EXPECT_EQ(pdev->clipPathCopy, nullptr);
  ASSERT_EQ(ClipSelect(pdev, b.get(), pathB, nullptr), 1);
  EXPECT_EQ(pdev->clipState, kClipPath);
  ExpectRebased(pdev);
  EXPECT_GE(p.job->bandFigureCount, 2);
  // A path of another size takes a new copy.
  PATHOBJ* pathC = CLIPOBJ_ppoGetPath(c.get());
  ASSERT_NE(pathC, nullptr);
  // One rectangle has fewer points than two, so the byte size differs and the old block cannot be
  // reused as it is.
  EXPECT_EQ(ClipCachePath(pdev, pathC), kClipCacheStored);
  ExpectRebased(pdev);
  // A path from CLIPOBJ_ppoGetPath belongs to the caller, who must delete it.
  EngDeletePath(pathA);
  EngDeletePath(pathB);
  EngDeletePath(pathC);
  // An empty path cannot be cached.
  PATHOBJ* empty = EngCreatePath();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ClipCachePath(pdev, empty), kClipCacheFailed);
  EngDeletePath(empty);
  EXPECT_EQ(ClipCachePath(pdev, nullptr), kClipCacheFailed);
}

TEST(ClipCachePath, WithoutACacheBlockTheClipLoadsFromThePath) {
  ClipPdev p(64);  // a private heap too small for any copy
  RmPdev* pdev = p.pdev();
  const std::unique_ptr<EngClip> ring =
      EngClip::create({{0, 0, 40, 10}, {0, 30, 40, 40}, {0, 10, 10, 30}, {30, 10, 40, 30}});
  ASSERT_NE(ring, nullptr);
  PATHOBJ* path = CLIPOBJ_ppoGetPath(ring.get());
  ASSERT_NE(path, nullptr);
  // The ring has at least eight corners, so a copy needs at least 16 + 64 = 80 bytes, more than
  // the whole heap.
  EXPECT_EQ(ClipCachePath(pdev, path), kClipCacheNone);
  EXPECT_EQ(pdev->clipPathCopy, nullptr);
  EXPECT_EQ(pdev->clipPathBytes, 0u);
  // Having no copy costs only the saving: the polygon comes straight from the path, and the hole
  // must stay white all the same.
  ASSERT_EQ(ClipSelect(pdev, ring.get(), path, nullptr), 1);
  EXPECT_EQ(pdev->clipState, kClipPath);
  ASSERT_EQ(ClipFillSpan(pdev, 0, 20, 40), 1);
  EXPECT_TRUE(p.ink(5, 20));
  EXPECT_FALSE(p.ink(20, 20));
  EXPECT_TRUE(p.ink(35, 20));
  EngDeletePath(path);
}

TEST(ClipCachePath, ASameSizedCompareWithoutScratchDropsTheCopy) {
  ClipPdev p;
  RmPdev* pdev = p.pdev();
  const std::unique_ptr<EngClip> a = EngClip::create({{10, 10, 30, 30}, {50, 10, 70, 30}});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(ClipSelect(pdev, a.get(), nullptr, nullptr), 1);
  // The next block of the heap is refused: the heap has room for the copy
  // only.
  HANDLE full = HeapCreate(0, 0, pdev->clipPathBytes + 16);
  BYTE* copy = static_cast<BYTE*>(HeapAlloc(full, HEAP_ZERO_MEMORY, pdev->clipPathBytes));
  ASSERT_NE(copy, nullptr);
  std::memcpy(copy, pdev->clipPathCopy, pdev->clipPathBytes);
  // The copy moves to the other heap: the old block goes back to the heap it came from, and the
  // copy pointer and the heap handle change together, since a block may only be freed in its own
  // heap.
  HeapFree(pdev->heap, 0, pdev->clipPathCopy);
  pdev->clipPathCopy = copy;
  HANDLE own = pdev->heap;
  pdev->heap = full;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(a.get());
  ASSERT_NE(path, nullptr);
  // An equal size calls for a comparison, which needs a second block; with 16 spare bytes that is
  // refused. A copy that cannot be compared might be out of date, so it is given up.
  EXPECT_EQ(ClipCachePath(pdev, path), kClipCacheNone);
  EXPECT_EQ(pdev->clipPathCopy, nullptr);
  EXPECT_EQ(platform::heap_block_count(full), 0);
  EngDeletePath(path);
  // The fixture's own heap must be back before the destructor counts its blocks and destroys it.
  pdev->heap = own;
  HeapDestroy(full);
}

TEST(ClipLoadPolygon, GrowsForFiguresAndRefusesNothing) {
  ClipPdev p;
  RmPdev* pdev = p.pdev();
  // With neither a path nor a copy there is nothing to load.
  EXPECT_EQ(ClipLoadPolygon(pdev, nullptr, nullptr, 0), 0);
  const std::unique_ptr<EngClip> two = EngClip::create({{10, 10, 30, 30}, {50, 10, 70, 30}});
  ASSERT_NE(two, nullptr);
  PATHOBJ* path = CLIPOBJ_ppoGetPath(two.get());
  ASSERT_NE(path, nullptr);
  // A buffer of this call too small for the figures grows.
  ASSERT_EQ(CmdAllocPointBuffer(pdev, 3), 1);
  // Three points cannot hold even one rectangle's four corners, so the buffer has to grow during
  // the load.
  ASSERT_EQ(ClipLoadPolygon(pdev, path, nullptr, 0), 1);
  EXPECT_EQ(p.job->bandFigureCount, 2);
  // The figure sizes divide up the point list, so together they must account for every point.
  EXPECT_EQ(p.job->bandFigureSizes[0] + p.job->bandFigureSizes[1], p.job->bandPointCount);
  EXPECT_GE(p.job->bandPointCapacity, p.job->bandPointCount);
  // A new polygon has room for 100 more points.
  CmdFreePointBuffer(pdev);
  // The exact capacity below holds only for a newly made buffer, which is why the old one was
  // freed: a buffer that is already large enough keeps its capacity.
  ASSERT_EQ(ClipLoadPolygon(pdev, path, nullptr, 0), 1);
  EXPECT_EQ(p.job->bandPointCapacity, p.job->bandPointCount + kClipPolygonSpare);
  // Without a job record nothing can be loaded, and a complex clip fails.
  pdev->jobData = nullptr;
  EXPECT_EQ(ClipLoadPolygon(pdev, path, nullptr, 0), 0);
  // Failing here is required: going on without the polygon would draw outside the clip.
  EXPECT_EQ(ClipSelect(pdev, two.get(), path, nullptr), 0);
  // The destructor frees the point buffer through the PDEV; with the job record still detached,
  // CmdFreePointBuffer would return early and the buffer would leak.
  pdev->jobData = p.job.get();
  EngDeletePath(path);
}

POINTFIX Fix(double x, double y) {
  // Converts pixels to 28.4 fixed point, rounded to the nearest sixteenth: 50 becomes 800 and 0.5
  // becomes 8.
  return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

TEST(ClipLoadPolygon, AFigureLongerThanOneBatchStaysOneFigure) {
  ClipPdev p;
  RmPdev* pdev = p.pdev();
  // A 120-sided disc around (30, 30) and a triangle to its right: the disc's
  // points come in several enumeration batches.
  PATHOBJ* path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  constexpr int kSides = 120;
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fix(50, 30)));
  std::vector<POINTFIX> disc;
  // The move to (50, 30) is already the point at angle 0, so the loop adds the other 119 and the
  // figure has 120 points.
  for (int i = 1; i < kSides; ++i) {
    const double a = 2 * M_PI * i / kSides;
    disc.push_back(Fix(30 + 20 * std::cos(a), 30 + 20 * std::sin(a)));
  }
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, disc.data(), static_cast<ULONG>(disc.size())));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, Fix(80, 10)));
  POINTFIX triangle[] = {Fix(120, 30), Fix(80, 50)};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, triangle, 2));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  // This region only makes the clip complex. The polygon comes from the path passed beside it, and
  // as the region ends at row 10, ink on row 30 can only come from that path.
  const std::unique_ptr<EngClip> complex = EngClip::create({{0, 0, 10, 10}, {20, 0, 30, 10}});
  ASSERT_NE(complex, nullptr);
  ASSERT_EQ(ClipSelect(pdev, complex.get(), path, nullptr), 1);
  EXPECT_GT(pdev->clipPathFigures, 2u);  // batches, not figures
  ASSERT_EQ(p.job->bandFigureCount, 2);
  // Batches that continue a figure must be joined; a loader taking each batch as a figure would
  // close the disc too early and count more than two figures.
  EXPECT_EQ(p.job->bandFigureSizes[0], kSides);
  EXPECT_EQ(p.job->bandFigureSizes[1], 3);
  ASSERT_EQ(ClipFillSpan(pdev, 0, 30, kPageWidth), 1);
  // On row 30 the disc spans 10 to 50 and the triangle 80 to 120. The probes stay two pixels away
  // from those edges, so rounding at the outline does not matter, and 65 tests the gap between the
  // figures.
  for (LONG x : {12, 30, 48, 82, 100, 118}) EXPECT_TRUE(p.ink(x, 30)) << x;
  for (LONG x : {0, 8, 52, 65, 78, 122}) EXPECT_FALSE(p.ink(x, 30)) << x;
  // A segment from the disc to the triangle stops at the disc's edge.
  CmdSegment s{30, 30, 100, 30};
  ASSERT_EQ(ClipSegment(pdev, &s), 1);
  EXPECT_EQ(s.x0, 30);
  // The disc ends at x 50 on this row; 49 is accepted as well, to allow for rounding.
  EXPECT_GE(s.x1, 49);
  EXPECT_LE(s.x1, 50);
  EngDeletePath(path);
}

TEST(ClipRectCuts, SizeComplexityAndContainment) {
  CLIPOBJ rect = RectClip(10, 10, 50, 50);
  // Differs from the rectangle clip in its complexity alone, so the complex case below can fail
  // for no other reason.
  CLIPOBJ complex = rect;
  complex.iDComplexity = DC_COMPLEX;
  struct Case {
    const char* what;
    SIZEL size;
    const CLIPOBJ* clip;
    RECTL r;
    int cuts;
  };
  const Case cases[] = {
      {"an edge inside the rectangle", {40, 40}, &rect, {0, 0, 40, 40}, 1},
      {"the clip contains it", {20, 20}, &rect, {20, 20, 40, 40}, 0},
      {"another size", {39, 40}, &rect, {0, 0, 40, 40}, 0},
      {"a complex clip", {40, 40}, &complex, {0, 0, 40, 40}, 0},
      {"no clip", {40, 40}, nullptr, {0, 0, 40, 40}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the first case the rectangle starts at 0, outside the clip's 10, and its size matches, so
    // the clip cuts it. A width of 39 against 40 answers 0 although the rectangle is the same.
    EXPECT_EQ(ClipRectCuts(&c.size, c.clip, &c.r), c.cuts);
  }
  RECTL out{};
  const RECTL r{0, 20, 30, 60};
  // The larger left and top and the smaller right and bottom win: 10 of 10 and 0, 20 of 10 and 20,
  // 30 of 50 and 30, 50 of 50 and 60.
  ClipIntersect(&rect, &out, &r);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.top, 20);
  EXPECT_EQ(out.right, 30);
  EXPECT_EQ(out.bottom, 50);
  // Each axis is sorted on its own: x from 9 and -1, y from 8 and 2.
  RectNormalise(&out, 9, 8, -1, 2);
  EXPECT_EQ(out.left, -1);
  EXPECT_EQ(out.top, 2);
  EXPECT_EQ(out.right, 9);
  EXPECT_EQ(out.bottom, 8);
}

}  // namespace
