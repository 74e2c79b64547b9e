// Joins the masks of horizontal strips into one page: strip i is placed at
// row i x step of an image made of one fill byte, pasted over its rows
// without overlap, ORed with what lies there with one.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstMergeStrip {
 public:
  // `strips`: the masks in strip order; `header`: the size and format of
  // the result (raw or run-length lines); `fill`: the byte of the empty
  // page. A strip that lies wholly below the page is ended. A null or empty
  // list, a null strip or fill, or a step that would place a strip below row
  // 2^31 - 1: -2 "RstMergeStrip::create()"; a header of another encode
  // type: -3. A strip the pixel operation refuses fails the whole merge (it
  // reports). On failure the strips stay with the caller.
  static RstRead* create(const std::vector<RstRead*>& strips, const RstHeader& header,
                         uint32_t step, uint32_t overlap, const uint8_t* fill);

  RstMergeStrip() = delete;
};
