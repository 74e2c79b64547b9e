// What every scaler of this folder shares: the range of sizes its 12-bit
// fixed point holds, and the order in which a two-direction scaling chains
// its width and height scalers.
#pragma once

#include <cstdint>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"

// Positions are source units x 4096 in a signed 32-bit integer, so a source
// or target size times 4096 must stay below 2^31: at most 524,287 pixels or
// lines.
inline constexpr uint32_t kRstScaleMaxSize = 524287;

// True for a source or target size the fixed-point scalers take: 1 to
// kRstScaleMaxSize.
inline constexpr bool rst_scale_size_ok(int64_t size) {
  return size >= 1 && size <= int64_t{kRstScaleMaxSize};
}

// The 12-bit fixed-point product floor(a x b / 4096) that every weight and
// distance computation of the smooth scalers uses. Computed in 64 bits, so
// it is exact for negative factors and for sums of weighted samples too.
inline constexpr int64_t rst_scale_product(int64_t a, int64_t b) { return (a * b) >> 12; }

// A weighted sum of 8-bit samples (weights in 1/4096) rounded to the
// nearest level and clamped to 0 to 255.
inline constexpr uint8_t rst_scale_round(int32_t sum) {
  const int32_t v = (sum + 2048) >> 12;
  return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
}

// The absolute value of a requested width, in 64 bits (INT32_MIN has none in
// 32).
inline constexpr int64_t rst_scale_abs(int64_t width) { return width < 0 ? -width : width; }

// The raw pixel forms the per-depth scalers take: 1 bit x 1 sample, and
// 8 bits x 1, 3 or 4 samples.
enum class RstScaleDepth { kOther, kBit, kGrey, kRgb, kRgba };

inline RstScaleDepth rst_scale_depth(const RstHeader& h) {
  if (h.encode_type != RstEncodeType::kRaw) return RstScaleDepth::kOther;
  if (h.bits_per_sample == 1) {
    return h.samples_per_pixel == 1 ? RstScaleDepth::kBit : RstScaleDepth::kOther;
  }
  if (h.bits_per_sample != 8) return RstScaleDepth::kOther;
  switch (h.samples_per_pixel) {
    case 1:
      return RstScaleDepth::kGrey;
    case 3:
      return RstScaleDepth::kRgb;
    case 4:
      return RstScaleDepth::kRgba;
    default:
      return RstScaleDepth::kOther;
  }
}

// Reports `code` with `text`; null, for a create to return.
inline RstRead* rst_scale_refuse(int code, const char* text) {
  rst_report(code, text);
  return nullptr;
}

// Hands raw 8-bit lines without a colour map of 1, 3 or 4 samples to the
// create of that depth (C8, C24 or C32) with `argument`; any other form is
// -3 `text`.
template <class C8, class C24, class C32, class Argument>
RstRead* rst_scale_by_bytes(RstRead* input, const RstHeader& h, Argument argument,
                            const char* text) {
  switch (h.colormap ? RstScaleDepth::kOther : rst_scale_depth(h)) {
    case RstScaleDepth::kGrey:
      return C8::create(input, argument);
    case RstScaleDepth::kRgb:
      return C24::create(input, argument);
    case RstScaleDepth::kRgba:
      return C32::create(input, argument);
    default:
      return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
  }
}

// True for 1 bit x 1 sample run-length lines.
inline bool rst_scale_bit_runs(const RstHeader& h) {
  return h.encode_type == RstEncodeType::kRunLength && h.bits_per_sample == 1 &&
         h.samples_per_pixel == 1;
}

// True for raw lines and run-length lines (encode types 0, 15 and 16): the
// line forms a scaler can pass on as opaque blocks of bytes.
inline bool rst_scale_line_blocks(const RstHeader& h) {
  return h.encode_type == RstEncodeType::kRaw || h.encode_type == RstEncodeType::kRunLength ||
         h.encode_type == RstEncodeType::kRunLengthN;
}

// True when the node's lines hold whole raw rows of its header: a scaler
// that indexes a row or combines rows cannot take shorter ones.
inline bool rst_scale_rows_fit(RstRead* node, const RstHeader& h) {
  const unsigned bytes = node->line_bytes();
  return bytes != 0 && bytes >= h.raw_line_bytes();
}

// A node just allocated for a create: null after reporting -1
// "rst_create_end()" when the allocation failed.
inline RstRead* rst_scale_made(RstRead* node) {
  if (!node) rst_report(RST_STATUS_NO_MEMORY, "rst_create_end()");
  return node;
}

// The steps every scaler create shares. It holds a create guard over the
// input; a null input or an `argument` (size or factor) of 0 is -2 `text`;
// when `unchanged(header)` the input itself comes back; otherwise
// `make(header)` gives the node (through rst_scale_made), another create's
// node or null after a report, and the node is initiated and the create
// committed.
template <class Unchanged, class Make>
RstRead* rst_scale_create(RstRead* input, int64_t argument, const char* text, Unchanged unchanged,
                          Make make) {
  RstCreateGuard guard(input);
  if (!input || argument == 0) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  const RstHeader h(*input);
  if (unchanged(h)) {
    guard.commit();
    return input;
  }
  return rst_create_end_inner(make(h), guard);
}

// Chains two scalers over `input` (not null): `make_first` on the input and
// `make_second` on its result. Each maker is a create that takes a node and
// returns its scaler, the node itself for an unchanged size, or null after
// its report. A failed second create ends the first scaler again, so the
// input goes back to the caller alone.
template <class MakeFirst, class MakeSecond>
RstRead* rst_scale_chain(RstRead* input, MakeFirst make_first, MakeSecond make_second) {
  RstCreateGuard guard(input);
  RstRead* first = make_first(input);
  if (!first) return nullptr;
  RstNodeHolder<RstRead> holder(first != input ? first : nullptr);
  RstRead* second = make_second(first);
  if (!second) return nullptr;
  holder.release();
  if (second == input) {
    guard.commit();
    return input;
  }
  return rst_create_end(second, guard);
}

// Chains one width scaler and one height scaler over `input` (not null) by
// the order rule: a target height below the source height (compared
// unsigned) builds the height scaler on the input and the width scaler on
// top, so the width scaler sees the fewer lines; otherwise the width scaler
// comes first.
template <class MakeWidth, class MakeHeight>
RstRead* rst_scale_in_order(RstRead* input, uint32_t height, MakeWidth make_width,
                            MakeHeight make_height) {
  if (height < RstHeader(*input).height) return rst_scale_chain(input, make_height, make_width);
  return rst_scale_chain(input, make_width, make_height);
}

// A two-direction scaling: a null input, a width of 0 or a height of 0 is
// -2 `text`; otherwise rst_scale_in_order.
template <class MakeWidth, class MakeHeight>
RstRead* rst_scale_two_way(RstRead* input, int width, uint32_t height, const char* text,
                           MakeWidth make_width, MakeHeight make_height) {
  if (!input || width == 0 || height == 0) {
    RstCreateGuard guard(input);
    return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
  }
  return rst_scale_in_order(input, height, make_width, make_height);
}

// True when a projection from `source` to `target` (both in range) has a
// step the scalers can work with: at least 1 (an enlargement of at most
// 4096:1) and, for a reduction, at most 8,421,504, so that 255 x step fits a
// signed 32-bit sum (a reduction of at most about 2056:1).
inline constexpr int64_t kRstScaleMaxStep = 8421504;

inline constexpr bool rst_scale_projection_step_ok(int64_t source, int64_t target) {
  const int64_t step = source * 4096 / target;
  return step >= 1 && step <= kRstScaleMaxStep;
}

// The stages a create builds over its input, one inner create at a time:
// add() takes what a create made of top(). Unless they are handed out, the
// stages are ended again when the object goes out of scope, so a create that
// fails halfway leaves its input with the caller alone. Declare it after the
// create's guard.
class RstScaleStages {
 public:
  explicit RstScaleStages(RstRead* input) : input_(input), top_(input) {}

  RstRead* top() const { return top_; }

  // Makes `next`, which a create made of top(), the new top; false when it is
  // null (the create has reported, and top() stays here to be ended).
  bool add(RstRead* next) {
    if (!next) return false;
    if (next != top_) {
      holder_.release();  // now an input of `next`
      if (next != input_) holder_.reset(next);
      top_ = next;
    }
    return true;
  }

  // Lets go of the stages without ending them (a node built on top() now
  // owns them); top() is returned.
  RstRead* release() {
    holder_.release();
    return top_;
  }

  // The end step of the create: the input itself when no stage was added
  // (the guard commits), else rst_create_end of the top.
  RstRead* end(RstCreateGuard& guard) {
    RstRead* node = release();
    if (node == input_) {
      guard.commit();
      return node;
    }
    return rst_create_end(node, guard);
  }

 private:
  RstRead* input_;
  RstRead* top_;
  RstNodeHolder<RstRead> holder_;
};
