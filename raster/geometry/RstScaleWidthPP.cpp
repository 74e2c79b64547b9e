/*
 * Scales 8-bit lines in width by area-weighted means, in fixed point with 4096 units to a source
 * pixel. RstScaleWidthPP::create() picks a direction, create_direction() picks the class for the
 * pixel size, and create_depth() checks the input and makes the node. initiate() then allocates
 * the line buffer and builds a table of pixel shares. After that, each read takes one input line
 * and applies the table through enlarge() or reduce(), which return 0 when the input line is
 * short.
 */
#include "raster/geometry/RstScaleWidthPP.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleWidthIAR.h"

namespace {

// The create of one depth and direction of change.
template <class Make>
RstRead* create_depth(RstRead* node, int width, bool enlarge, RstScaleDepth depth,
                      bool check_colormap, const char* text, Make make) {
  return rst_scale_create(
      node, width, text, [&](const RstHeader& h) { return int64_t{width} == int64_t{h.width}; },
      [&](const RstHeader& h) {
        const int64_t n = rst_scale_abs(width);
        // Only the wrong direction is refused. |width| equal to the source width passes for both,
        // which is how a pure mirror gets through.
        if (enlarge ? n < h.width : n > h.width) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        // The samples of a colour-mapped line are indices, and the mean of two indices can name an
        // unrelated colour.
        if (rst_scale_depth(h) != depth || (check_colormap && h.colormap) ||
            !rst_scale_rows_fit(node, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        // The size limit lets W x 4096 fit a signed 32-bit value. The step limit keeps the step
        // from becoming 0 in steep enlargements. In steep reductions it bounds the sums in
        // reduce(): at 2056:1 a span of samples of 255 adds up to 255 x 4096 x 2056 =
        // 2,147,450,880.
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(n) ||
            !rst_scale_projection_step_ok(h.width, n)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

// The generic create of one direction of change: the range check, then the
// per-depth create.
template <class E8, class E24, class E32>
RstRead* create_direction(RstRead* input, int width, bool enlarge, const char* text) {
  // The input is never returned at this level. Its own width is left to the per-depth create, so a
  // form with no such class is refused here even when the width would not change.
  return rst_scale_create(
      input, width, text, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        const int64_t n = rst_scale_abs(width);
        if (enlarge ? n < h.width : n > h.width) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_by_bytes<E8, E24, E32>(input, h, width, text);
      });
}

}  // namespace

RstRead* RstScaleWidthPP::create(RstRead* input, int width) {
  static const char* const kText = "RstScaleWidthPP::create()";
  return rst_scale_create(
      input, width, kText, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) {
        const int64_t n = rst_scale_abs(width);
        if (h.width < n) return RstScaleWidthPPE::create(input, width);
        // The sign has to be tested first, because a negative width in the unsigned remainder
        // would turn into a huge divisor. A source of 12 goes to PPR for 5 and for -4, and to
        // RstScaleWidthIAR with factor 3 for 4.
        if (width < 0 || h.width % width != 0) return RstScaleWidthPPR::create(input, width);
        return RstScaleWidthIAR::create(input, h.width / static_cast<uint32_t>(width));
      });
}

RstRead* RstScaleWidthPPE::create(RstRead* input, int width) {
  return create_direction<RstScaleWidthPPE8, RstScaleWidthPPE24, RstScaleWidthPPE32>(
      input, width, true, "RstScaleWidthPPE::create()");
}

RstRead* RstScaleWidthPPR::create(RstRead* input, int width) {
  return create_direction<RstScaleWidthPPR8, RstScaleWidthPPR24, RstScaleWidthPPR32>(
      input, width, false, "RstScaleWidthPPR::create()");
}

RstRead* RstScaleWidthPPE8::create(RstRead* input, int width) {
  return create_depth(input, width, true, RstScaleDepth::kGrey, true, "RstScaleWidthPPE8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPE8(input, width); });
}

RstRead* RstScaleWidthPPE24::create(RstRead* input, int width) {
  return create_depth(input, width, true, RstScaleDepth::kRgb, false,
                      "RstScaleWidthPPE24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPE24(input, width); });
}

RstRead* RstScaleWidthPPE32::create(RstRead* input, int width) {
  return create_depth(input, width, true, RstScaleDepth::kRgba, false,
                      "RstScaleWidthPPE32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPE32(input, width); });
}

RstRead* RstScaleWidthPPR8::create(RstRead* input, int width) {
  return create_depth(input, width, false, RstScaleDepth::kGrey, true,
                      "RstScaleWidthPPR8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPR8(input, width); });
}

RstRead* RstScaleWidthPPR24::create(RstRead* input, int width) {
  return create_depth(input, width, false, RstScaleDepth::kRgb, false,
                      "RstScaleWidthPPR24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPR24(input, width); });
}

RstRead* RstScaleWidthPPR32::create(RstRead* input, int width) {
  return create_depth(input, width, false, RstScaleDepth::kRgba, false,
                      "RstScaleWidthPPR32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthPPR32(input, width); });
}

// The product is made signed before the division so that a negative width gives a negative step:
// 10 to 4 is 10240 and 10 to -4 is -10240. mean_ is computed from step_, so step_ has to stay
// declared before it.
RstScaleWidthPP::RstScaleWidthPP(RstRead* input, int32_t width)
    : RstScaleWidth(input, width),
      width_(width),
      step_(static_cast<int32_t>(source_width_ * 4096u) / width),
      mean_(static_cast<uint32_t>(step_ < 0 ? -step_ : step_)) {}

// The caller passes its own text so that the report names the class whose initiate() failed.
bool RstScaleWidthPP::allocate_line(const char* text) {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  return true;
}

RstScaleWidthPPE::RstScaleWidthPPE(RstRead* input, int32_t width, uint32_t pixel_bytes)
    : RstScaleWidthPP(input, width), pixel_bytes_(pixel_bytes) {}

bool RstScaleWidthPPE::initiate() {
  static const char* const kText = "RstScaleWidthPPE::initiate()";
  taps_.reset(new (std::nothrow) Tap[target_width_]);
  if (!taps_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  if (!allocate_line(kText)) return false;
  // Span j starts at b: j x step from the left edge, or for a mirrored line
  // (j + 1) x |step| left of the right edge.
  const uint32_t span = mean_.total();
  // From 2 pixels to 3 the step is 2730. Spans start at 0, 2730 and 5460; the first and last lie
  // inside one pixel and get share 2730, while the middle one gets 1366 and leaves 1364 for its
  // right neighbour.
  int64_t b = step_ > 0 ? 0 : int64_t{source_width_} * 4096 + step_;
  for (uint32_t j = 0; j < target_width_; ++j, b += step_) {
    const auto first = static_cast<uint32_t>(b >> 12);
    const auto share = static_cast<uint32_t>((int64_t{first} + 1) * 4096 - b);
    taps_[j] = {first * pixel_bytes_, share < span ? share : span};
  }
  return true;
}

template <uint32_t N>
unsigned RstScaleWidthPPE::enlarge(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const Tap* tap = taps_.get();
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t span = mean_.total();
  for (uint32_t j = 0; j < target_width_; ++j, out += N) {
    const uint8_t* a = src + tap[j].offset;
    const uint32_t share = tap[j].share;
    // Copying is needed here, not just quicker: for a span in the last source pixel, the neighbour
    // read below would lie past the end of the line. The step is truncated, so a span never runs
    // beyond the right edge.
    if (share == span) {
      for (uint32_t k = 0; k < N; ++k) out[k] = a[k];
    } else {
      const uint32_t rest = span - share;
      for (uint32_t k = 0; k < N; ++k) {
        // An enlarging step is at most 4096, so a span touches two pixels at most. The weights add
        // up to the span and keep the mean within a byte: 100 and 200 with shares 1366 and 1364
        // give 409400 / 2730, rounded to 150.
        out[k] = static_cast<uint8_t>(mean_(share * a[k] + rest * a[N + k]));
      }
    }
  }
  return output_line_bytes_;
}

bool RstScaleWidthPPR::make_table(int source_width, int width, std::vector<int32_t>& table) {
  static const char* const kText = "RstScaleWidthPPR::make_table()";
  const int64_t n = rst_scale_abs(width);
  // The method is public and static, so it repeats the checks that the creates make. They have to
  // come before the 32-bit product and the division by width below.
  if (!rst_scale_size_ok(source_width) || !rst_scale_size_ok(n) || n > source_width ||
      !rst_scale_projection_step_ok(source_width, n)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return false;
  }
  // resize() throws when memory runs out; the exception is turned into a report and a false
  // return, like the other allocations here.
  try {
    table.resize(static_cast<size_t>(2 * n));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  const int32_t whole = source_width * 4096;
  const int32_t step = whole / width;
  for (int32_t j = 0; j < n; ++j) {
    // For a mirrored line, s is still the left end of the span and e the right end; only the order
    // of the spans is reversed.
    const int32_t s = width > 0 ? j * step : whole + (j + 1) * step;
    const int32_t e = s + (width > 0 ? step : -step);
    // From 10 to 4 the step is 10240. Span 0 runs from 0 to 10240 and gets 4096 and 2048; span 1
    // runs on to 20480 and gets 2048 and 0.
    table[2 * j] = ((s >> 12) + 1) * 4096 - s;
    table[2 * j + 1] = e & 4095;
  }
  return true;
}

bool RstScaleWidthPPR::initiate() {
  if (!allocate_line("RstScaleWidthPPR::initiate()")) return false;
  return make_table(static_cast<int>(source_width_), width_, shares_);
}

// Each span is summed as a first pixel times its lead share, whole pixels times 4096, and a last
// pixel times its tail share. For 10 to 4, samples 10, 20, 30 under span 0 give 40960 + 81920 +
// 61440 = 184320, and divided by 10240 that is 18.
template <uint32_t N>
unsigned RstScaleWidthPPR::reduce(void* line) {
  if (!read_input()) return 0;
  const uint8_t* src = line_.get();
  const int32_t* share = shares_.data();
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t span = mean_.total();
  // Spans walk from the left edge rightwards, or for a mirrored line from
  // the right edge leftwards; inside a span the pixels are summed left to
  // right either way.
  auto s = static_cast<uint32_t>(step_ > 0 ? 0 : int64_t{source_width_} * 4096 + step_);
  // s follows the same truncated step as make_table(), which keeps it in line with the shares. For
  // a mirrored line the negative step is added in unsigned arithmetic, which wraps and so
  // subtracts correctly.
  for (uint32_t j = 0; j < target_width_; ++j, out += N, share += 2, s += step_) {
    const uint32_t first = s >> 12;
    const uint32_t last = (s + span) >> 12;
    const uint8_t* a = src + first * N;
    const uint8_t* end = src + last * N;
    const auto lead = static_cast<uint32_t>(share[0]);
    const auto tail = static_cast<uint32_t>(share[1]);
    uint32_t sum[N];
    for (uint32_t k = 0; k < N; ++k) sum[k] = a[k] * lead;
    for (const uint8_t* p = a + N; p < end; p += N) {
      for (uint32_t k = 0; k < N; ++k) sum[k] += uint32_t{p[k]} << 12;
    }
    // With a tail of 0 the span ends on a pixel boundary, and end may then point just past the
    // line, so it must not be read.
    if (tail != 0) {
      for (uint32_t k = 0; k < N; ++k) sum[k] += end[k] * tail;
    }
    for (uint32_t k = 0; k < N; ++k) out[k] = static_cast<uint8_t>(mean_(sum[k]));
  }
  return output_line_bytes_;
}

// The inline read() methods in the header call these templates, but their bodies are visible only
// here. A class with another pixel size needs its own line, or it will not link.
template unsigned RstScaleWidthPPE::enlarge<1>(void*);
template unsigned RstScaleWidthPPE::enlarge<3>(void*);
template unsigned RstScaleWidthPPE::enlarge<4>(void*);
template unsigned RstScaleWidthPPR::reduce<1>(void*);
template unsigned RstScaleWidthPPR::reduce<3>(void*);
template unsigned RstScaleWidthPPR::reduce<4>(void*);
