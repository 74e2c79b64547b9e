// Paths of 28.4 fixed-point points: EngCreatePath, the PATHOBJ_b...To
// builders, and enumeration in batches of at most 50 points. A subpath's
// first batch carries PD_BEGINSUBPATH and its start point; later batches of a
// long subpath continue from the last point of the batch before. A batch is
// all lines or all Béziers (PD_BEZIERS, three points a curve, so such batches
// hold at most 48 curve points); the last batch of a subpath carries
// PD_ENDSUBPATH, and PD_CLOSEFIGURE when the figure was closed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi_types.h"

extern "C" {
PATHOBJ* EngCreatePath();
void EngDeletePath(PATHOBJ* path);
BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
void PATHOBJ_vEnumStart(PATHOBJ* path);
// TRUE while more batches follow the one written.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);
}

namespace platform::gdi {

inline constexpr ULONG kPathBatchPoints = 50;
// Largest number of points a path takes.
inline constexpr std::uint64_t kMaxPathPoints = std::uint64_t{1} << 24;
// Points farther out than this many pixels, far outside any page, are held
// to it, so that their 28.4 form fits a LONG; drawing cuts them to the
// surface anyway.
inline constexpr double kMaxPathPixels = 1 << 24;

// A coordinate in pixels as 28.4, held within kMaxPathPixels (0 for NaN).
FIX fix_of_pixels(double v);

class EngPath : public PATHOBJ {
 public:
  EngPath();
  ~EngPath();
  EngPath(const EngPath&) = delete;
  EngPath& operator=(const EngPath&) = delete;

  bool move_to(POINTFIX p);
  bool lines_to(const POINTFIX* points, ULONG count);
  bool beziers_to(const POINTFIX* points, ULONG count);
  bool close_figure();
  void enum_start();
  bool enumerate(PATHDATA* data);
  RECTFX bounds() const;

  // The record is one this engine made and has not deleted.
  static EngPath* from(PATHOBJ* path);

 private:
  struct Run {
    bool beziers;
    std::size_t begin;  // first point of the run, in the subpath's points
    std::size_t end;
  };
  // A subpath's points and runs lie together in the path's arrays; only the
  // last subpath grows, so each stays in one piece.
  struct Subpath {
    std::size_t first;  // its start point in points_
    std::size_t count;  // its points, the start point included
    std::size_t first_run;
    std::size_t runs;
    bool closed = false;
  };
  bool add(const POINTFIX* points, ULONG count, bool beziers);
  void note_points(const POINTFIX* points, std::size_t count, bool beziers);

  std::vector<POINTFIX> points_;
  std::vector<Run> runs_;
  std::vector<Subpath> subpaths_;
  bool open_ = false;  // the last subpath takes more segments
  std::uint64_t point_count_ = 0;
  // Enumeration cursor: subpath, run, next point of the run.
  std::size_t sub_ = 0, run_ = 0, pos_ = 0;
};

}  // namespace platform::gdi
