/*
 * Codes each line against the one before it and passes the writer to `complete_line`; the first
 * line meets the white reference that `init` made.
 */
#include "raster/codec/RstEncodeMMRLine.h"

RstEncodeMMRLine::RstEncodeMMRLine(uint32_t width, uint32_t height, const RstMMROption& option,
                                   uint64_t fetch_bytes)
    : RstEncodeMMRAndMRLineBase(width, height, capacity_for(width), fetch_bytes),
      coder_(width),
      option_(option) {}

RstEncodeMMRLine::~RstEncodeMMRLine() = default;

unsigned RstEncodeMMRLine::encode_line(void* out) {
  // Once `height_` lines are coded, further calls return 0 without loading a line.
  if (lines_coded_ >= height_) return 0;
  ++lines_coded_;
  load_line();
  RstBitWriter w = writer(out);
  coder_.code_line(w, current_.get(), reference_.get());
  return complete_line(w);
}

void RstEncodeMMRLine::put_end(RstBitWriter& w) const {
  if (option_.end_marker()) coder_.put_eofb(w);
}
