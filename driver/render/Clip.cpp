/*
 * Turns the engine's clip object into the clip that drawing uses: none, a rectangle, or a polygon
 * in whole pixels. ClipSelect makes the choice; for a complex clip it keeps a flattened path in
 * the PDEV through ClipCachePath and loads the job's band clip arrays through ClipLoadPolygon.
 * ClipSegment and ClipFillSpan read those arrays afterwards, so the clip must be selected before
 * they are called. They apply only the polygon; a rectangle is left in clipRect for others. The
 * remaining functions compare and cut rectangles and convert between MIX and ROP4 codes.
 */
#include "driver/render/Clip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/render/Cmd.h"
#include "driver/render/CmdPolygon.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_path.h"
#include "platform/system/heap.h"

namespace {

// The ROP3 byte of MIX codes 16 (index 0) and 1 to 15.
constexpr BYTE kMixRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                               0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
// The code given to a ROP3 byte that is not in the table; its own entry is 0xF0.
constexpr ULONG kCopyPen = 13;  // R2_COPYPEN

// The largest flattened path: every point and entry of the largest path the
// engine makes.
constexpr ULONGLONG kMaxFlatBytes = (3 * platform::gdi::kMaxPathPoints) * 8;

// Inverse of the table by search. Index 0 stands for code 16, because MIX codes run from 1 to 16:
// 0xFF gives 16, 0x5A gives 7, and 0xCC, which is not listed, gives 13.
ULONG MixOfRop3(BYTE rop3) {
  for (ULONG i = 0; i < 16; ++i) {
    if (kMixRop3[i] == rop3) return i == 0 ? 16 : i;
  }
  return kCopyPen;
}

// Calls `visit(flags, count, points)` for every non-empty batch of a path's
// enumeration.
template <typename F>
void ForEachBatch(PATHOBJ* ppo, F&& visit) {
  // Starts from the beginning each time, which lets the same path be measured first and copied
  // afterwards.
  PATHOBJ_vEnumStart(ppo);
  BOOL more = TRUE;
  while (more) {
    PATHDATA data{};
    // The call that returns FALSE can still deliver the last batch, so the data is visited before
    // the loop ends.
    more = PATHOBJ_bEnum(ppo, &data);
    if (data.count != 0 && data.pptfx != nullptr) visit(data.flags, data.count, data.pptfx);
  }
}

// The same for the batches of a flattened copy.
template <typename F>
void ForEachCopyBatch(const BYTE* copy, DWORD entries, F&& visit) {
  for (DWORD i = 0; i < entries; ++i) {
    // Entries are copied out of the byte block instead of being read in place through a cast
    // pointer.
    ClipPathEntry e;
    std::memcpy(&e, copy + std::size_t{i} * sizeof e, sizeof e);
    visit(e.flags, e.count, e.points);
  }
}

// Size of a flattened path, with 16 bytes for an entry and 8 for a point: 2 batches with 10 points
// take (4 + 10) * 8 = 112 bytes. An entry larger than 16 bytes would need another formula, since
// Flatten places the points by sizeof.
struct PathShape {
  ULONGLONG batches = 0;
  ULONGLONG points = 0;
  ULONGLONG bytes() const { return (2 * batches + points) * 8; }
};

// Counts batches, not figures: a figure whose points arrive in two batches counts twice.
PathShape Measure(PATHOBJ* ppo) {
  PathShape shape;
  ForEachBatch(ppo, [&](FLONG, ULONG count, const POINTFIX*) {
    ++shape.batches;
    shape.points += count;
  });
  return shape;
}

// Writes the path into a zero-filled block of `shape` bytes: the entries,
// then the points, the entries pointing at them. Never writes beyond the
// shape, whatever the path enumerates.
void Flatten(PATHOBJ* ppo, const PathShape& shape, BYTE* block) {
  auto* points = reinterpret_cast<POINTFIX*>(block + shape.batches * sizeof(ClipPathEntry));
  ULONGLONG entry = 0, used = 0;
  ForEachBatch(ppo, [&](FLONG flags, ULONG count, const POINTFIX* from) {
    // Skips a batch that no longer fits the measured shape. The block is zero-filled, so an entry
    // left unwritten has a count of 0 and adds no points.
    if (entry >= shape.batches || used + count > shape.points) return;
    const ClipPathEntry e{flags, count, points + used};
    std::memcpy(block + entry * sizeof e, &e, sizeof e);
    std::memcpy(points + used, from, std::size_t{count} * sizeof(POINTFIX));
    ++entry;
    used += count;
  });
}

// Copies a flattened path into another block of its size, pointing the
// entries of the copy at its own points.
void CopyRebased(BYTE* to, const BYTE* from, DWORD entries, DWORD bytes) {
  // The raw copy still has entries pointing into the source block, which the caller frees next.
  // The loop sets them again by adding up the counts: after a first batch of 5 points, the second
  // entry points at index 5.
  std::memcpy(to, from, bytes);
  auto* points = reinterpret_cast<POINTFIX*>(to + std::size_t{entries} * sizeof(ClipPathEntry));
  for (DWORD i = 0; i < entries; ++i) {
    ClipPathEntry e;
    std::memcpy(&e, to + std::size_t{i} * sizeof e, sizeof e);
    e.points = points;
    std::memcpy(to + std::size_t{i} * sizeof e, &e, sizeof e);
    points += e.count;
  }
}

// Two flattened paths of the same shape hold the same batches and points.
bool SameFlat(const BYTE* a, const BYTE* b, DWORD entries, DWORD bytes) {
  // Flags and counts are compared one by one, because the pointers in the entries differ between
  // two blocks even for equal paths. The points hold no pointers and are compared as bytes.
  for (DWORD i = 0; i < entries; ++i) {
    ClipPathEntry x, y;
    std::memcpy(&x, a + std::size_t{i} * sizeof x, sizeof x);
    std::memcpy(&y, b + std::size_t{i} * sizeof y, sizeof y);
    if (x.flags != y.flags || x.count != y.count) return false;
  }
  const std::size_t head = std::size_t{entries} * sizeof(ClipPathEntry);
  return std::memcmp(a + head, b + head, bytes - head) == 0;
}

// Size and count are cleared along with the pointer, so the three fields always describe the same
// copy.
void FreeCopy(RmPdev* pdev) {
  if (pdev->clipPathCopy != nullptr) HeapFree(pdev->heap, 0, pdev->clipPathCopy);
  pdev->clipPathCopy = nullptr;
  pdev->clipPathBytes = 0;
  pdev->clipPathFigures = 0;
}

// Without a heap this gives null like a failed allocation, and the callers then report that no
// copy is kept.
BYTE* NewBlock(RmPdev* pdev, ULONGLONG bytes) {
  if (pdev->heap == nullptr) return nullptr;
  return static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, bytes));
}

// Room for `count` more points and one more figure in the band clip polygon.
bool Reserve(RmJobData& job, LONGLONG points, bool figure) {
  const LONGLONG needed = LONGLONG{job.bandPointCount} + points;
  // Half the INT range as limit keeps the doubled capacity within an INT. With room for 100
  // points, 90 used and 20 more wanted, the new capacity is 200.
  if (needed > INT32_MAX / 2) return false;
  if (needed > job.bandPointCapacity) {
    const LONGLONG capacity = std::max<LONGLONG>(needed, 2 * LONGLONG{job.bandPointCapacity});
    auto* grown = static_cast<RmJobPoint*>(
        std::realloc(job.bandPoints, static_cast<std::size_t>(capacity) * sizeof(RmJobPoint)));
    // A failed realloc leaves the old block valid, and the job still points at it, so the points
    // loaded so far are not lost.
    if (grown == nullptr) return false;
    job.bandPoints = grown;
    job.bandPointCapacity = static_cast<INT>(capacity);
  }
  // The size list grows separately, and only when a batch starts a figure: 16 entries at first,
  // then doubled.
  if (figure && job.bandFigureCount >= job.bandFigureCapacity) {
    const LONGLONG capacity = std::max<LONGLONG>(16, 2 * LONGLONG{job.bandFigureCapacity});
    if (capacity > INT32_MAX / 2) return false;
    auto* grown = static_cast<LONG*>(
        std::realloc(job.bandFigureSizes, static_cast<std::size_t>(capacity) * sizeof(LONG)));
    if (grown == nullptr) return false;
    job.bandFigureSizes = grown;
    job.bandFigureCapacity = static_cast<INT>(capacity);
  }
  return true;
}

// The state is tested before the arrays, since they can still hold points from an earlier clip
// when the current one is a rectangle or none.
bool HasPolygon(const RmPdev* pdev) {
  if (pdev == nullptr || pdev->clipState != kClipPath || pdev->jobData == nullptr) return false;
  const RmJobData& job = *pdev->jobData;
  return job.bandPoints != nullptr && job.bandFigureSizes != nullptr && job.bandFigureCount > 0;
}

}  // namespace

// Keeps a flattened copy of the last path and tells whether the new one equals it. Equal size and
// batch count are the cheap first test; only then is the new path flattened into a scratch block
// and compared. An empty or too large path fails and leaves the old copy alone.
int ClipCachePath(RmPdev* pdev, PATHOBJ* ppo) {
  if (pdev == nullptr || ppo == nullptr) return kClipCacheFailed;
  const PathShape shape = Measure(ppo);
  const ULONGLONG bytes = shape.bytes();
  if (bytes == 0 || bytes > kMaxFlatBytes) return kClipCacheFailed;
  const auto size = static_cast<DWORD>(bytes);
  const auto entries = static_cast<DWORD>(shape.batches);
  if (pdev->clipState == kClipPath && pdev->clipPathCopy != nullptr &&
      size == pdev->clipPathBytes && entries == pdev->clipPathFigures) {
    BYTE* scratch = NewBlock(pdev, bytes);
    if (scratch != nullptr) {
      Flatten(ppo, shape, scratch);
      const bool same = SameFlat(scratch, pdev->clipPathCopy, entries, size);
      // The block has the right size already, so the new path is written over the old one without
      // another allocation.
      if (!same) CopyRebased(pdev->clipPathCopy, scratch, entries, size);
      HeapFree(pdev->heap, 0, scratch);
      return same ? kClipCacheSame : kClipCacheStored;
    }
    // Without a scratch block the old copy can't be compared with the path, so it is dropped
    // rather than kept out of date. The caller then loads from the path itself.
    FreeCopy(pdev);
    return kClipCacheNone;
  }
  FreeCopy(pdev);
  BYTE* copy = NewBlock(pdev, bytes);
  if (copy == nullptr) return kClipCacheNone;
  Flatten(ppo, shape, copy);
  pdev->clipPathCopy = copy;
  pdev->clipPathBytes = size;
  pdev->clipPathFigures = entries;
  return kClipCacheStored;
}

// The block passes to the caller, who has to release it. Returns 0, -1 for a missing argument or
// an empty or too large path, and -2 when memory runs out; the size and the batch count are
// written only on success.
int ClipFlattenPath(PATHOBJ* ppo, BYTE** copy, DWORD* bytes, DWORD* figures) {
  if (copy != nullptr) *copy = nullptr;
  if (ppo == nullptr || copy == nullptr || bytes == nullptr || figures == nullptr) return -1;
  const PathShape shape = Measure(ppo);
  const ULONGLONG size = shape.bytes();
  if (size == 0 || size > kMaxFlatBytes) return -1;
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(size)));
  if (block == nullptr) return -2;
  std::memset(block, 0, static_cast<std::size_t>(size));
  Flatten(ppo, shape, block);
  *copy = block;
  *bytes = static_cast<DWORD>(size);
  *figures = static_cast<DWORD>(shape.batches);
  return 0;
}

// Adds the figures of a path, or of a flattened copy when no path is given, to the band clip
// arrays. It appends, so a caller that wants a new clip sets both counts to 0 first. When memory
// runs out halfway the batches already added remain, and the result is 0.
int ClipLoadPolygon(RmPdev* pdev, PATHOBJ* ppo, const BYTE* copy, DWORD copyEntries) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  if (ppo == nullptr && (copy == nullptr || copyEntries == 0)) return 0;
  auto forEach = [&](auto&& visit) {
    if (ppo != nullptr)
      ForEachBatch(ppo, visit);
    else
      ForEachCopyBatch(copy, copyEntries, visit);
  };
  // A first pass for the total, so that a path beyond the limit is refused before any point is
  // stored.
  LONGLONG total = 0;
  forEach([&](FLONG, ULONG count, const POINTFIX*) { total += count; });
  if (total + kClipPolygonSpare > INT32_MAX / 2) return 0;
  RmJobData& job = *pdev->jobData;
  if (job.bandPoints == nullptr &&
      CmdAllocPointBuffer(pdev, static_cast<LONG>(total + kClipPolygonSpare)) == 0)
    return 0;
  bool ok = true;
  bool open = false;  // a figure takes more points
  forEach([&](FLONG flags, ULONG count, const POINTFIX* points) {
    if (!ok || points == nullptr) return;
    // A batch opens a figure when it says so or when none is open; otherwise it extends the last
    // one. A batch of 4 points with the begin flag and one of 3 with the end flag make one figure
    // of 7.
    const bool begins = !open || (flags & PD_BEGINSUBPATH) != 0;
    if (!Reserve(job, count, begins)) {
      ok = false;
      return;
    }
    // Reserve has made room for this entry, which starts at 0 and grows by the count of each
    // batch.
    if (begins) job.bandFigureSizes[job.bandFigureCount++] = 0;
    for (ULONG i = 0; i < count; ++i) {
      // 28.4 fixed point to whole pixels, the fraction dropped downwards.
      job.bandPoints[job.bandPointCount++] = RmJobPoint{points[i].x >> 4, points[i].y >> 4};
    }
    job.bandFigureSizes[job.bandFigureCount - 1] += static_cast<LONG>(count);
    open = (flags & PD_ENDSUBPATH) == 0;
  });
  return ok ? 1 : 0;
}

// Chooses the clip for the next drawing and returns 1, or 0 when the clip can't be used and
// nothing may be drawn. `bounds` is the extent of the drawing, if known; a rectangle clip that
// contains it needs no clipping. A path passed in stays the caller's.
int ClipSelect(RmPdev* pdev, CLIPOBJ* pco, PATHOBJ* ppo, const RECTL* bounds) {
  if (pdev == nullptr) return 0;
  if (pdev->clipState == kClipPageStart) pdev->clipState = kClipNone;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    pdev->clipState = kClipNone;
    return 1;
  }
  if (pco->iDComplexity == DC_RECT) {
    const RECTL& b = pco->rclBounds;
    if (bounds != nullptr && b.left <= bounds->left && b.top <= bounds->top &&
        b.right >= bounds->right && b.bottom >= bounds->bottom) {
      pdev->clipState = kClipNone;  // the drawing lies inside the clip
      return 1;
    }
    const RECTL& last = pdev->clipRect;
    if (pdev->clipState == kClipRect && b.left == last.left && b.top == last.top &&
        b.right == last.right && b.bottom == last.bottom)
      return 1;
    // Stored with ordered corners. The test above skips this step when the same rectangle comes
    // again.
    RectNormalise(&pdev->clipRect, b.left, b.top, b.right, b.bottom);
    pdev->clipState = kClipRect;
    return 1;
  }
  if (pco->iDComplexity != DC_COMPLEX || pdev->jobData == nullptr) return 0;
  // A path fetched here has to be deleted here, which `owned` keeps track of.
  PATHOBJ* path = ppo != nullptr ? ppo : CLIPOBJ_ppoGetPath(pco);
  if (path == nullptr) return 0;
  const bool owned = ppo == nullptr;
  // The clip replaces whatever polygon the call held.
  pdev->jobData->bandPointCount = 0;
  pdev->jobData->bandFigureCount = 0;
  int loaded = 0;
  // An unchanged path is loaded again too, because the counts were just set to 0; the cache saves
  // the new copy, not the load. Without a copy the points come straight from the path.
  switch (ClipCachePath(pdev, path)) {
    case kClipCacheSame:
    case kClipCacheStored:
      loaded = ClipLoadPolygon(pdev, nullptr, pdev->clipPathCopy, pdev->clipPathFigures);
      break;
    case kClipCacheNone:
      loaded = ClipLoadPolygon(pdev, path, nullptr, 0);
      break;
    default:
      break;
  }
  // Deleted before the result is looked at, so the failing way out frees it as well.
  if (owned) EngDeletePath(path);
  if (loaded == 0) {
    // Nothing must be drawn unclipped: the call fails, and the next one
    // finds no loaded clip to reuse.
    if (pdev->clipState == kClipPath) pdev->clipState = kClipNone;
    return 0;
  }
  // Set only after the polygon is loaded. Until then ClipCachePath sees the state of the previous
  // call, which decides whether the old copy may be compared.
  pdev->clipState = kClipPath;
  return 1;
}

int ClipSelectRect(RmPdev* pdev, CLIPOBJ* pco, const RECTL* bounds) {
  return ClipSelect(pdev, pco, nullptr, bounds);
}

// Forgets the rectangle and the path copy, so the first complex clip of the next page is stored
// anew. The band arrays keep their contents but are not used until the state is kClipPath again.
void ClipResetPage(RmPdev* pdev) {
  if (pdev == nullptr) return;
  pdev->clipState = kClipPageStart;
  pdev->clipRect = RECTL{0, 0, 0, 0};
  FreeCopy(pdev);
}

// Without a loaded polygon the segment passes unchanged with 1, also when a rectangle clip is
// selected.
int ClipSegment(const RmPdev* pdev, CmdSegment* segment) {
  if (segment == nullptr) return 0;
  if (!HasPolygon(pdev)) return 1;
  const RmJobData& job = *pdev->jobData;
  return CmdClipSegmentToFigures(segment, job.bandPoints, job.bandFigureSizes, job.bandFigureCount);
}

int ClipFillSpan(RmPdev* pdev, LONG x, LONG y, LONG width) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  RmJobData& job = *pdev->jobData;
  if (!HasPolygon(pdev)) {
    // An empty or negative width draws nothing but still counts as done.
    if (width > 0) CmdFillSpan(&job, x, y, width);
    return 1;
  }
  return CmdFillSpanInFigures(&job, x, y, width, job.bandPoints, job.bandFigureSizes,
                              job.bandFigureCount);
}

// Returns 1 when a rectangle clip cuts into a rectangle drawn at its own size: size 100 by 50 and
// a target 100 by 50, with a clip only 80 wide. A stretched target, another kind of clip or one
// that contains the target gives 0. The differences are taken in 64 bits so they can't overflow.
int ClipRectCuts(const SIZEL* size, const CLIPOBJ* pco, const RECTL* rect) {
  if (size == nullptr || pco == nullptr || rect == nullptr) return 0;
  if (LONGLONG{size->cx} != LONGLONG{rect->right} - rect->left ||
      LONGLONG{size->cy} != LONGLONG{rect->bottom} - rect->top || pco->iDComplexity != DC_RECT)
    return 0;
  const RECTL& b = pco->rclBounds;
  const bool contains = b.left <= rect->left && b.top <= rect->top && b.right >= rect->right &&
                        b.bottom >= rect->bottom;
  return contains ? 0 : 1;
}

// Uses the bounds whatever the complexity of the clip. Rectangles that don't meet give an inverted
// result, such as left 20 and right 10 for 0 to 10 against 20 to 30, so the caller has to test for
// that.
void ClipIntersect(const CLIPOBJ* pco, RECTL* out, const RECTL* rect) {
  if (pco == nullptr || out == nullptr || rect == nullptr) return;
  const RECTL& b = pco->rclBounds;
  *out = RECTL{std::max(rect->left, b.left), std::max(rect->top, b.top),
               std::min(rect->right, b.right), std::min(rect->bottom, b.bottom)};
}

// Orders the corners: (10, 20) and (4, 5) become left 4, top 5, right 10, bottom 20. The result is
// built before it is stored, so the coordinates may come from `out` itself.
void RectNormalise(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (out == nullptr) return;
  *out = RECTL{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The low byte is the foreground mix and the next one the background. Masking with 0xF turns code
// 16 into index 0: a mix of 0x100D gives 0xFFF0.
ULONG MixToRop4(MIX mix) {
  return ULONG{kMixRop3[mix & 0xF]} | (ULONG{kMixRop3[(mix >> 8) & 0xF]} << 8);
}

// Undoes MixToRop4 for bytes in the table, so 0xFFF0 gives 0x100D again. Any other byte becomes
// the copy pen, and bits above the low 16 are ignored.
MIX Rop4ToMix(ULONG rop4) {
  return MixOfRop3(static_cast<BYTE>(rop4 & 0xFF)) |
         (MixOfRop3(static_cast<BYTE>((rop4 >> 8) & 0xFF)) << 8);
}
