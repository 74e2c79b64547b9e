/*
 * Widens packed 2-bit or 4-bit samples to one byte each by table look-up. The create step refuses
 * unsuitable input first, so initiate() can divide by the bit depth and size its buffers without
 * checking again. initiate() must succeed before the first read(), which relies on the counts, the
 * line buffer and the table it sets up.
 */
#include "raster/pixelops/RstWidenSamplesTo8.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

bool RstWidenSamplesTo8::fits(RstRead* input, const char* who) {
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, who);
    return false;
  }
  RstHeader h(*input);
  const unsigned bits = h.bits_per_sample;
  // Set before line_fits() so that the check covers the widened line, not the shorter packed one.
  h.bits_per_sample = 8;
  if ((bits != 2 && bits != 4) || h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRaw || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, who);
    return false;
  }
  return true;
}

RstRead* RstWidenSamplesTo8::create(RstRead* input, bool stretch) {
  RstCreateGuard guard(input);
  if (!fits(input, "RstWidenSamplesTo8::create()")) return nullptr;
  return rst_create_end(new (std::nothrow) RstWidenSamplesTo8(input, stretch), guard);
}

void RstWidenSamplesTo8::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 8;
}

bool RstWidenSamplesTo8::initiate() {
  const RstHeader h(*link());
  const unsigned bits = h.bits_per_sample;
  per_byte_ = 8 / bits;
  const std::uint32_t n = h.samples_per_pixel * h.width;  // fits: checked by create
  // Five 2-bit samples give one full byte and a rest of 1.
  full_bytes_ = n / per_byte_;
  rest_ = n % per_byte_;
  line_bytes_ = n;
  input_line_bytes_ = link()->line_bytes();
  // The widening reads every byte the samples touch whatever the input's
  // line size says.
  const std::size_t bytes =
      std::max<std::size_t>(input_line_bytes_, (std::size_t{n} + per_byte_ - 1) / per_byte_);
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWidenSamplesTo8::initiate()");
    return false;
  }
  const unsigned largest = (1u << bits) - 1;
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned s = 0; s < per_byte_; ++s) {
      const unsigned value = (b >> (8 - bits * (s + 1))) & largest;
      // 255 is a multiple of both 3 and 15, so the stretch is exact: a step is 85 or 17. The 2-bit
      // byte 0xB4 holds 2, 3, 1, 0 and becomes 170, 255, 85, 0.
      table_[b][s] = static_cast<std::uint8_t>(stretch_ ? value * 255 / largest : value);
    }
  }
  return true;
}

unsigned RstWidenSamplesTo8::read(void* line) {
  if (link()->read(input_line_.get()) != input_line_bytes_) return 0;
  auto* out = static_cast<std::uint8_t*>(line);
  const std::uint8_t* in = input_line_.get();
  for (std::uint32_t i = 0; i < full_bytes_; ++i)
    std::memcpy(out + std::size_t{i} * per_byte_, table_[in[i]], per_byte_);
  // Copies only the samples inside the width, so pad bits never reach the output.
  if (rest_ != 0) std::memcpy(out + std::size_t{full_bytes_} * per_byte_, table_[in[full_bytes_]], rest_);
  return line_bytes_;
}
