/*
 * Turns interleaved three-byte Lab pixels into a one-byte mask, pulling one input line for each
 * line read. create checks the input's header and builds the node, initiate checks the line size
 * and allocates the line buffer, and read fills that buffer from the input and classifies its
 * pixels. The radius is squared once in the constructor, so the pixel loop compares integers and
 * needs no root. initiate has to succeed before read, which writes into the buffer it allocates.
 */
#include "raster/color/RstConvertBits24To8.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr const char* kCreate = "RstConvertBits24To8::create()";
constexpr const char* kInitiate = "RstConvertBits24To8::initiate()";

// The neutral point (a* = 0, b* = 0) of the 8-bit ITU Lab encoding.
constexpr int kNeutralA = 128;
constexpr int kNeutralB = 96;

// radius x radius without overflow: every distance of two codes is below 2^17,
// so a larger square is as good as infinite.
std::uint32_t squared(int radius) {
  // Widening before llabs keeps the most negative int valid, and its square, 2^62, still fits 64
  // bits. A radius of 70000 squares to 4900000000 and is clamped to 4294967295.
  const std::uint64_t r = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(radius)));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(r * r, 0xFFFFFFFFu));
}

}  // namespace

RstRead* RstConvertBits24To8::create(RstRead* input, std::uint8_t l_limit, int radius,
                                     std::uint8_t outside, std::uint8_t inside) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 3 ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw ||
      !h.color_type || !h.color_type->is_lab() || h.colormap || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) RstConvertBits24To8(
                            input, l_limit, radius, outside, inside)),
                        guard);
}

RstConvertBits24To8::RstConvertBits24To8(RstRead* input, std::uint8_t l_limit, int radius,
                                         std::uint8_t outside, std::uint8_t inside)
    : RstProcess(input),
      l_limit_(l_limit),
      radius_squared_(squared(radius)),
      outside_(outside),
      inside_(inside),
      width_(RstHeader(*input).width) {}

bool RstConvertBits24To8::initiate() {
  in_line_bytes_ = link()->line_bytes();
  // The pixels of a line must all be in what the input delivers.
  if (std::uint64_t{in_line_bytes_} < std::uint64_t{width_} * 3) {
    rst_report(RST_STATUS_BAD_LINK, kInitiate);
    return false;
  }
  line_.reset(new (std::nothrow) std::uint8_t[in_line_bytes_ == 0 ? 1 : in_line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  return true;
}

void RstConvertBits24To8::header(RstHeader& header) {
  link()->header(header);
  header.samples_per_pixel = 1;
  header.color_type = RstColorType::lstar();
}

unsigned RstConvertBits24To8::read(void* line) {
  // A short line returns 0 before the caller's buffer is touched.
  if (link()->read(line_.get()) != in_line_bytes_) return 0;
  const std::uint8_t* in = line_.get();
  std::uint8_t* out = static_cast<std::uint8_t*>(line);
  // Bytes after the last pixel of a longer input line are ignored.
  for (std::uint32_t x = 0; x < width_; ++x, in += 3) {
    const int da = in[1] - kNeutralA;
    const int db = in[2] - kNeutralB;
    const auto distance = static_cast<std::uint32_t>(db * db + da * da);
    // Both tests are strict. With limit 155 and radius 25, (100, 130, 90) has distance 36 + 4 =
    // 40, below 625, and gives inside_; (100, 153, 96) has exactly 625 and gives outside_.
    out[x] = in[0] < l_limit_ && distance < radius_squared_ ? inside_ : outside_;
  }
  return width_;
}
