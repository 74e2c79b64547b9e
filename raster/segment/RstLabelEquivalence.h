// The equivalence table of a connected-component labelling (8-connectivity)
// and the run rule that fills it, shared by the pixel-image and the
// run-length labelling stages.
//
// A row is labelled run by run against the labelled runs of the row above.
// A run touching no run above gets a new provisional label, the next table
// index; a run touching runs above takes the smallest root among their
// labels, and every label on their chains to the root is pointed at it. An
// entry therefore never exceeds its index, and the root of a component is the
// provisional label of its first run in a top-to-bottom, left-to-right scan.
// Resolution then numbers the roots 1 to N in that order, so the final labels
// do not depend on how the provisional ones were given.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstRLELineN.h"

// True when an image of `width` x `height` can be labelled: neither side 0,
// fewer than 2^32 pixels (labels are 32-bit), and a run-length label line of
// the width within a line's limit. Computed in 64 bits.
bool rst_label_image_fits(uint64_t width, uint64_t height);

// Skip over stored rows: advances `row` by up to `n` of the rows left before
// `height` and returns how many it passed.
inline unsigned rst_skip_stored_rows(uint32_t& row, uint32_t height, unsigned n) {
  const uint32_t left = row < height ? height - row : 0;
  if (n > left) n = left;
  row += n;
  return n;
}

class RstLabelEquivalence {
 public:
  // Empties the table to [0] with room for `expected` entries. False, after
  // reporting -1 with `text`, when memory is short.
  bool start(uint64_t expected, const char* text);

  // Labels one row: the 1-bit run list `runs` (encode type 15, at most `bytes`
  // bytes, read through RstRunListReader so that a malformed list never
  // reaches outside the `width` pixels) against `above`, the labelled runs of
  // the row above. Appends {label, first, last} for every run to `out` and
  // writes its terminator. False when the table cannot grow (reported -1
  // with `text`) or `out` cannot take a run (reported by the line).
  bool label_row(const RstRLELineN& above, const int32_t* runs, uint64_t bytes, uint32_t width,
                 RstRLELineN& out, const char* text);

  // Turns every entry into the final label of its provisional label and
  // returns the number of components N.
  uint32_t resolve();

  // After resolve: every value of `labels` (`n` of them) replaced by its
  // final label, and the same for the values of a run line.
  void translate(uint32_t* labels, uint64_t n) const;
  void translate(RstRLELineN& line) const;

  // Entries of the table (the provisional labels given, plus entry 0).
  uint32_t size() const { return size_; }
  const uint32_t* table() const { return table_.get(); }

 private:
  bool append(uint32_t value, const char* text);

  std::unique_ptr<uint32_t[]> table_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};
