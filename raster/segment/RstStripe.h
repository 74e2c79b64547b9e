// Cuts one node into horizontal stripes read through one tee: a list of
// nodes, top stripe first, each giving only its rows of the source. The
// caller owns the nodes of a list (and ends them); a failed create returns
// an empty list and leaves the source with the caller. `tee_type` and
// `tee_count` are those of RstDivide::create.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"

class RstStripe {
 public:
  // Contiguous stripes of the given heights from row 0, the last cut at the
  // bottom of the image. A null source or no heights: -2
  // "RstStripe::create()"; a stripe that starts at or below the bottom fails
  // its clip (-2 "RstClipHeight::create()").
  static std::vector<RstRead*> create(RstRead* source, const std::vector<uint32_t>& heights,
                                      int tee_type, int tee_count);
  // Stripe i covers rows starts[i] to starts[i] + heights[i] - 1. A null
  // source, no heights or a starts list of another length: -2.
  static std::vector<RstRead*> create(RstRead* source, const std::vector<uint32_t>& heights,
                                      const std::vector<uint32_t>& starts, int tee_type,
                                      int tee_count);
  // Stripes of `height` rows starting every height - overlap rows: H / T of
  // them, plus one when H mod T is greater than the overlap (T = height -
  // overlap, H the image height). Without overlap the stripes are contiguous
  // over a tee of 8 buffers (tee_count unused). A height of 0, or an image
  // lower than the height, gives the source itself as the only stripe. A
  // null source or an overlap not below the height: -2.
  static std::vector<RstRead*> create(RstRead* source, uint32_t height, uint32_t overlap,
                                      int tee_type, int tee_count);

  RstStripe() = delete;
};
