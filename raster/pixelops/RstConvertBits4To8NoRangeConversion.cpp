#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstConvertBits4To8NoRangeConversion::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits4To8NoRangeConversion::create()");
    return nullptr;
  }
  RstHeader h(*input);
  h.bits_per_sample = 8;
  if (RstHeader(*input).bits_per_sample != 4 || h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRaw || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, "RstConvertBits4To8NoRangeConversion::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertBits4To8NoRangeConversion(input), guard);
}

void RstConvertBits4To8NoRangeConversion::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 8;
}

bool RstConvertBits4To8NoRangeConversion::initiate() {
  const RstHeader h(*link());
  const std::uint32_t n = h.samples_per_pixel * h.width;  // fits: checked by create
  full_bytes_ = n / 2;
  odd_ = n % 2 != 0;
  line_bytes_ = n;
  input_line_bytes_ = link()->line_bytes();
  // The widening reads (n + 1) / 2 bytes whatever the input's line size says.
  const std::size_t bytes = std::max<std::size_t>(input_line_bytes_, (std::size_t{n} + 1) / 2);
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits4To8NoRangeConversion::initiate()");
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    table_[b][0] = static_cast<std::uint8_t>(b >> 4);
    table_[b][1] = static_cast<std::uint8_t>(b & 0x0F);
  }
  return true;
}

unsigned RstConvertBits4To8NoRangeConversion::read(void* line) {
  if (link()->read(input_line_.get()) != input_line_bytes_) return 0;
  auto* out = static_cast<std::uint8_t*>(line);
  const std::uint8_t* in = input_line_.get();
  for (std::uint32_t i = 0; i < full_bytes_; ++i)
    std::memcpy(out + 2 * std::size_t{i}, table_[in[i]], 2);
  if (odd_) out[line_bytes_ - 1] = table_[in[full_bytes_]][0];
  return line_bytes_;
}
