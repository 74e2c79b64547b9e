// Regions of the engine's drawing calls. A path becomes figures of points in
// pixel units, its Bézier curves flattened to within a quarter pixel; figures
// are scan-converted by the alternate or the winding rule, a pixel being
// inside when its centre is (pixel (x, y) covers [x, x + 1) x [y, y + 1), its
// centre is (x + 0.5, y + 0.5)). A region is kept as bands: rectangles in
// rows of equal extent, bands top to bottom, each band's rectangles left to
// right and apart — the form EngClip keeps, so a region becomes a CLIPOBJ.
// Everything is cut to a window (the surface and the clip's bounds) before
// any region is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

struct PointD {
  double x;
  double y;
};

// Figures of points in pixel units. A closed figure returns to its first
// point; for fills every figure counts as closed.
struct Figures {
  struct Figure {
    std::size_t begin;
    std::size_t end;
    bool closed;
  };
  std::vector<PointD> points;
  std::vector<Figure> figures;

  void begin_figure(PointD p);
  void add(PointD p);
  void end_figure(bool closed);
};

// Largest number of points flattening or stroking makes of one path.
inline constexpr std::uint64_t kMaxFigurePoints = std::uint64_t{1} << 24;

enum class FillRule { kAlternate, kWinding };

// The subpaths of an engine path as figures. A curve is flattened where its
// control polygon meets `window`; elsewhere it becomes its chord, which
// crosses the window's rows as the curve does. False for a path the engine
// did not make or one that flattens to too many points.
bool flatten_path(PATHOBJ* path, const RECTL& window, Figures* out);

class EngPath;

// The path with its curves flattened as flatten_path does, as lines of a new
// path `out` (empty when called): what a device without GCAPS_BEZIERS is
// handed. False when flattening fails or memory is short.
bool flatten_to_lines(PATHOBJ* path, const RECTL& window, EngPath* out);

// The smallest rectangle of whole pixels around the figures' points.
RECTL figure_bounds(const Figures& figures);

// The pixels of `window` whose centres lie inside the figures by `rule`, as
// bands. False when the region needs more than kMaxClipRectangles rectangles
// or memory is short.
bool scan_figures(const Figures& figures, FillRule rule, const RECTL& window,
                  std::vector<RECTL>* bands);

// The pixels common to two regions in bands.
std::vector<RECTL> intersect_bands(const std::vector<RECTL>& a, const std::vector<RECTL>& b);

// Rows of spans (row, left, right), in any order and overlapping, as bands.
struct RowSpan {
  LONG y;
  LONG left;
  LONG right;
};
bool bands_of_spans(std::vector<RowSpan> spans, std::vector<RECTL>* bands);

// The region of a clip on a surface of `size`: a null or trivial clip is the
// whole surface. False for a complex clip the engine did not make.
bool clip_bands(CLIPOBJ* clip, SIZEL size, std::vector<RECTL>* bands);

// The rectangle around the bands (empty for none).
RECTL bounds_of(const std::vector<RECTL>& bands);
// The common part of two rectangles; empty rectangles have left >= right or
// top >= bottom.
RECTL intersect_rect(const RECTL& a, const RECTL& b);
inline bool empty_rect(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles covering the region once, each a run of a row merged down the
// rows below while they have the same run: the calls a driver is handed.
std::vector<RECTL> merge_runs_down(const std::vector<RECTL>& bands);

// The region of a fill of `path` (FP_ALTERNATEMODE or FP_WINDINGMODE in
// `options`) within the clip region `clip` (bands) and its bounds `window`.
bool fill_path_region(PATHOBJ* path, FLONG options, const std::vector<RECTL>& clip,
                      const RECTL& window, std::vector<RECTL>* bands);

}  // namespace platform::gdi
