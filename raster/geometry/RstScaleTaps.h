// The pieces the smooth scalers share (cubic convolution, quadratic, and the
// mask-guided cubic): the table of taps and weights per target column, the
// edge copies around a line, the per-column weighted sum over a padded line
// and the per-byte blend of window lines. Every loop is driven by a table
// made once per node; nothing here allocates per line.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight.h"
#include "raster/geometry/RstScaleLineWindow.h"
#include "raster/geometry/RstScaleWidth.h"

// Fills `table` with Taps + 1 entries per target pixel of a scaling from
// `source_width` to `width` (negative: mirrored) at `pixel_bytes` bytes per
// pixel: the byte offset of the first tap, times 4096, in a line buffer that
// starts `lead` pixels before the first source pixel, then the Taps weights
// `weights(fraction, w)` gives for the fraction of the position. The first
// position is step / 2 + `start` (plus source width x 4096 when mirrored),
// step = source width x 4096 / width truncated toward zero; the first tap is
// the padded pixel (position >> 12) - 1. A width of 0 gives the empty table.
// False after -1 `text` when the table cannot be sized, or -2 `text` for
// sizes outside the fixed-point range (a source or target width of 524,288
// or more, or offsets that do not fit 2^31).
template <int Taps, class Weights>
bool rst_scale_tap_table(int source_width, int width, int pixel_bytes, uint32_t lead, int64_t start,
                         Weights weights, std::vector<int32_t>& table, const char* text) {
  const int64_t n = rst_scale_abs(width);
  if (n != 0 && (!rst_scale_size_ok(source_width) || !rst_scale_size_ok(n) || pixel_bytes < 1 ||
                 int64_t{pixel_bytes} * (int64_t{source_width} + 2 * lead) * 4096 > INT32_MAX)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  try {
    table.resize(static_cast<size_t>((Taps + 1) * n));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  if (n == 0) return true;
  const int64_t a = int64_t{source_width} * 4096;
  const int64_t g = a / width;
  int64_t h = g / 2 + (width > 0 ? start : a + start);
  for (int64_t i = 0; i < n; ++i, h += g) {
    int32_t* entry = table.data() + (Taps + 1) * i;
    entry[0] = static_cast<int32_t>(((h >> 12) - 1) * pixel_bytes * 4096);
    weights(static_cast<int32_t>(h & 4095), entry + 1);
  }
  return true;
}

// Copies the first pixel of the `width` pixels of N bytes that start `lead`
// pixels into `line` into the `lead` pixels before them, and the last one
// into the `lead` pixels after them.
template <uint32_t N>
inline void rst_scale_pad_edges(uint8_t* line, uint32_t width, uint32_t lead) {
  uint8_t* first = line + lead * N;
  uint8_t* last = first + (width - 1) * N;
  for (uint32_t p = 1; p <= lead; ++p) {
    for (uint32_t k = 0; k < N; ++k) {
      (first - p * N)[k] = first[k];
      (last + p * N)[k] = last[k];
    }
  }
}

// Target pixels of N bytes from a padded line: pixel i is, per byte, the sum
// of Taps pixels from the table's offset on, weighted and rounded.
template <uint32_t N, int Taps>
inline void rst_scale_apply_taps(const uint8_t* line, const int32_t* table, uint32_t count,
                                 uint8_t* out) {
  for (uint32_t i = 0; i < count; ++i, table += Taps + 1, out += N) {
    const uint8_t* q = line + (table[0] >> 12);
    for (uint32_t k = 0; k < N; ++k) {
      int32_t sum = 0;
      for (int t = 0; t < Taps; ++t) sum += q[k + t * N] * table[1 + t];
      out[k] = rst_scale_round(sum);
    }
  }
}

// Every byte of `out` as the weighted sum of the same byte of the Taps lines,
// rounded.
template <int Taps>
inline void rst_scale_blend_lines(uint8_t* const* lines, const int32_t* w, uint32_t bytes,
                                  uint8_t* out) {
  for (uint32_t i = 0; i < bytes; ++i) {
    int32_t sum = 0;
    for (int t = 0; t < Taps; ++t) sum += lines[t][i] * w[t];
    out[i] = rst_scale_round(sum);
  }
}

// The create of a width scaler for one pixel form, in this order: null
// input or width 0: -2 `text`; not raw 8-bit lines of `depth`, or (with
// `check_colormap`) a colour map: -3 `text`; the source width: the input
// itself; a source or target width of 524,288 or more: -2 `text`; then
// make() gives the node.
template <class Make>
RstRead* rst_scale_width_create(RstRead* input, int width, RstScaleDepth depth, bool check_colormap,
                                const char* text, Make make) {
  return rst_scale_create(
      input, width, text, [](const RstHeader&) { return false; },
      [&](const RstHeader& h) -> RstRead* {
        if (rst_scale_depth(h) != depth || (check_colormap && h.colormap) ||
            !rst_scale_rows_fit(input, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (int64_t{width} == int64_t{h.width}) return input;
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(rst_scale_abs(width))) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

// The create of a height scaler, in this order: null input or height 0: -2
// `text`; the source height: the input itself; a colour map, bits other than
// 8 or coded lines: -3 `text`; a source or target height of 524,288 or
// more: -2 `text`; then make() gives the node. Any number of samples: the
// height scalers treat a line as bytes.
template <class Make>
RstRead* rst_scale_height_create(RstRead* input, uint32_t height, const char* text, Make make) {
  return rst_scale_create(
      input, height, text, [&](const RstHeader& h) { return h.height == height; },
      [&](const RstHeader& h) {
        if (h.colormap || h.bits_per_sample != 8 || h.encode_type != RstEncodeType::kRaw ||
            !rst_scale_rows_fit(input, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        if (!rst_scale_size_ok(h.height) || !rst_scale_size_ok(height)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        return rst_scale_made(make());
      });
}

template <class Family, uint32_t N>
class RstScaleWidthMember;

// Base of a tap width scaler family (RstScaleWidthCC, RstScaleWidth2D).
// Family gives kTaps, kLead (edge pixels on each side of the line buffer),
// make_table (source width, width, pixel bytes, table) and kInitiateText.
template <class Family>
class RstScaleWidthTaps : public RstScaleWidth {
 public:
  // The family's create: null input or width 0: -2 `text`; raw 8-bit lines
  // without a colour map of 1, 3 or 4 samples go to the member of that many
  // bytes per pixel; any other form: -3 `text`.
  static RstRead* create_member(RstRead* input, int width, const char* text) {
    return rst_scale_create(
        input, width, text, [](const RstHeader&) { return false; },
        [&](const RstHeader& h) {
          return rst_scale_by_bytes<RstScaleWidthMember<Family, 1>, RstScaleWidthMember<Family, 3>,
                                    RstScaleWidthMember<Family, 4>>(input, h, width, text);
        });
  }

 protected:
  RstScaleWidthTaps(RstRead* input, int32_t width, uint32_t pixel_bytes)
      : RstScaleWidth(input, width), width_(width), pixel_bytes_(pixel_bytes) {}
  ~RstScaleWidthTaps() override = default;

  // Allocates the padded line (-1 Family::kInitiateText) and builds the
  // table, so that no node is left without them.
  bool initiate() override {
    line_.reset(new (std::nothrow) uint8_t[input_line_bytes_ + 2 * Family::kLead * pixel_bytes_]);
    if (!line_) {
      rst_report(RST_STATUS_NO_MEMORY, Family::kInitiateText);
      return false;
    }
    return Family::make_table(static_cast<int>(source_width_), width_,
                              static_cast<int>(pixel_bytes_), table_);
  }

  // One line of pixels of N bytes.
  template <uint32_t N>
  unsigned interpolate(void* line) {
    uint8_t* buf = line_.get();
    if (link()->read(buf + Family::kLead * N) != input_line_bytes_) return 0;
    rst_scale_pad_edges<N>(buf, source_width_, Family::kLead);
    rst_scale_apply_taps<N, Family::kTaps>(buf, table_.data(), target_width_,
                                           static_cast<uint8_t*>(line));
    return output_line_bytes_;
  }

 private:
  std::unique_ptr<uint8_t[]> line_;  // edge pixels, input line, edge pixels
  std::vector<int32_t> table_;
  int32_t width_;
  uint32_t pixel_bytes_;
};

// The member of a width scaler family for pixels of N bytes (1, 3 or 4).
// Its create, in this order: null input or width 0: -2 with the member's
// own text (Family::member_text(N), "RstScaleWidthCC8::create()" ...);
// bits other than 8, another number of samples, coded lines or (one sample
// only) a colour map: -3; the source width: the input; a source or target
// width of 524,288 or more: -2; then the new node.
template <class Family, uint32_t N>
class RstScaleWidthMember : public Family {
 public:
  static RstRead* create(RstRead* input, int width) {
    constexpr RstScaleDepth kDepth = N == 1   ? RstScaleDepth::kGrey
                                     : N == 3 ? RstScaleDepth::kRgb
                                              : RstScaleDepth::kRgba;
    return rst_scale_width_create(input, width, kDepth, N == 1, Family::member_text(N), [&] {
      return new (std::nothrow) RstScaleWidthMember(input, width);
    });
  }
  unsigned read(void* line) override { return this->template interpolate<N>(line); }

 protected:
  RstScaleWidthMember(RstRead* input, int32_t width) : Family(input, width, N) {}
  ~RstScaleWidthMember() override = default;
};

// Base of a tap height scaler family (RstScaleHeightCC, RstScaleHeight2D):
// a window of kTaps lines (source line 0 at index kLead); target line j
// samples the source at y = (j + 1/2) x H / h - 1/2, whose position in 12
// fraction bits is step / 2 + kStart + j x step, and blends the window lines
// from index (position >> 12) - 1 on with Family::weights of the fraction.
// Family also gives kMemoryText and kInitiateText.
template <class Family>
class RstScaleHeightTaps : public RstScaleHeight {
 public:
  unsigned read(void* line) override {
    if (!deliver() || !primed_) return 0;
    // In 64 bits: the position after the last line may pass 2^31.
    const int64_t p = position_ + int64_t{lines_delivered_ - 1} * step_;
    if (!window_.move_to((p >> 12) - 1, link())) return 0;
    int32_t w[Family::kTaps];
    Family::weights(static_cast<int32_t>(p & 4095), w);
    rst_scale_blend_lines<Family::kTaps>(window_.lines(), w, line_bytes_,
                                         static_cast<uint8_t*>(line));
    return line_bytes_;
  }

 protected:
  RstScaleHeightTaps(RstRead* input, uint32_t height) : RstScaleHeight(input, height) {}
  ~RstScaleHeightTaps() override = default;

  // Allocates the window (-1 Family::kMemoryText) and primes it; a short
  // first read: -3 Family::kInitiateText.
  bool initiate() override {
    if (!window_.allocate(Family::kTaps, line_bytes_, Family::kLead, source_height_)) {
      rst_report(RST_STATUS_NO_MEMORY, Family::kMemoryText);
      return false;
    }
    prime_window();
    if (!primed_) {
      rst_report(RST_STATUS_BAD_LINK, Family::kInitiateText);
      return false;
    }
    return true;
  }

  // step := H x 4096 / h, position := step / 2 + kStart; the window takes
  // the lines of target line 0 from source line 0 on.
  void prime_window() override {
    step_ = source_height_ * 4096u / target_height_;
    position_ = static_cast<int32_t>(step_ / 2 + Family::kStart);
    primed_ = false;
    if (!window_.allocated()) return;
    window_.clear();
    primed_ = window_.move_to(0, link());
  }

 private:
  RstScaleLineWindow window_;
  bool primed_ = false;
};
