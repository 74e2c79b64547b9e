// Spreads 16-bit packed pixels (a little-endian word per pixel) into three
// 8-bit samples by three channel bit masks, for 5-5-5 and 5-6-5 bitmaps: a
// channel value of n bits lands in the high n bits of its byte (31 of a 5-bit
// channel becomes 248), a zero mask gives 0.
//
// The word is split into its two bytes and each channel is the OR of two
// 256-entry tables, one per byte, so a pixel costs six look-ups and no shift.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstUnpackPixel16To24 : public RstProcess {
 public:
  // Null input, a bit set in all three masks, three zero masks, or a mask
  // whose set bits span more than 8 bits: -2. Not raw lines of 3 samples, a
  // line shorter than two bytes a pixel, or an output line that does not fit:
  // -3. All "RstUnpackPixel16To24::create".
  static RstRead* create(RstRead* input, std::uint16_t red_mask, std::uint16_t green_mask,
                         std::uint16_t blue_mask);

  // The input's header with 8 bits per sample.
  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

  // Number of trailing zero bits of a mask, 16 for a zero mask.
  static std::uint32_t mask_shift(std::uint16_t mask);
  // Distance from the lowest to the highest set bit of a mask plus 1, 0 for a
  // zero mask.
  static std::uint32_t mask_span(std::uint16_t mask);

 protected:
  RstUnpackPixel16To24(RstRead* input, const std::uint16_t masks[3]);
  ~RstUnpackPixel16To24() override = default;
  bool initiate() override;

 private:
  std::uint16_t masks_[3];
  // For channel c: the channel's byte contributed by the low byte of the word
  // (low_[c]) and by the high byte (high_[c]).
  std::uint8_t low_[3][256];
  std::uint8_t high_[3][256];
  std::uint32_t width_ = 0;
  unsigned line_bytes_ = 0;
  std::unique_ptr<std::uint8_t[]> packed_line_;
  unsigned packed_line_bytes_ = 0;
};
