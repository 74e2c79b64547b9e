/*
 * Widens 1-bit samples to bytes of the caller's choice. create() passes an 8-bit input straight
 * through and otherwise checks that the widened line fits. initiate() then prepares the buffer and
 * table that read() uses for each line.
 */
#include "raster/color/RstConvertBits1To8.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstConvertBits1To8::create(RstRead* input, std::uint8_t zero_value,
                                    std::uint8_t one_value) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits1To8::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample == 8) {
    // The input itself is the result, whatever the two values are.
    guard.commit();
    return input;
  }
  // With a colour map the output bytes are indexes, so values above 1 would point past the entries
  // a 1-bit pixel can select.
  if (h.colormap && (zero_value > 1 || one_value > 1)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits1To8::create()");
    return nullptr;
  }
  // The fit is tested on the widened header, since the line grows up to eightfold.
  RstHeader out = h;
  out.bits_per_sample = 8;
  if (h.bits_per_sample != 1 || h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRaw || !out.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, "RstConvertBits1To8::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertBits1To8(input, zero_value, one_value), guard);
}

void RstConvertBits1To8::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 8;
}

bool RstConvertBits1To8::initiate() {
  const RstHeader h(*link());
  bits_ = h.samples_per_pixel * h.width;  // fits: checked by create
  out_bytes_ = bits_;
  input_line_bytes_ = link()->line_bytes();
  // Covers both what the input writes and what the expansion reads; 9 samples need 2 bytes.
  const std::size_t bytes = std::max<std::size_t>(input_line_bytes_, (std::size_t{bits_} + 7) / 8);
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits1To8::initiate()");
    return false;
  }
  table_.assign(zero_value_, one_value_);
  return true;
}

unsigned RstConvertBits1To8::read(void* line) {
  // A line of unexpected length ends the image.
  if (link()->read(input_line_.get()) != input_line_bytes_) return 0;
  table_.expand(input_line_.get(), static_cast<std::uint8_t*>(line), bits_);
  return out_bytes_;
}
