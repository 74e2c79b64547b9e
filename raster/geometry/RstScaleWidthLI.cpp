/*
 * Scales the width of 8-bit raw lines by blending two neighbouring source pixels for each target
 * pixel. The general create picks a class by pixel size, and that class's create checks the form
 * and the sizes before it builds a node. initiate() must run before the first read: it allocates
 * the padded line buffer and turns the widths into a table of byte offsets and weights. Each read
 * then fetches one input line into the buffer, refreshes its margins and walks the table.
 */
#include "raster/geometry/RstScaleWidthLI.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// The constructors are protected, so each class passes its own `new` as `make`, which runs only
// after the checks have passed.
template <class Make>
RstRead* create_depth(RstRead* node, int width, RstScaleDepth depth, bool check_colormap,
                      const char* text, Make make) {
  // The signed comparison keeps a mirrored line of unchanged width apart: -100 differs from 100,
  // so it still gets a node.
  return rst_scale_create(
      node, width, text, [&](const RstHeader& h) { return int64_t{width} == int64_t{h.width}; },
      [&](const RstHeader& h) {
        // Blending two colour map indices would give an unrelated index, hence the colour map
        // check for grey lines.
        if (rst_scale_depth(h) != depth || (check_colormap && h.colormap) ||
            !rst_scale_rows_fit(node, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(rst_scale_abs(width))) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleWidthLI::create(RstRead* input, int width) {
  static const char* const kText = "RstScaleWidthLI::create()";
  // The shortcut is off here, so the form is judged first; the depth create then returns the input
  // for an unchanged width.
  return rst_scale_create(
      input, width, kText, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        return rst_scale_by_bytes<RstScaleWidthLI8, RstScaleWidthLI24, RstScaleWidthLI32>(
            input, h, width, kText);
      });
}

RstRead* RstScaleWidthLI8::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kGrey, true, "RstScaleWidthLI8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthLI8(input, width); });
}

RstRead* RstScaleWidthLI24::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kRgb, false, "RstScaleWidthLI24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthLI24(input, width); });
}

RstRead* RstScaleWidthLI32::create(RstRead* input, int width) {
  return create_depth(input, width, RstScaleDepth::kRgba, false, "RstScaleWidthLI32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthLI32(input, width); });
}

bool RstScaleWidthLI::make_table(int source_width, int width, unsigned pixel_bytes,
                                 std::vector<uint32_t>& table) {
  static const char* const kText = "RstScaleWidthLI::make_table()";
  const int64_t n = rst_scale_abs(width);
  // The offsets, two margin pixels included, must fit the 20 upper bits.
  if (!rst_scale_size_ok(source_width) || !rst_scale_size_ok(n) || pixel_bytes == 0 ||
      uint64_t{pixel_bytes} * (uint64_t(source_width) + 2) >= (uint64_t{1} << 20)) {
    // At 4 bytes per pixel the widest source is 262,141 pixels: 4 x 262,143 = 1,048,572, just
    // below 2^20.
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return false;
  }
  try {
    table.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  // entry = x + 1 in 12-bit fixed point (x measured between pixel centres),
  // so entry >> 12 is the left tap counted from the left margin pixel.
  const int64_t a = int64_t{source_width} * 4096;
  const int64_t e = a / width;
  // Scaling 2 pixels to 4 gives e = 2048 and f = 3072, so the entries are 3072, 5120, 7168 and
  // 9216: left taps 0, 1, 1, 2 with right weights 3/4, 1/4, 3/4, 1/4. For -4 the step is negative
  // and f = 9216, which gives the same entries in reverse.
  const int64_t f = e / 2 + (width > 0 ? 2048 : a + 2048);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t entry = f + i * e;
    // The offset is scaled to bytes but the weight is not: 5120 at 3 bytes per pixel becomes 3 x
    // 4096 + 1024.
    table[static_cast<size_t>(i)] =
        static_cast<uint32_t>(pixel_bytes * (entry >> 12) * 4096 + (entry & 4095));
  }
  return true;
}

RstScaleWidthLI::RstScaleWidthLI(RstRead* input, int32_t width, uint32_t pixel_bytes)
    : RstScaleWidth(input, width), width_(width), pixel_bytes_(pixel_bytes) {}

bool RstScaleWidthLI::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_ + 2 * pixel_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthLI::initiate()");
    return false;
  }
  return make_table(static_cast<int>(source_width_), width_, pixel_bytes_, table_);
}

template <uint32_t N>
unsigned RstScaleWidthLI::interpolate(void* line) {
  uint8_t* buf = line_.get();
  // The input lands one pixel into the buffer, leaving room for the left margin. A short line
  // returns 0 before `line` is touched.
  if (link()->read(buf + N) != input_line_bytes_) return 0;
  // Edge replication: the margins repeat the first and the last pixel.
  const uint32_t end = N + source_width_ * N;
  for (uint32_t k = 0; k < N; ++k) {
    buf[k] = buf[N + k];
    buf[end + k] = buf[end - N + k];
  }
  const uint32_t* entry = table_.data();
  auto* out = static_cast<uint8_t*>(line);
  for (uint32_t i = 0; i < target_width_; ++i, out += N) {
    const uint8_t* left = buf + (entry[i] >> 12);
    const uint32_t t = entry[i] & 4095;
    const uint32_t u = 4096 - t;
    for (uint32_t k = 0; k < N; ++k) {
      // The weights add up to 4096, so the result stays within a byte. Left 10 and right 20 with t
      // = 1024 give 51200 + 2048 = 53248, and >> 12 makes that 13 (12.5 rounded up).
      out[k] = static_cast<uint8_t>((t * left[N + k] + u * left[k] + 2048) >> 12);
    }
  }
  return output_line_bytes_;
}

// The template body is visible only here, while the read() methods in the header call it, so each
// pixel size they use must be instantiated.
template unsigned RstScaleWidthLI::interpolate<1>(void*);
template unsigned RstScaleWidthLI::interpolate<3>(void*);
template unsigned RstScaleWidthLI::interpolate<4>(void*);
