// Base of the two one-input LCAI passes over 8-bit grey images: a window of
// four input lines L0 to L3 moving down the image, and the order in which the
// pass works on it. Line k of the output is finished while L1 holds input
// line k: at k = 0 the window is filled with lines 0 to 3; at k = 1 the pass
// runs on it; from k = 2 to height - 3 the window moves down one line first;
// the last two lines only finish what earlier passes left. The derived pass
// supplies what happens at each of these points and the output line.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstLCAIFourLinePass : public RstProcess {
 public:
  // The input's header unchanged.
  void header(RstHeader& header) override { link()->header(header); }
  // Width bytes, or 0 once height lines have been produced or an input read
  // came back short.
  unsigned read(void* line) final;
  // The input's reset; reading starts again at line 0.
  void reset() final;

 protected:
  explicit RstLCAIFourLinePass(RstRead* input) : RstProcess(input) {}
  ~RstLCAIFourLinePass() override = default;

  // The create of a pass: null node or !argument_ok: -2 `argument_text`;
  // anything but 8 bits x 1 sample unsigned raw lines without colour map: -3
  // `create_text`; an image narrower or lower than 4 pixels (the window needs
  // four lines and four columns) is returned itself; otherwise make(node),
  // initiated.
  template <class Make>
  static RstRead* create_pass(RstRead* node, bool argument_ok, const char* argument_text,
                              const char* create_text, Make make);

  // Sizes from the input and allocates the window; -1 `text` on failure.
  bool initiate_window(const char* text);

  // Line 0: the window holds input lines 0 to 3.
  virtual void start() = 0;
  // Lines 1 to height - 3; `moved`: the window has just moved down a line.
  virtual void step(bool moved) = 0;
  // Lines height - 2 (`second_last`) and height - 1.
  virtual void finish(bool second_last) = 0;
  // Writes the finished output line and makes ready for the next.
  virtual void emit(uint8_t* line) = 0;
  // Points the pass's own lines back at the start of their block.
  virtual void rewind() = 0;

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t* row_[4] = {};  // L0 to L3

 private:
  bool fill(uint8_t* row);
  void point_window();

  int32_t produced_ = 0;
  bool failed_ = false;
  unsigned in_bytes_ = 0;  // bytes of one input buffer, at least width_
  std::unique_ptr<uint8_t[]> rows_;
};

// The image form the LCAI stages take: 8 bits, 1 sample, unsigned raw lines
// without colour map.
bool rst_lcai_input_ok(const RstHeader& h);

template <class Make>
RstRead* RstLCAIFourLinePass::create_pass(RstRead* node, bool argument_ok,
                                          const char* argument_text, const char* create_text,
                                          Make make) {
  if (!node || !argument_ok) {
    rst_report(RST_STATUS_BAD_ARGUMENT, argument_text);
    return nullptr;
  }
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  if (!rst_lcai_input_ok(h) || h.width > RstHeader::kMaxLineBytes / 8 || h.height > 0x7FFFFFFF) {
    rst_report(RST_STATUS_BAD_LINK, create_text);
    return nullptr;
  }
  if (h.width < 4 || h.height < 4) {
    guard.commit();
    return node;
  }
  return rst_create_end(make(node), guard);
}
