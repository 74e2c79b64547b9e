/*
 * Scales the width of raw lines by copying, for each target pixel, one source pixel chosen in
 * advance. The general create selects a class by depth, and that class's create checks form and
 * sizes before it builds a node. initiate() must run before the first read: it allocates the line
 * buffer and fills the position table, in bit indices for 1-bit lines and byte offsets for the
 * others. Each read fetches one input line into the buffer and gathers the target pixels through
 * the table into the caller's line.
 */
#include "raster/geometry/RstScaleWidthNN.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// The create of one depth.
template <class Make>
RstRead* create_depth(RstRead* node, int width, RstScaleDepth depth, const char* text, Make make) {
  // Only a positive width equal to the source's returns the input. The same width with a minus
  // sign goes on to build a mirroring node.
  return rst_scale_create(
      node, width, text, [&](const RstHeader& h) { return int64_t{width} == int64_t{h.width}; },
      [&](const RstHeader& h) {
        if (rst_scale_depth(h) != depth) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        // The limit keeps width x 4096 within a signed 32-bit value: 524,287 x 4096 =
        // 2,147,479,552, just under 2^31. initiate() relies on this when it computes the step.
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(rst_scale_abs(width))) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        // The table indexes whole rows.
        if (!rst_scale_rows_fit(node, h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleWidthNN::create(RstRead* input, int width) {
  static const char* const kText = "RstScaleWidthNN::create()";
  // The predicate returns false even for an unchanged width, so an unsupported form is refused
  // here at any width. A supported one gets its input back from the depth create.
  return rst_scale_create(
      input, width, kText, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        switch (rst_scale_depth(h)) {
          case RstScaleDepth::kBit:
            return RstScaleWidthNN1::create(input, width);
          case RstScaleDepth::kGrey:
            return RstScaleWidthNN8::create(input, width);
          case RstScaleDepth::kRgb:
            return RstScaleWidthNN24::create(input, width);
          case RstScaleDepth::kRgba:
            return RstScaleWidthNN32::create(input, width);
          default:
            return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        }
      });
}

RstRead* RstScaleWidthNN1::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kBit, "RstScaleWidthNN1::create()",
                      [&] { return new (std::nothrow) RstScaleWidthNN1(input, width); });
}

RstRead* RstScaleWidthNN8::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kGrey, "RstScaleWidthNN8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthNN8(input, width); });
}

RstRead* RstScaleWidthNN24::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kRgb, "RstScaleWidthNN24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthNN24(input, width); });
}

RstRead* RstScaleWidthNN32::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kRgba, "RstScaleWidthNN32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthNN32(input, width); });
}

// width_ keeps the sign, which initiate() needs for the direction of the step and the starting
// edge.
RstScaleWidthNN::RstScaleWidthNN(RstRead* input, int32_t width, uint32_t pixel_bytes)
    : RstScaleWidth(input, width), width_(width), pixel_bytes_(pixel_bytes) {}

bool RstScaleWidthNN::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_]);
  positions_.reset(new (std::nothrow) uint32_t[target_width_]);
  // If either allocation fails, both buffers are released, so a failed call leaves no half-built
  // state.
  if (!line_ || !positions_) {
    line_.reset();
    positions_.reset();
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthNN::initiate()");
    return false;
  }
  // Target pixel i takes the source pixel under its centre: c source units
  // per target pixel, starting half a step in (from the right edge for a
  // mirrored line). The clamp only matters for enlargements beyond 4096:1,
  // where the truncated step is 0.
  // Kept in 64 bits: the step past the last pixel may leave 32.
  const int64_t w = source_width_;
  // Scaling 5 pixels to 3 gives c = 20480 / 3 = 6826 and d = 3413, 10239, 17065, so the source
  // pixels are 0, 2 and 4. For -3, c is -6826 and d starts at 17067, which gives 4, 2 and 0.
  const int64_t c = static_cast<int32_t>(w * 4096) / width_;
  int64_t d = c / 2 + (width_ < 0 ? w * 4096 : 0);
  // Bit indices stay unscaled, while at 3 bytes per pixel source pixel 2 is stored as offset 6.
  const uint32_t scale = pixel_bytes_ == 0 ? 1 : pixel_bytes_;
  for (uint32_t i = 0; i < target_width_; ++i, d += c) {
    int64_t p = d >> 12;
    if (p < 0) p = 0;
    // A mirrored line whose step is 0 or -1 starts with d at w x 4096, as c / 2 is then 0. That
    // puts p at w, one past the last pixel, and this brings it back.
    if (p > w - 1) p = w - 1;
    positions_[i] = static_cast<uint32_t>(p) * scale;
  }
  return true;
}

// Gathers the target bits one by one through the table and packs them eight to a byte, the
// leftmost pixel in the highest bit.
unsigned RstScaleWidthNN1::read(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const uint32_t* p = positions_.get();
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t n = target_width_;
  const uint32_t whole = n / 8;
  // Source bit q moved to the top of a byte, then to target bit j.
  auto bit = [src](uint32_t q) { return static_cast<uint32_t>(src[q >> 3] << (q & 7)) & 0x80u; };
  for (uint32_t k = 0; k < whole; ++k, p += 8) {
    out[k] =
        static_cast<uint8_t>(bit(p[0]) | bit(p[1]) >> 1 | bit(p[2]) >> 2 | bit(p[3]) >> 3 |
                             bit(p[4]) >> 4 | bit(p[5]) >> 5 | bit(p[6]) >> 6 | bit(p[7]) >> 7);
  }
  // Ten target pixels make one whole byte and r = 2: the last two pixels take the top bits and the
  // six pad bits are 0. With r = 0 no further byte is written, as it would lie past the pixel
  // data.
  if (const uint32_t r = n % 8; r != 0) {
    uint32_t b = 0;
    for (uint32_t j = 0; j < r; ++j) b |= bit(p[j]) >> j;
    out[whole] = static_cast<uint8_t>(b);
  }
  return output_line_bytes_;
}

unsigned RstScaleWidthNN8::read(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const uint32_t* p = positions_.get();
  auto* out = static_cast<uint8_t*>(line);
  // The source is the separate line buffer, so a mirrored or enlarged line can be written without
  // overwriting pixels still to be read. Values are copied unblended, which keeps colour map
  // indices valid.
  for (uint32_t i = 0; i < target_width_; ++i) out[i] = src[p[i]];
  return output_line_bytes_;
}

unsigned RstScaleWidthNN24::read(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const uint32_t* p = positions_.get();
  auto* out = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < target_width_; ++i, out += 3) {
    // p[i] is already a byte offset, so it must not be multiplied by 3 again.
    const uint8_t* s = src + p[i];
    out[0] = s[0];
    out[1] = s[1];
    out[2] = s[2];
  }
  return output_line_bytes_;
}

unsigned RstScaleWidthNN32::read(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const uint32_t* p = positions_.get();
  auto* out = static_cast<uint8_t*>(line);
  // As with three bytes, the table holds byte offsets; all four samples of a pixel move together,
  // so the fourth is neither blended nor dropped.
  for (uint32_t i = 0; i < target_width_; ++i, out += 4) std::memcpy(out, src + p[i], 4);
  return output_line_bytes_;
}
