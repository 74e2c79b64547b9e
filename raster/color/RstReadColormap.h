// The entries of a colour map as a one-line image, so that the pixel stages
// can convert a map: width = entries, height 1, the map's bits and channels,
// raw lines without colour map, the colour type of the header that held the
// map. The line is the map's packed data, read in place (16-bit values
// brought into this processor's byte order, as in every line); the reader
// keeps a reference to the map, so the map lives as long as the reader.
#pragma once

#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstReadDecorator.h"

class RstHeader;

class RstReadColormap : public RstReadDecorator {
 public:
  // A header without colour map (or with an empty one): -2
  // "RstReadColormap::create()"; the raw reader's own refusals. Null then.
  static RstRead* create(const RstHeader& header);

 protected:
  RstReadColormap(RstRead* reader, CountedPointer<RstColormap> map)
      : RstReadDecorator(reader), map_(std::move(map)) {}
  ~RstReadColormap() override = default;

 private:
  CountedPointer<RstColormap> map_;
};
