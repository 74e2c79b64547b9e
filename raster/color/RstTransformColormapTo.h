// Colour conversion of a colour-mapped image: the map's entries are converted
// once, at initiation, by the pixel conversion of RstTransformColorTo (read
// as a one-line image and written back into a new map); the index pixels
// pass through untouched. The output header is the input's with the
// converted map and the target colour type.
#pragma once

#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstProcess.h"

struct RstColorRange;
class RstColorType;

class RstTransformColormapTo : public RstProcess {
 public:
  // Null input, or an input without colour map: -2
  // "RstTransformColormapTo::create()". A map that cannot be converted:
  // -1 "RstTransformColormapTo::initiate()" after the failing stage's own
  // report. `range` (null: the default range) is used during create only.
  static RstRead* create(RstRead* input, const RstColorType* target, const RstColorRange* range);

  void header(RstHeader& header) override;
  unsigned read(void* line) override { return link()->read(line); }
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  RstTransformColormapTo(RstRead* input, const RstColorType* target, const RstColorRange* range)
      : RstProcess(input), target_(target), range_(range) {}
  ~RstTransformColormapTo() override = default;
  bool initiate() override;

 private:
  CountedPointer<RstColormap> map_;
  const RstColorType* target_;
  const RstColorRange* range_;
};
