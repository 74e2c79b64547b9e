// Source of an image of one colour: height identical raw lines for a header.
//
// The colour is one pixel value (see ConstantColorLine): one byte per sample
// for 1, 2, 4 and 8 bits, one 16-bit word per sample for 16 bits; it is read
// during create only.
#pragma once

#include <cstdint>

#include "raster/color/ConstantColorLine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstGenerateConstantColorRasterRaw : public RstRead {
 public:
  // Null colour, a header that is not integer raw lines, has no colour type,
  // has a depth the colour cannot fill (other than 1, 2, 4, 8, 16 bits) or a
  // line longer than a link carries, a colour value above the depth, or a
  // colour index outside the colour map: -2.
  static RstRead* create(const RstHeader& header, const void* colour);

  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { lines_ = 0; }
  unsigned line_bytes() override { return line_.size(); }

 protected:
  RstGenerateConstantColorRasterRaw(const RstHeader& header, const void* colour)
      : header_(header), colour_(colour) {}
  ~RstGenerateConstantColorRasterRaw() override = default;
  bool initiate() override;

 private:
  RstHeader header_;
  const void* colour_;  // the caller's, until initiate
  ConstantColorLine line_;
  std::uint32_t lines_ = 0;
};
