// Base of the stages that compute each output line from windows of lines of
// several inputs of one size (a page and masks that refer to it): one window
// per input, all of the node's size, held in an RstMultiRingBuffer made at
// initiate. Margins and lines beyond the image repeat the outermost pixels.
// The output has the header and line size of input 0; read is the derived
// stage's, skip slides the windows without output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstRingBuffer.h"
#include "raster/segment/RstMultiRingBuffer.h"

class RstFilterMaskRef : public RstCompose {
 public:
  void header(RstHeader& header) override { link(0)->header(header); }
  // Slides the windows down up to n lines, not past the last line; the lines
  // skipped.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  // `inputs` are linked in order; the first gives the size.
  RstFilterMaskRef(const std::vector<RstRead*>& inputs, const RstRingBufferSpec& window);
  ~RstFilterMaskRef() override;
  // Makes the windows; the ring buffers report their own refusals, a
  // window set that cannot be allocated -1 "RstFilterMaskRef::initiate()".
  bool initiate() override;

  // Moves the windows to the next output line: false at the end of the image
  // or when an input cannot deliver. The windows then hold input lines
  // row - centre_y to row + height - 1 - centre_y of the line being made,
  // row() being that line's number.
  bool advance();
  uint32_t row() const { return row_ - 1; }
  RstRingBuffer& window(uint32_t i) const { return rings_->ring(i); }

  uint32_t width_;
  uint32_t height_;
  uint32_t row_ = 0;  // lines made so far
  uint32_t line_bytes_;
  RstRingBufferSpec window_;
  std::unique_ptr<RstMultiRingBuffer> rings_;
};
