#include "raster/geometry/RstClipWidth.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"

namespace {
constexpr const char* kCreate = "RstClipWidth::create()";
}  // namespace

RstRead* RstClipWidth::create(RstRead* node, uint32_t x, uint32_t w) {
  if (!node || w == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*node);
  if (x == 0 && w >= h.width) return node;
  RstCreateGuard guard(node);
  if (x >= h.width) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const bool one_bit = h.bits_per_sample == 1 && h.samples_per_pixel == 1;
  const bool run_length = h.encode_type == RstEncodeType::kRunLength;
  if ((h.encode_type != RstEncodeType::kRaw && !(run_length && one_bit)) ||
      h.sample_format != RstSampleFormat::kUnsigned) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  const uint32_t bits = h.bits_per_sample;
  if (!one_bit && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  const uint64_t bits_per_pixel = uint64_t{bits} * h.samples_per_pixel;
  if (bits_per_pixel == 0 || bits_per_pixel > UINT32_MAX) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow)
                            RstClipWidth(node, x, std::min(w, h.width - x), run_length,
                                         static_cast<uint32_t>(bits_per_pixel)),
                        guard);
}

RstClipWidth::RstClipWidth(RstRead* input, uint32_t x, uint32_t w, bool run_length,
                           uint32_t bits_per_pixel)
    : RstProcess(input), run_length_(run_length), x_(x), w_(w) {
  if (run_length_) {
    out_bytes_ = static_cast<uint32_t>(rle_line_bytes(w));
    return;
  }
  const uint64_t first_bit = uint64_t{x} * bits_per_pixel;
  byte_offset_ = static_cast<uint32_t>(first_bit / 8);
  shift_ = static_cast<uint32_t>(first_bit % 8);
  const uint64_t kept_bits = uint64_t{w} * bits_per_pixel;
  out_bytes_ = static_cast<uint32_t>((kept_bits + 7) / 8);
  if (const unsigned rest = kept_bits % 8) tail_mask_ = static_cast<uint8_t>(0xFF00 >> rest);
}

bool RstClipWidth::initiate() {
  in_bytes_ = link()->line_bytes();
  // A raw input line must hold every kept byte.
  if (!run_length_ && uint64_t{byte_offset_} + out_bytes_ > in_bytes_) {
    rst_report(RST_STATUS_BAD_LINK, "RstClipWidth::initiate()");
    return false;
  }
  buffer_.reset(new (std::nothrow) int32_t[(uint64_t{in_bytes_} + 7) / 8 * 2 + 2]);
  if (!buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstClipWidth::initiate()");
    return false;
  }
  return true;
}

void RstClipWidth::header(RstHeader& header) {
  link()->header(header);
  header.width = w_;
}

unsigned RstClipWidth::read(void* line) {
  if (run_length_) return read_run_length(static_cast<int32_t*>(line));
  if (link()->read(buffer_.get()) != in_bytes_) return 0;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer_.get()) + byte_offset_;
  uint8_t* out = static_cast<uint8_t*>(line);
  const uint32_t n = out_bytes_;
  if (shift_ == 0) {
    std::memcpy(out, b, n);
  } else {
    const unsigned s = shift_;
    for (uint32_t k = 0; k + 1 < n; ++k) {
      out[k] = static_cast<uint8_t>((b[k] << s) | (b[k + 1] >> (8 - s)));
    }
    const bool more = uint64_t{byte_offset_} + n < in_bytes_;
    out[n - 1] = static_cast<uint8_t>((b[n - 1] << s) | (more ? b[n] >> (8 - s) : 0));
  }
  out[n - 1] &= tail_mask_;
  return n;
}

unsigned RstClipWidth::read_run_length(int32_t* out) {
  const unsigned n = link()->read(buffer_.get());
  if (n == 0 || n > in_bytes_) return 0;
  const uint32_t room = out_bytes_ / 8 - 1;
  RstRLELine runs(buffer_.get(), n);
  uint32_t count = 0;
  int32_t first;
  int32_t last;
  const int64_t end = int64_t{x_} + w_ - 1;
  int64_t last_end = -2;
  while (runs.next(first, last) && count < room) {
    const int64_t a = std::max<int64_t>(first, x_);
    const int64_t b = std::min<int64_t>(last, end);
    // Runs outside the kept columns, or behind the run before, are dropped.
    if (a > b || a <= last_end) continue;
    out[2 * count] = static_cast<int32_t>(a - x_);
    out[2 * count + 1] = static_cast<int32_t>(b - x_);
    last_end = b;
    ++count;
  }
  out[2 * count] = kRLEEnd;
  out[2 * count + 1] = kRLEEnd;
  return (count + 1) * 8;
}
