// Checked reader of 1-bit run lists (encode type 15). It walks the pairs of a
// list and hands out runs that are always well formed: inside the line,
// ascending and separated by at least one clear pixel. A list that breaks the
// form is mended on the way: a run that starts beyond the line or ends before
// it starts is dropped, a run reaching past the line is clamped to it,
// touching or overlapping runs are joined into one and a run left of an
// earlier one is dropped. Touching runs are a sound list (the pixels are the
// same); every other repair marks the list as mended.
//
// Every stage that takes run lists from another node reads them through this
// class, so that a malformed list never makes it write outside its line.
#pragma once

#include <cstdint>

class RstRunListReader {
 public:
  // Reads the list in `runs`, at most `bytes` bytes of it (the terminator or
  // the end of the bytes ends it), for a line of `width` pixels.
  RstRunListReader(const int32_t* runs, uint64_t bytes, uint32_t width)
      : runs_(runs), pairs_(bytes / 8), width_(width) {}

  // The next mended run; false at the end of the list.
  bool next(int32_t& first, int32_t& last);

  // True when a run had to be dropped, clamped or joined with one it overlaps.
  bool mended() const { return mended_; }

 private:
  // Reads the next raw pair that lies in the line (clamped), into pending_.
  bool fetch();

  const int32_t* runs_;
  uint64_t pairs_;
  uint64_t index_ = 0;
  int64_t width_;
  int64_t pending_first_ = 0;
  int64_t pending_last_ = 0;
  bool has_pending_ = false;
  bool mended_ = false;
};
