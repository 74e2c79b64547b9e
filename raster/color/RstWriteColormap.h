// Stores a one-line image into a colour map: the line's pixels become the
// entries (entries = width, the image's bits and samples per pixel); 16-bit
// samples, in this processor's order on the line, are packed most
// significant byte first like every map.
#pragma once

#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"

class RstRead;
class RstWrite;

class RstWriteColormap {
 public:
  // A memory sink over the map's packed data; running it copies the input's
  // line into the map. `target` is replaced by a new map when it is empty or
  // does not match the input (bits, samples, width); the caller's handle
  // keeps the map alive while the sink writes. Null input: -2; an input with
  // a colour map of its own, of other than one line, or whose line size is
  // not the map's size: -3; no memory for the map: -1; all
  // "RstWriteColormap::create()". Null then.
  static RstWrite* create(RstRead* input, CountedPointer<RstColormap>& target);

  RstWriteColormap() = delete;
};
