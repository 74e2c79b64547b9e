// Two-input pixel operations: a second image placed at (x, y) on a first
// image, every covered pixel of the first replaced by an operation on the two
// pixels (AND, OR, subtraction, paste). The output has the first image's
// size, format and colour type; pixels the second image does not cover keep
// the first image's value. These bases pull a line from each input and hand
// it to the operation's per-line kernel, `combine_line`, which merges the
// buffered second line into the caller's line in place.
//
// Inputs are a list of exactly two nodes, the first image first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

// Equal bits per sample and samples per pixel, the same encode type and that
// raw lines (0) or 1-bit run-length lines (15), and the same colour type
// object. Sizes and colour maps are not compared.
bool rst_same_pixel_format(const RstHeader& first, const RstHeader& second);
// Equal width and height, rst_same_pixel_format, and no colour map on either.
bool rst_same_format_and_size(const RstHeader& first, const RstHeader& second);
// The second image lies inside the first when placed at (x, y).
bool rst_fits_at(const RstHeader& first, const RstHeader& second, int x, int y);
// (x, y) is the origin and the sizes are equal.
bool rst_same_size_at_origin(const RstHeader& first, const RstHeader& second, int x, int y);
// Without `shared_allowed`: neither header has a colour map. With it: both
// have none, or both have equal ones. A map on one side only is false.
bool rst_same_colormap(const RstHeader& first, const RstHeader& second, bool shared_allowed);
// The list exists and holds exactly two entries (not tested for null).
bool rst_has_two_inputs(const std::vector<RstRead*>* inputs);

// The forms of a two-input operation, chosen by `rst_binary_operation_form`.
enum class RstBinaryForm {
  kRefused,        // reported
  kSameSize,       // same size at the origin (raw or run-length lines)
  kBytes,          // 8 bits per sample at an offset
  kBitsAligned,    // 1 bit at an offset with x mod 8 = 0
  kBitsUnaligned,  // 1 bit at an offset with x mod 8 not 0
};

// The variant rule of every two-input operation create over (inputs, x, y),
// reporting with `text`: two non-null inputs, else -2; rst_same_pixel_format,
// else -3; colour maps as rst_same_colormap (`shared_colormap`), else -3;
// same size at the origin: kSameSize; the second image must fit at (x, y),
// else -2; run-length lines at an offset: -3 (an offset form works on raw
// lines only); 8 bits per sample: kBytes; 1 bit of 1 sample: by x mod 8; any
// other depth: -2.
RstBinaryForm rst_binary_operation_form(const std::vector<RstRead*>& inputs, int x, int y,
                                        bool shared_colormap, const char* text);

// Checks of the same-size creates: two entries, none null, else -2 with
// `text`; rst_same_format_and_size, else -3.
bool rst_same_size_inputs_ok(const std::vector<RstRead*>& inputs, const char* text);

// The create of one form of an operation, over the checks of the variant
// rule narrowed to that form: -2 for an x of the other kind (x mod 8 = 0 or
// not) when `wanted` is a 1-bit form; the rule's checks; the same-size case
// through `same_size`; -3 when the images are of another depth than the
// form's. Else `make` () builds the node.
template <class Make>
RstRead* rst_create_operation_form(const std::vector<RstRead*>& inputs, int x, int y,
                                   RstBinaryForm wanted, bool shared_colormap, const char* text,
                                   RstRead* (*same_size)(const std::vector<RstRead*>&), Make make) {
  RstCreateGuard guard(inputs);
  if ((wanted == RstBinaryForm::kBitsAligned && x % 8 != 0) ||
      (wanted == RstBinaryForm::kBitsUnaligned && x % 8 == 0)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstBinaryForm form = rst_binary_operation_form(inputs, x, y, shared_colormap, text);
  if (form == RstBinaryForm::kRefused) return nullptr;
  if (form == RstBinaryForm::kSameSize && same_size) {
    return rst_create_end_inner(same_size(inputs), guard);
  }
  if (form != wanted) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(make(), guard);
}

class RstPixelBinaryOperationCommand;

class RstPixelBinaryOperation : public RstCompose {
 public:
  // The entry point for two arbitrary images: the second placed at the
  // signed offset (x, y) on the first. When the two rectangles overlap, the
  // command unifies the inputs and builds its operation; when they do not,
  // the second input is ended and the first comes back unchanged. A null
  // input: -2 "RstPixelBinaryOperation::create()". Defined with the
  // commands in raster_filters, which a caller links.
  static RstRead* create(RstRead* first, RstRead* second, RstPixelBinaryOperationCommand& command,
                         int x, int y);

  // The first input's header.
  void header(RstHeader& header) override;
  // The first input's, then the second's.
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  // Links both inputs in list order and takes their line sizes.
  explicit RstPixelBinaryOperation(const std::vector<RstRead*>& inputs);
  ~RstPixelBinaryOperation() override;
  // Allocates the second line; -1 "RstPixelBinaryOperation::initiate()".
  bool initiate() override;
  // Merges the buffered second line into `line` (a first-image line).
  virtual void combine_line(uint8_t* line) = 0;

  // Reads one line of input `i` into `to`: true when it gives exactly its
  // line size.
  bool read_input(size_t i, uint8_t* to) { return link(i)->read(to) == input_bytes_[i]; }

  uint32_t line_bytes_;  // the node's line: the first input's, at least a raw line
  std::unique_ptr<uint8_t[]> second_line_;
  uint32_t second_line_bytes_;  // the buffer: the second input's line, at least a raw line
  uint32_t input_bytes_[2];     // the inputs' own line sizes
};

// Both images have the same size and lie on each other.
class RstPixelBinaryOperationSameSize : public RstPixelBinaryOperation {
 public:
  // A line of each input, combined; 0 when either gives no full line.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;

 protected:
  explicit RstPixelBinaryOperationSameSize(const std::vector<RstRead*>& inputs)
      : RstPixelBinaryOperation(inputs) {}
  ~RstPixelBinaryOperationSameSize() override = default;

  // Bytes a kernel combines: the shorter of the two inputs' lines.
  uint32_t combined_bytes() const { return std::min(input_bytes_[0], input_bytes_[1]); }
};

// The second image lies at (x, y) inside the first (non-negative, checked by
// the creates). Rows outside the overlap are the first image's lines as read.
class RstPixelBinaryOperationDifferentSize : public RstPixelBinaryOperation {
 public:
  unsigned read(void* line) override;
  // Both inputs in step: the second skips the overlap rows passed over.
  unsigned skip(unsigned n) override;
  void reset() override;

  uint8_t edge_mask1() const { return edge_mask1_; }
  uint8_t edge_mask2() const { return edge_mask2_; }

 protected:
  RstPixelBinaryOperationDifferentSize(const std::vector<RstRead*>& inputs, int x, int y);
  ~RstPixelBinaryOperationDifferentSize() override = default;

  // The byte of the second line that lands on byte i (i >= 1) of the first
  // image's line from the byte offset on, for an unaligned x.
  uint8_t aligned_byte(uint32_t i) const {
    return static_cast<uint8_t>((second_line_[i - 1] << bit_shift_complement_) |
                                (second_line_[i] >> bit_shift_));
  }

  // The 1-bit kernel shared by the offset forms. `op` (first byte, second
  // bits, covered mask) gives the new byte; the mask has a 1 for each pixel
  // the second image covers. `first_cover` is the mask of the first byte at
  // an unaligned x (its last 8 - x mod 8 pixels), `last_cover` that of the
  // byte where the second image ends inside a byte. Pixels outside
  // [x, x + width) keep the first image's value, and no byte of the second
  // line past its width is used.
  template <class Op>
  void combine_bits(uint8_t* line, Op op, uint8_t first_cover, uint8_t last_cover) const {
    uint8_t* d = line + byte_offset_;
    const uint8_t* b = second_line_.get();
    const uint32_t n = overlap_bytes_;
    const uint32_t t = tail_bits_;
    if (bit_shift_ == 0) {
      for (uint32_t i = 0; i < n; ++i) d[i] = op(d[i], b[i], 0xFF);
      if (t != 0) d[n] = op(d[n], b[n], last_cover);
      return;
    }
    if (n == 0) {
      combine_narrow(d, op);
      return;
    }
    const uint32_t c = bit_shift_complement_;
    d[0] = op(d[0], static_cast<uint8_t>(b[0] >> bit_shift_), first_cover);
    for (uint32_t i = 1; i < n; ++i) d[i] = op(d[i], aligned_byte(i), 0xFF);
    const uint8_t v = t != 0 ? aligned_byte(n) : static_cast<uint8_t>(b[n - 1] << c);
    if (t >= c) {
      d[n] = op(d[n], v, 0xFF);
      if (t > c) d[n + 1] = op(d[n + 1], static_cast<uint8_t>(b[n] << c), last_cover);
    } else {
      d[n] = op(d[n], v, last_cover);
    }
  }

  // A second image narrower than 8 pixels at an unaligned x: its pixels land
  // in D[0] and, past the byte's end, D[1].
  template <class Op>
  void combine_narrow(uint8_t* d, Op op) const {
    const uint32_t bits = static_cast<uint32_t>(second_line_[0]) << 8 >> bit_shift_;
    const uint32_t mask = ((0xFF00u << (8 - tail_bits_)) & 0xFF00u) >> bit_shift_;
    d[0] = op(d[0], static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(mask >> 8));
    if (mask & 0xFF) {
      d[1] = op(d[1], static_cast<uint8_t>(bits), static_cast<uint8_t>(mask));
    }
  }

  int32_t x_;
  int32_t y_;
  uint32_t byte_offset_ = 0;           // first byte of a first-image line the second touches
  uint32_t row_end_;                   // y + second height
  uint32_t overlap_bytes_ = 0;         // 8 bits: samples x second width; 1 bit: second width / 8
  uint32_t row_ = 0;                   // the first-image row the next read delivers
  uint32_t tail_bits_ = 0;             // 1 bit: second width mod 8
  uint32_t bit_shift_ = 0;             // 1 bit: x mod 8
  uint32_t bit_shift_complement_ = 0;  // 8 - bit shift, or 0
  uint8_t edge_mask1_ = 0;
  uint8_t edge_mask2_ = 0;
};
