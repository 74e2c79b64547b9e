#include "raster/color/RstConvertBits8To1ED.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

void RstConvertBits8To1ED::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 1;
}

bool RstConvertBits8To1ED::initiate() {
  const RstHeader h(*link());
  width_ = h.width;
  height_ = h.height;
  input_line_bytes_ = link()->line_bytes();
  // The diffusion reads width bytes whatever the input's line size says.
  const std::size_t bytes = std::max<std::size_t>(input_line_bytes_, width_);
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1ED::initiate()");
    return false;
  }
  return true;
}

void RstConvertBits8To1ED::reset() {
  link()->reset();
  lines_ = 0;
}

bool RstConvertBits8To1ED::next_line() {
  // A height of 0 means the length of the image is not known: the input's end
  // ends the output.
  if (height_ != 0 && lines_ >= height_) return false;
  ++lines_;
  return link()->read(input_line_.get()) == input_line_bytes_;
}

RstRead* RstConvertBits8To1EDType1::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1EDType1::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample == 1) return rst_create_end(input, guard);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    rst_report(RST_STATUS_BAD_LINK, "RstConvertBits8To1EDType1::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertBits8To1EDType1(input), guard);
}

bool RstConvertBits8To1EDType1::initiate() {
  if (!RstConvertBits8To1ED::initiate()) return false;
  if (!diffuser_.init(width_)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1EDType1::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits8To1EDType1::read(void* line) {
  if (!next_line()) return 0;
  diffuser_.run(input_line_.get(), static_cast<std::uint8_t*>(line));
  return diffuser_.out_bytes();
}

void RstConvertBits8To1EDType1::reset() {
  RstConvertBits8To1ED::reset();
  diffuser_.reset();
}
