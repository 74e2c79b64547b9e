// Raw reader of 16-bit samples, one per pixel, brought into host order by a
// byte-order code: 1 means the values are stored little-endian and are used
// as they are; any other code swaps the two bytes of every value.
#pragma once

#include <cstdint>

#include "raster/codec/RstReadRaw.h"

class RstReadRawDepth16 : public RstReadRaw {
 public:
  // Checks and reports as RstReadRaw::create; the line is width x 2 bytes.
  static RstRead* create(InputStorage* storage, const RstHeader& header, unsigned stride,
                         const int& byte_order, bool bottom_up, bool bit_reverse);

 protected:
  RstReadRawDepth16(InputStorage* storage, const RstHeader& header, unsigned stride, int byte_order,
                    bool bottom_up, bool bit_reverse);
  ~RstReadRawDepth16() override = default;

  unsigned read_line(void* line) override;

 private:
  uint32_t samples_;
  int byte_order_;
};
