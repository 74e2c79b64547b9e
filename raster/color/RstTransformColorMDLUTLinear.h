// The stage that maps every pixel through a multi-dimensional colour table:
// N input channels to M output channels through M x G^N samples on a grid of
// G points per axis, interpolated over the simplex of the pixel's grid cell.
//
// Two implementations, chosen per create:
// - the integer filter of the codec object layer (MDLUTLinearObject, exact
//   weights, results truncated), run by a RstReadTamselCreator node, when
//   G = 2^k + 1, the input has 2 or more channels of 8 or 16 bits, G and M fit
//   the filter's 8-bit argument fields, G - 1 is at most 2^bits, and the output
//   colour type names M channels (the node's header is read back through it);
// - otherwise the double-precision CtMDLUTLinear run by this stage (results
//   rounded half up), for 8- or 16-bit input of 1, 3 or 4 channels.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstReadTamselCreator.h"
#include "raster/color/MDLUTLinearObject.h"
#include "raster/color/RstTransformColor.h"

// The creator of the integer node. It keeps what the argument record points
// at: the node's own copy of the table (first channel slowest), and the
// output colour code.
struct MDLUTLinearCreator_ {
  std::unique_ptr<uint8_t[]> table;
  uint16_t color_code = 0xFFFF;

  TamselObject* operator()(TamselObject* upstream, MDLUTLinearArg_& arg) const {
    return rstCreateMDLUTLinear(upstream, &arg, color_code);
  }
};

using RstReadMDLUTLinear = RstReadTamselCreator<MDLUTLinearCreator_, MDLUTLinearArg_>;

class RstTransformColorMDLUTLinear : public RstTransformColor {
 public:
  // `table` holds M x G^N samples of the input's sample width, first channel
  // slowest when `first_channel_slowest`, else first channel fastest. It is
  // copied during create on both paths, so the caller may free it once create
  // returns. A null colour type keeps the input's.
  //
  // Null input, M = 0, G < 2, a null table, or a table that passes
  // kMDLUTMaxTableBytes: -2. Input of fewer than 2 bits or a sample format
  // other than integer: -3. A table to reorder with other than 3 or 4 input
  // channels, or memory: -1. Double-precision path with bits other than 8 and
  // 16 or channels other than 1, 3 and 4: -50. All with
  // "RstTransformColorMDLUTLinear::create()".
  static RstRead* create(RstRead* input, unsigned out_channels, unsigned grid_points,
                         const void* table, const RstColorType* color_type,
                         bool first_channel_slowest);

  // A copy of `table` (G^N nodes of `node_bytes` bytes) with the order of its
  // N axes reversed, which turns first-channel-slowest order into
  // first-channel-fastest order and back. Null for N other than 3 and 4, a
  // table that passes kMDLUTMaxTableBytes, or no memory.
  static std::unique_ptr<uint8_t[]> reorder(const void* table, unsigned in_channels,
                                            unsigned grid_points, uint64_t node_bytes);

 protected:
  friend class RstTransformColor;
  using RstTransformColor::RstTransformColor;
  ~RstTransformColorMDLUTLinear() override = default;
};
