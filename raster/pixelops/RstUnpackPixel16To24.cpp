#include "raster/pixelops/RstUnpackPixel16To24.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {
constexpr const char* kCreate = "RstUnpackPixel16To24::create";
}  // namespace

std::uint32_t RstUnpackPixel16To24::mask_shift(std::uint16_t mask) {
  return mask == 0 ? 16 : static_cast<std::uint32_t>(__builtin_ctz(mask));
}

std::uint32_t RstUnpackPixel16To24::mask_span(std::uint16_t mask) {
  if (mask == 0) return 0;
  const std::uint32_t highest = 31 - static_cast<std::uint32_t>(__builtin_clz(mask));
  return highest - mask_shift(mask) + 1;
}

RstRead* RstUnpackPixel16To24::create(RstRead* input, std::uint16_t red_mask,
                                      std::uint16_t green_mask, std::uint16_t blue_mask) {
  RstCreateGuard guard(input);
  const std::uint16_t masks[3] = {red_mask, green_mask, blue_mask};
  // A channel wider than 8 bits would need a negative scale: it has no byte
  // to land in.
  const bool too_wide =
      mask_span(red_mask) > 8 || mask_span(green_mask) > 8 || mask_span(blue_mask) > 8;
  if (!input || (red_mask & green_mask & blue_mask) != 0 ||
      (red_mask | green_mask | blue_mask) == 0 || too_wide) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  // The packed line is the input's line; every pixel needs its two bytes in it.
  const std::uint64_t packed_bytes = 2 * std::uint64_t{h.width};
  if (h.encode_type != RstEncodeType::kRaw || h.samples_per_pixel != 3 ||
      input->line_bytes() < packed_bytes || 3 * std::uint64_t{h.width} > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstUnpackPixel16To24(input, masks), guard);
}

RstUnpackPixel16To24::RstUnpackPixel16To24(RstRead* input, const std::uint16_t masks[3])
    : RstProcess(input), masks_{masks[0], masks[1], masks[2]} {
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t shift = mask_shift(masks_[c]);
    const std::uint32_t scale = masks_[c] == 0 ? 0 : 8 - mask_span(masks_[c]);
    // ((w & mask) >> shift) << scale, taken apart over the two bytes of w:
    // masking, shifting and the cut to 8 bits all distribute over the OR of
    // the low and the high byte's parts.
    for (std::uint32_t b = 0; b < 256; ++b) {
      low_[c][b] = static_cast<std::uint8_t>(((b & masks_[c]) >> shift) << scale);
      high_[c][b] = static_cast<std::uint8_t>((((b << 8) & masks_[c]) >> shift) << scale);
    }
  }
}

void RstUnpackPixel16To24::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 8;
}

bool RstUnpackPixel16To24::initiate() {
  width_ = RstHeader(*link()).width;
  line_bytes_ = 3 * width_;  // fits: checked by create
  packed_line_bytes_ = link()->line_bytes();
  packed_line_.reset(new (std::nothrow)
                         std::uint8_t[packed_line_bytes_ == 0 ? 1 : packed_line_bytes_]);
  if (!packed_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstUnpackPixel16To24::initiate()");
    return false;
  }
  return true;
}

unsigned RstUnpackPixel16To24::read(void* line) {
  if (link()->read(packed_line_.get()) != packed_line_bytes_) return 0;
  const std::uint8_t* in = packed_line_.get();
  auto* out = static_cast<std::uint8_t*>(line);
  for (std::uint32_t x = 0; x < width_; ++x, in += 2, out += 3) {
    const std::uint8_t lo = in[0];
    const std::uint8_t hi = in[1];
    out[0] = low_[0][lo] | high_[0][hi];
    out[1] = low_[1][lo] | high_[1][hi];
    out[2] = low_[2][lo] | high_[2][hi];
  }
  return line_bytes_;
}
