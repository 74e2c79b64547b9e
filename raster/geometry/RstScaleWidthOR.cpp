/*
 * Builds and runs the bilevel width reducers. Both create() methods go through create_span(),
 * which returns the input, refuses it, hands an enlargement to the nearest-neighbour scaler or
 * makes a new node. initiate() has to fill the boundary table before scale() can run, since
 * scale() takes the span of each target pixel from it and asks span_has() for the bit that decides
 * the pixel.
 */
#include "raster/geometry/RstScaleWidthOR.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleWidthNN.h"

namespace {

template <class Make>
RstRead* create_span(RstRead* node, int width, const char* text, Make make) {
  // Both sides are widened to 64 bits so that a negative width cannot match a large unsigned one.
  // -9 on a source of 9 goes on and becomes a mirror.
  return rst_scale_create(
      node, width, text, [&](const RstHeader& h) { return int64_t{width} == int64_t{h.width}; },
      [&](const RstHeader& h) {
        if (rst_scale_depth(h) != RstScaleDepth::kBit) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        // The limit keeps the step computation in initiate() within 32 bits: 524,287 x 4096 is
        // 2,147,479,552, and one pixel more would overflow.
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(rst_scale_abs(width))) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (rst_scale_abs(width) > int64_t{h.width}) return RstScaleWidthNN::create(node, width);
        if (!rst_scale_rows_fit(node, h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        return rst_scale_made(make());
      });
}

// True when a bit of s in [a, b) (b > a) equals `look_for`.
inline bool span_has(const uint8_t* s, uint32_t a, uint32_t b, uint8_t look_for) {
  // The flip turns the sought bits into 1s, so one test serves both values. For a = 10 and b = 13,
  // head is 0x3F and tail 0xF8; together they leave 0x38, the pixels 10 to 12 in byte 1.
  const uint8_t flip = look_for ? 0x00 : 0xFF;
  const uint32_t first = a >> 3;
  const uint32_t last = (b - 1) >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (a & 7));
  const auto tail = static_cast<uint8_t>(0xFF00u >> (((b - 1) & 7) + 1));
  if (first == last) return ((s[first] ^ flip) & head & tail) != 0;
  if ((s[first] ^ flip) & head) return true;
  for (uint32_t k = first + 1; k < last; ++k) {
    if (s[k] ^ flip) return true;
  }
  return ((s[last] ^ flip) & tail) != 0;
}

}  // namespace

RstRead* RstScaleWidthOR::create(RstRead* input, int width) {
  return create_span(input, width, "RstScaleWidthOR::create()",
                     [&] { return new (std::nothrow) RstScaleWidthOR(input, width); });
}

RstRead* RstScaleWidthAND::create(RstRead* input, int width) {
  return create_span(input, width, "RstScaleWidthAND::create()",
                     [&] { return new (std::nothrow) RstScaleWidthAND(input, width); });
}

bool RstScaleWidthSpan::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_]);
  bounds_.reset(new (std::nothrow) int32_t[uint64_t{target_width_} + 1]);
  if (!line_ || !bounds_) {
    line_.reset();
    bounds_.reset();
    rst_report(RST_STATUS_NO_MEMORY, initiate_text_);
    return false;
  }
  // Boundary i is i x W / w rounded half up, running down from W for a
  // mirrored line. A reduction's step is at least one source pixel, so every
  // span holds a bit; the clamp keeps a rounding slip inside the line.
  const int64_t w = source_width_;
  // From 10 pixels to 4 the step is 10240, or 2.5 pixels, and the boundaries are 0, 3, 5, 8, 10.
  // For -4 the same values come in reverse.
  const int64_t c = static_cast<int32_t>(w * 4096) / width_;
  int64_t d = (width_ < 0 ? w : 0) * 4096 + 2048;
  for (uint32_t i = 0; i <= target_width_; ++i, d += c) {
    int64_t b = d >> 12;
    if (b < 0) b = 0;
    if (b > w) b = w;
    bounds_[i] = static_cast<int32_t>(b);
  }
  return true;
}

unsigned RstScaleWidthSpan::scale(void* line, uint8_t look_for) {
  if (link()->read(line_.get()) != input_line_bytes_) return 0;
  const uint8_t* src = line_.get();
  const int32_t* bound = bounds_.get();
  auto* out = static_cast<uint8_t*>(line);
  const bool mirrored = width_ < 0;
  // The verdict for OR is "a 1 found", for AND "no 0 found".
  const uint8_t found_means = look_for;
  uint32_t acc = 0;
  uint32_t i = 0;
  for (; i < target_width_; ++i) {
    uint32_t a = static_cast<uint32_t>(bound[i]);
    uint32_t b = static_cast<uint32_t>(bound[i + 1]);
    // A mirrored table runs downwards, and span_has() needs a < b.
    if (mirrored) std::swap(a, b);
    const bool found = b > a && span_has(src, a, b, look_for);
    const uint32_t v = found ? found_means : 1u - found_means;
    acc = (acc << 1) | v;
    if ((i & 7) == 7) {
      out[i >> 3] = static_cast<uint8_t>(acc);
      acc = 0;
    }
  }
  // Left-aligns the last pixels and leaves the pad bits 0: five set pixels give 0x1F << 3 = 0xF8.
  // With no remainder nothing is written, as the line is already full.
  if (const uint32_t r = i & 7; r != 0) out[i >> 3] = static_cast<uint8_t>(acc << (8 - r));
  return output_line_bytes_;
}
