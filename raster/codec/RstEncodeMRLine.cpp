/*
 * Codes lines in groups, with `countdown_` choosing the scheme: at 0 a line is one-dimensional and
 * ignores the reference, otherwise it is two-dimensional.
 */
#include "raster/codec/RstEncodeMRLine.h"

RstEncodeMRLine::RstEncodeMRLine(uint32_t width, uint32_t height, const RstMROption& option,
                                 uint64_t fetch_bytes)
    : RstEncodeMMRAndMRLineBase(width, height, capacity_for(width), fetch_bytes),
      core_(width),
      coder_(width),
      option_(option) {}

RstEncodeMRLine::~RstEncodeMRLine() = default;

void RstEncodeMRLine::reset() {
  RstEncodeMMRAndMRLineBase::reset();
  countdown_ = 0;
}

unsigned RstEncodeMRLine::encode_line(void* out) {
  if (lines_coded_ >= height_) return 0;
  ++lines_coded_;
  load_line();
  RstBitWriter w = writer(out);
  if (option_.byte_align()) {
    // EOL and tag take 13 bits, so starting them at phase 3 ends them on a byte boundary: phase 5
    // gives 6 fill bits, and 5 + 6 + 13 = 24.
    const unsigned fill = (3 - w.bit_phase()) & 7;
    if (fill > 0) w.put_bits(0, fill);
  }
  if (countdown_ == 0) {
    // K = 4 sets 3, so three two-dimensional lines follow.
    countdown_ = option_.K() > 1 ? static_cast<uint32_t>(option_.K() - 1) : 0;
    core_.put_eol(w);
    core_.code_line(w, current_.get());
  } else {
    --countdown_;
    coder_.put_eol_2d(w);
    coder_.code_line(w, current_.get(), reference_.get());
  }
  return complete_line(w);
}

void RstEncodeMRLine::put_end(RstBitWriter& w) const {
  if (option_.end_marker()) core_.put_rtc(w);
}
