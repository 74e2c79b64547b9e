// Colours a 1-bit plane: an 8-bit indexed image whose pixels are 0 and 1 and
// whose two-entry colour map holds the colour of the 0 bits and of the 1 bits
// in the target colour type (4 channels for CMYK, else 3). The preview shows
// the red plane of a page with it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/color/RstColorizeTo8xN.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"

class RstColorizeTo8C : public RstColorizeTo8xN<1> {
 public:
  // Guard form. A null node or type, or a type of fewer than three channels
  // (gray, gray reverse, L*, none): -2. An input other than raw lines of one
  // 1-bit sample: -3. A colour with fewer values than the map has channels:
  // -2. All "RstColorizeTo8C::create()". A null colour takes the default
  // (see RstColorizeTo8xN); the colours are copied before create returns.
  static RstRead* create(RstRead* node, const RstColorType* type,
                         const std::vector<std::uint8_t>* color0,
                         const std::vector<std::uint8_t>* color1);

  // As the base, with the colour map.
  void header(RstHeader& header) override;

 protected:
  RstColorizeTo8C(RstRead* input, const RstColorType* type, const std::vector<std::uint8_t>* color0,
                  const std::vector<std::uint8_t>* color1);
  ~RstColorizeTo8C() override = default;
  // The base's initiate, then the colour map (a default colour of the wrong
  // length, or a map that cannot be made: -1).
  bool initiate() override;

 private:
  CountedPointer<RstColormap> colormap_;
  bool has_color0_;
  bool has_color1_;
  std::vector<std::uint8_t> color0_;
  std::vector<std::uint8_t> color1_;
};
