// A 1-bit run-length line that knows its width in pixels: it can widen or
// narrow every run in place (horizontal dilation and erosion of the line) and
// take a second line to its right (the run-length side-by-side join). Runs are
// read through the checked run-list reader, so a malformed list is mended on
// the way (runs cut to the line, touching or overlapping runs joined) and
// never makes the line write outside its buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstRLELine.h"

class RstRLELineEx : public RstRLELine {
 public:
  // Over `runs` holding `length` bytes of runs in a buffer of `capacity`
  // bytes (0: the length is all the room there is). With null `runs` the line
  // allocates and owns room for the most runs a line of `width` can hold and
  // starts empty (the terminator alone); a failed allocation reports -1
  // "RstRLELineEx::RstRLELineEx()" and leaves the line without a buffer.
  RstRLELineEx(int32_t* runs, int32_t width, uint32_t length, uint32_t capacity = 0);
  ~RstRLELineEx() override;
  RstRLELineEx(const RstRLELineEx&) = delete;
  RstRLELineEx& operator=(const RstRLELineEx&) = delete;

  using RstRLELine::copy_from;
  // Takes over `other`'s cursor, length, runs and width.
  virtual bool copy_from(const RstRLELineEx& other);

  // Widens every run by `d` pixels at both ends (d > 0) or narrows it by -d
  // (d < 0), cut to the line; runs that come to touch are joined, runs that
  // vanish are dropped. Pixels past the line's ends count as clear. Unless
  // -width < d < width: -2 "RstRLELineEx::sifht_x()" and no change.
  void sifht_x(int d);

  // Appends `other`'s runs to the right of this line, moved right by this
  // line's width; a run of this line ending on its last pixel and one of
  // `other` starting on its first become one. The width grows by `other`'s.
  // False, after reporting -2 "RstRLELineEx::append()", when this line's
  // buffer cannot hold the result; this line then keeps its own runs.
  bool append(RstRLELineEx& other);

  int32_t width() const { return width_; }

  // Rewrites the list in `runs` (at most `bytes` bytes, up to its
  // terminator) in place into the line form for a line of `width` pixels, as
  // the checked reader mends it, and returns the bytes of the mended list
  // with its terminator, never more than `bytes`: a list without a terminator
  // within them loses its last run to it. 0 when `bytes` is below 8.
  static uint32_t mend(int32_t* runs, uint64_t bytes, uint32_t width);

 private:
  // Bytes of the list in the buffer that a walk may look at.
  uint64_t readable() const;

  int32_t width_;
  std::unique_ptr<int32_t[]> owned_;
};
