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
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

struct PointD {
  double x;
  double y;
};

// Where the points of figures go, figure by figure: begin_figure, add for
// each further point, end_figure.
class FigureSink {
 public:
  virtual void begin_figure(PointD p) = 0;
  virtual void add(PointD p) = 0;
  virtual void end_figure(bool closed) = 0;

 protected:
  ~FigureSink() = default;
};

// Figures of points in pixel units. A closed figure returns to its first
// point; for fills every figure counts as closed.
struct Figures final : FigureSink {
  struct Figure {
    std::size_t begin;
    std::size_t end;
    bool closed;
  };
  std::vector<PointD> points;
  std::vector<Figure> figures;

  void begin_figure(PointD p) override;
  void add(PointD p) override;
  void end_figure(bool closed) override;
  void clear() {
    points.clear();
    figures.clear();
  }
};

// Largest number of points flattening makes of one path.
inline constexpr std::uint64_t kMaxFigurePoints = std::uint64_t{1} << 24;

// Most rectangles of region handed on at once where a drawing is handed on
// in pieces (whole rows; a row of more rectangles is a piece of its own).
inline constexpr std::size_t kPieceRectangles = std::size_t{1} << 16;

enum class FillRule { kAlternate, kWinding };

// The subpaths of an engine path as figures, each ended (end_figure) before
// the next begins. A curve is flattened where its control polygon meets
// `window`; elsewhere it becomes its chord, which crosses the window's rows
// as the curve does. False for a path the engine did not make or one that
// flattens to more than kMaxFigurePoints points.
bool flatten_path(PATHOBJ* path, const RECTL& window, FigureSink* out);

// Why the engine last refused to draw a path for one of its limits (a
// phrase such as "its curves flatten to more than 16777216 points"), or
// null; taking it clears it. Kept per thread, set where the refusal is
// found. A refusal in words made up for the path is kept until the thread's
// next one.
const char* take_path_refusal();
void refuse_path(const char* why);
void refuse_path(std::string why);

// A run of pixels [left, right) of a row.
struct Span {
  LONG left;
  LONG right;
  bool operator==(const Span&) const = default;
};

// Where scanned rows go, top to bottom (rows left out hold nothing); false
// stops the scan.
class RowSink {
 public:
  virtual bool row(LONG y, const std::vector<Span>& spans) = 0;

 protected:
  ~RowSink() = default;
};

// Rows as bands: a row equal to the one above it, and touching it,
// lengthens that row's band. False when the bands would pass `most`
// rectangles.
class BandBuilder final : public RowSink {
 public:
  explicit BandBuilder(std::vector<RECTL>* out, std::uint64_t most);
  bool row(LONG y, const std::vector<Span>& spans) override;
  // The bands taken out by the caller: the next row starts a band.
  void restart() { last_.clear(); }

 private:
  std::vector<RECTL>* out_;
  std::uint64_t most_;
  std::vector<Span> last_;
  std::size_t last_first_ = 0;
  LONG last_bottom_ = 0;
};

// A region handed on in pieces of whole rows, top to bottom, each of at most
// kPieceRectangles rectangles (or one row); the callee may empty the vector.
using TakeBands = std::function<bool(std::vector<RECTL>&)>;

// Rows as bands handed to `take` in pieces; finish hands the last piece.
class BandPieces final : public RowSink {
 public:
  explicit BandPieces(const TakeBands& take);
  bool row(LONG y, const std::vector<Span>& spans) override;
  bool finish();

 private:
  const TakeBands& take_;
  std::vector<RECTL> piece_;
  BandBuilder builder_;
};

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
// The same rows handed to `sink`; false when it stops or memory is short.
bool scan_figures(const Figures& figures, FillRule rule, const RECTL& window, RowSink* sink);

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
// The region of the fill within `window`, not yet clipped, handed to `take`
// in pieces: a fill of any number of edges is drawn whatever the count of
// its rectangles.
bool fill_path_pieces(PATHOBJ* path, FLONG options, const RECTL& window, const TakeBands& take);

// The part of a region (bands) in the rows of `piece` (bands), intersected
// with it: a piece of a drawing cut to the clip.
std::vector<RECTL> clip_piece(const std::vector<RECTL>& piece, const std::vector<RECTL>& clip);

}  // namespace platform::gdi
