// The inverted-lightness page of the segmentation: an 8-bit L*a*b* page
// whose L byte becomes 255 - L (high values dark) while a and b pass
// unchanged. The output header is the input's, still an L*a*b* colour type.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

// An 8-bit page of three integer samples, raw lines that fit, no colour
// map, and a colour type that is one of the L*a*b* kinds: the page the
// segmentation takes.
bool rst_lab_page(const RstHeader& h);

class RstConvertLabToiLab : public RstProcess {
 public:
  // Null input: -2 "RstConvertLabToiLab::create()"; an input other than
  // rst_lab_page: -3. A failed create leaves the input with the caller.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override { link()->header(header); }
  // A line of another length than the input's line (the end, or a failed
  // read) ends the image: 0.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstConvertLabToiLab(RstRead* input, uint32_t line_bytes)
      : RstProcess(input), line_bytes_(line_bytes) {}
  ~RstConvertLabToiLab() override = default;

 private:
  uint32_t line_bytes_;  // the input's line, taken at creation
};
