// What the two-dimensional line coders share: the reference line (the line
// coded before, all white for the first line), kept in change form and
// exchanged with the current line after each line instead of copied.
#pragma once

#include <memory>

#include "raster/codec/RstEncodeRLEToCCITTBW.h"

class RstEncodeMMRAndMRLineBase : public RstEncodeRLEToCCITTBW {
 public:
  using RstEncodeRLEToCCITTBW::RstEncodeRLEToCCITTBW;
  ~RstEncodeMMRAndMRLineBase() override;

  void reset() override;
  bool init() override;

  // Bytes of output room one line needs: the largest two-dimensional code of
  // a line of this width (7 bits per pixel plus 19), the bits carried in, the
  // control codes and a padded last byte. `extra` bytes are added for the
  // schemes whose lines carry EOL and whose end is the RTC.
  static uint64_t capacity_for(uint32_t width, uint32_t extra);

 protected:
  // The line just coded becomes the reference line.
  void next_line() override { current_.swap(reference_); }

  std::unique_ptr<int32_t[]> reference_;
};
