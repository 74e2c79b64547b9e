// Reduction of 8-bit colour pixels to 8-bit indices of a colour map, through
// the nearest-entry table of RstColormapIndexTable (5 index bits per channel:
// a pixel gets the entry nearest to the centre of its 8 x 8 x 8 cell). The
// output is one 8-bit sample per pixel with the map as colour map and the
// input's colour type.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/RstColormapIndexTable.h"
#include "raster/core/CountedPointer.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstProcess.h"

// What every reducer shares: the input line, the width and the output map.
class RstReduceColor8xNTo8C : public RstProcess {
 public:
  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return width_; }

 protected:
  RstReduceColor8xNTo8C(RstRead* input, CountedPointer<RstColormap> map);
  ~RstReduceColor8xNTo8C() override = default;
  // Allocates the input line: -1 "RstReduceColor8xNTo8C::RstReduceColor8xNTo8C()"
  // when it cannot be had.
  bool initiate() override;

  std::unique_ptr<std::uint8_t[]> line_;
  unsigned in_line_bytes_ = 0;
  std::uint32_t width_;
  CountedPointer<RstColormap> map_;
};

class RstReduceColor8x3To8CCmap : public RstReduceColor8xNTo8C {
 public:
  // The input must be 8 bits x 3 samples of raw lines (-3), the table valid
  // with an 8-bit three-channel map (-2); a null input: -2; all
  // "RstReduceColor8x3To8CCmap::create()". The stage copies the table.
  static RstRead* create(RstRead* input, const RstColormapIndexTable& table);
  // The same with a table of 5 bits per channel made for `map`.
  static RstRead* create(RstRead* input, CountedPointer<RstColormap> map);
  // The same over a copy of `map` (-1 when the copy cannot be made).
  static RstRead* create(RstRead* input, const RstColormap& map);

  unsigned read(void* line) override;

 protected:
  RstReduceColor8x3To8CCmap(RstRead* input, const RstColormapIndexTable& table)
      : RstReduceColor8xNTo8C(input, table.colormap()), table_(table) {}
  ~RstReduceColor8x3To8CCmap() override = default;
  bool initiate() override;

 private:
  RstColormapIndexTable table_;
};

class RstReduceColor8x4To8CCmap {
 public:
  // Four-channel pixels reduced in RGB: the pixels and the map are converted
  // to RGB, reduced there, and the output carries the caller's exact entries
  // and the input's colour type. A null input or a map that is not 8 bits x
  // 4 channels: -2; an input that is not 8 bits x 4 samples: -3; both
  // "RstReduceColor8x4To8CCmap::create()".
  static RstRead* create(RstRead* input, const RstColormap& map);

  RstReduceColor8x4To8CCmap() = delete;
};

class RstReduceColor8xNTo8CCmap {
 public:
  // Three or four channels to the matching reducer. A null input, a map
  // that is not 8 bits with 3 or 4 channels, or input samples other than
  // the map's channels: -2; an input that is not 8 bits with 3 or 4
  // samples: -3; all "RstReduceColor8xNTo8CCmap::create()".
  static RstRead* create(RstRead* input, const RstColormap& map);
  // The same with a shared map; a missing map counts as one of the wrong
  // kind.
  static RstRead* create(RstRead* input, const CountedPointer<RstColormap>& map);

  RstReduceColor8xNTo8CCmap() = delete;
};
