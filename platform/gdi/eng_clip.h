// Clip regions as the engine hands them to drivers: a CLIPOBJ over a region
// kept as disjoint rectangles in bands (rows of equal extent merged), so that
// every pixel of the region is in exactly one rectangle. The rectangles are
// enumerated in any of the four directions in batches of the caller's buffer
// size; CLIPOBJ_ppoGetPath gives the region's outline as a path whose
// alternate-rule fill is the region again. A trivial clip (DC_TRIVIAL) or a
// single rectangle (DC_RECT) enumerates its rclBounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"

extern "C" {
CLIPOBJ* EngCreateClip();
void EngDeleteClip(CLIPOBJ* clip);
// The number of rectangles, or 0xFFFFFFFF when a non-zero limit is below it.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
// Writes ENUMRECTS into `bytes` bytes at `out` (never more); TRUE while more
// rectangles follow.
BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* out);
// A new path the caller deletes with EngDeletePath; null when the region's
// coordinates do not fit 28.4 points or memory is short.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);
}

namespace platform::gdi {

inline constexpr std::uint64_t kMaxClipRectangles = std::uint64_t{1} << 20;

class EngClip : public CLIPOBJ {
 public:
  ~EngClip();
  EngClip(const EngClip&) = delete;
  EngClip& operator=(const EngClip&) = delete;

  // The union of the rectangles (empty ones ignored); null when there are too
  // many or memory is short.
  static std::unique_ptr<EngClip> create(const std::vector<RECTL>& rectangles);
  // No clipping within `bounds`.
  static std::unique_ptr<EngClip> create_trivial(const RECTL& bounds);

  // The region's rectangles, top to bottom and left to right.
  const std::vector<RECTL>& rectangles() const { return rects_; }
  ULONG enum_start(ULONG direction, ULONG limit);
  bool enumerate(ULONG bytes, ULONG* out);

  static EngClip* from(CLIPOBJ* clip);

 private:
  EngClip();
  void set_region(std::vector<RECTL> rects);
  // What enumeration walks: the region, or rclBounds unless complex.
  std::vector<RECTL> walk_rectangles() const;

  std::vector<RECTL> rects_;
  std::vector<RECTL> order_;  // this enumeration's rectangles in its direction
  std::size_t next_ = 0;
  bool started_ = false;
};

}  // namespace platform::gdi
