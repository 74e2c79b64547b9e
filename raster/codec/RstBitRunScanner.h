// Converts one packed 1-bit line (most significant bit first, 1 = set) into
// its run list (RstRLELine.h): maximal runs of set pixels in ascending order,
// then the terminator. Whole 64-bit words of one colour are passed in one
// step and each change of colour is found by counting leading zeros, so a
// line costs one step per word plus one per changing pixel.
#pragma once

#include <cstdint>

class RstBitRunScanner {
 public:
  // A scanner for lines of `width` pixels. Width 0 gives the terminator alone
  // for every line (nodes refuse such inputs before they get here).
  explicit RstBitRunScanner(uint32_t width);

  // The run-list buffer size for this width.
  uint64_t max_bytes() const;

  // Writes the run list of `line` ((width + 7) / 8 bytes; bits beyond the
  // width are ignored) into `runs` (room for `max_bytes`) and returns the
  // bytes written: 8 per run plus 8. `line` is only read.
  unsigned scan(const unsigned char* line, void* runs) const;

  uint32_t width() const { return width_; }

 private:
  uint32_t width_;
  uint32_t bytes_;       // bytes of a packed line
  uint32_t full_words_;  // whole 64-bit words within the width
};
