#include "raster/codec/RstEncodeMHLine.h"

RstEncodeMHLine::RstEncodeMHLine(uint32_t width, uint32_t height, const RstMHOption& option,
                                 uint64_t fetch_bytes)
    : RstEncodeRLEToCCITTBW(width, height, capacity_for(width), fetch_bytes),
      core_(width),
      option_(option) {}

RstEncodeMHLine::~RstEncodeMHLine() = default;

uint64_t RstEncodeMHLine::capacity_for(uint32_t width) {
  // A line codes to at most 4.5 bits per pixel plus 10 (a white run costs at
  // most 4.5 bits per pixel + 1.5, a black run 4.5 - 1.5, a leading white
  // run of 0 eight bits). With 8 carried bits, 7 fill bits, the EOL and the
  // RTC (84 bits) and a padded last byte, (5w + 85) / 8 + 5 always holds it.
  return (5 * uint64_t{width} + 85) / 8 + 5;
}

unsigned RstEncodeMHLine::encode_line(void* out) {
  if (lines_coded_ >= height_) return 0;
  ++lines_coded_;
  load_line();
  RstBitWriter w = writer(out);
  if (option_.eol()) {
    if (option_.byte_align()) {
      const unsigned fill = (4 - w.bit_phase()) & 7;
      if (fill > 0) w.put_bits(0, fill);
    }
    core_.put_eol(w);
  } else if (option_.byte_align()) {
    w.align();
  }
  core_.code_line(w, current_.get());
  return complete_line(w);
}

void RstEncodeMHLine::put_end(RstBitWriter& w) const {
  if (option_.end_marker()) core_.put_rtc(w);
}
