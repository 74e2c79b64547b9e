// A colour conversion run once over a grid of colours and applied to the
// image by interpolation in the resulting table.
//
// T is the conversion: a record whose `exact(RstRead*)` makes the exact stage
// over a reader and whose `type` is the output colour type. MDLUT is the
// interpolating stage, with the create of RstTransformColorMDLUTLinear. The
// exact chain runs over G^3 grid colours instead of every pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/codec/RstWriteMemory.h"
#include "raster/color/RstReadColormap.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

template <class T, class MDLUT>
class RstTransformColorByMDLUT {
 public:
  // Largest grid: G^3 colours of 3 bytes stay far below the colour map limit.
  static constexpr unsigned kMaxGridPoints = 256;

  // Three 8-bit channels in, G points per axis (the codes 255 t / (G - 1)
  // rounded up, first channel fastest). A colour-mapped input gets the exact
  // stage, whose map stage converts only the map. Null input or G outside 2
  // to kMaxGridPoints: -2; coded input or samples that are not integers: -3;
  // other than 8 bits and 3 channels: -50; all
  // "RstTransformColorByMDLUT<T,MDLUT>::create()". When the exact stage
  // cannot be made (it has reported why), null: a table of the unconverted
  // grid would give every pixel the wrong colour.
  static RstRead* create(RstRead* input, const T& parameters, unsigned grid_points);

  RstTransformColorByMDLUT() = delete;

  // The code of grid point t of G: 255 t / (G - 1) rounded up.
  static std::uint8_t grid_code(unsigned t, unsigned grid_points) {
    return static_cast<std::uint8_t>((255 * t + grid_points - 2) / (grid_points - 1));
  }
};

template <class T, class MDLUT>
RstRead* RstTransformColorByMDLUT<T, MDLUT>::create(RstRead* input, const T& parameters,
                                                    unsigned grid_points) {
  constexpr const char* kText = "RstTransformColorByMDLUT<T,MDLUT>::create()";
  RstCreateGuard guard(input);
  if (!input || grid_points < 2 || grid_points > kMaxGridPoints) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 3) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kText);
    return nullptr;
  }
  if (h.colormap) return rst_create_end_inner(parameters.exact(input), guard);

  const unsigned n = grid_points;
  const std::uint32_t colors = n * n * n;
  CountedPointer<RstColormap> grid(new (std::nothrow) RstColormap(8, 3, colors));
  if (!grid || !grid->valid()) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  std::uint8_t* entry = grid->data();
  for (unsigned k = 0; k < n; ++k) {
    for (unsigned j = 0; j < n; ++j) {
      for (unsigned i = 0; i < n; ++i) {
        *entry++ = grid_code(i, n);
        *entry++ = grid_code(j, n);
        *entry++ = grid_code(k, n);
      }
    }
  }
  RstHeader grid_header = h;
  grid_header.colormap = grid;

  // The auxiliary chain: grid reader, exact stages, memory sink. The holder
  // ends it on every way out.
  RstNodeHolder<RstRoot> chain(RstReadColormap::create(grid_header));
  if (!chain) return nullptr;
  RstRead* exact = parameters.exact(static_cast<RstRead*>(chain.get()));
  if (!exact) return nullptr;
  chain.release();
  chain.reset(exact);
  const RstHeader out(*exact);
  if (out.width != colors || out.height != 1 || out.encode_type != RstEncodeType::kRaw ||
      out.colormap) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const std::uint64_t line = out.raw_line_bytes();
  std::unique_ptr<char[]> table(new (std::nothrow) char[line]);
  if (!table) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  RstWriteMemory* sink = RstWriteMemory::create(exact, table.get(), static_cast<int>(line),
                                                static_cast<unsigned>(line));
  if (!sink) return nullptr;
  chain.release();
  chain.reset(sink);
  while (sink->write() > 0) {
  }
  if (sink->status() <= 0) return nullptr;
  // The table stage copies the table during its create.
  return rst_create_end_inner(
      MDLUT::create(input, out.samples_per_pixel, n, table.get(), parameters.type, false), guard);
}
