/*
 * Passes on a window of `h_` lines that starts at line `y_` of the input. The create step settles
 * range and format; afterwards reading and skipping share `current_`, the count of window lines
 * used, and both first make sure the input has been moved past the leading lines. A reset clears
 * that state so the window can run again. The run-length variants check the format more strictly
 * and then build the same node.
 */
#include "raster/geometry/RstClipHeight.h"

#include <new>

#include "raster/core/RstCreateEnd.h"

namespace {
constexpr const char* kCreate = "RstClipHeight::create()";
}  // namespace

RstRead* RstClipHeight::create(RstRead* node, uint32_t y, uint32_t h) {
  if (!node || h == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader in(*node);
  // Tested before the encode type, so a clip that keeps the full height accepts any format.
  if (y == 0 && h >= in.height) return node;
  RstCreateGuard guard(node);
  if (y >= in.height) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  if (in.encode_type != RstEncodeType::kRaw && in.encode_type != RstEncodeType::kRunLength &&
      in.encode_type != RstEncodeType::kRunLengthN) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  // Compared by subtraction because y + h could overflow; y < height holds here, so at least one
  // line is kept. Height 100, y 90 and h 50 keep 10.
  const uint32_t kept = h < in.height - y ? h : in.height - y;
  return rst_create_end(new (std::nothrow) RstClipHeight(node, y, kept), guard);
}

RstClipHeight::RstClipHeight(RstRead* input, uint32_t y, uint32_t h)
    : RstProcess(input), y_(y), h_(h) {}

void RstClipHeight::header(RstHeader& header) {
  link()->header(header);
  header.height = h_;
}

void RstClipHeight::start() {
  if (started_) return;
  started_ = true;
  // Done on first use, so building the node does not move the input.
  if (y_ > 0) link()->skip(y_);
}

unsigned RstClipHeight::read(void* line) {
  start();
  if (current_ >= h_) return 0;
  ++current_;
  return link()->read(line);
}

unsigned RstClipHeight::skip(unsigned n) {
  start();
  // Keeps a skip inside the window: with `h_` 10 and `current_` 7, a skip of 5 is cut to 3.
  const uint32_t left = h_ - current_;
  if (n > left) n = left;
  if (n == 0) return 0;
  const unsigned passed = link()->skip(n);
  current_ += passed;
  return passed;
}

void RstClipHeight::reset() {
  link()->reset();
  current_ = 0;
  started_ = false;
}

namespace {

RstRead* clip_run_length(RstRead* node, uint32_t y, uint32_t h, bool n_bit, const char* text) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader in(*node);
  const bool takes = n_bit ? in.encode_type == RstEncodeType::kRunLengthN
                           : in.encode_type == RstEncodeType::kRunLength &&
                                 in.bits_per_sample == 1 && in.samples_per_pixel == 1;
  if (!takes) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  RstRead* clip = RstClipHeight::create(node, y, h);
  // The input itself (nothing to clip) or null passes on unchanged; a new
  // node is already initiated.
  if (clip == node) {
    guard.commit();
    return node;
  }
  return rst_create_end(clip, guard);
}

}  // namespace

RstRead* RstClipHeightRLE::create(RstRead* node, uint32_t y, uint32_t h) {
  return clip_run_length(node, y, h, false, "RstClipHeightRLE::create()");
}

RstRead* RstClipHeightRLEN::create(RstRead* node, uint32_t y, uint32_t h) {
  return clip_run_length(node, y, h, true, "RstClipHeightRLEN::create()");
}
