/*
 * Checks a pair of images, picks the form of operation that suits them, and drives both inputs
 * line by line. The form check comes first, because the constructors use both inputs without
 * testing them. After that each read() puts the first image's line straight into the caller's
 * buffer, the second's into second_line_, and lets combine_line() merge them. In the offset form,
 * row_ decides when the second input takes part, so read, skip and reset must all keep it true.
 */
#include "raster/pixelops/RstPixelBinaryOperation.h"

#include <cstring>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

bool rst_same_pixel_format(const RstHeader& first, const RstHeader& second) {
  return first.bits_per_sample == second.bits_per_sample &&
         first.samples_per_pixel == second.samples_per_pixel &&
         first.encode_type == second.encode_type &&
         (first.encode_type == RstEncodeType::kRaw ||
          first.encode_type == RstEncodeType::kRunLength) &&
         first.color_type == second.color_type;
}

bool rst_same_format_and_size(const RstHeader& first, const RstHeader& second) {
  return first.width == second.width && first.height == second.height &&
         rst_same_pixel_format(first, second) && !first.colormap && !second.colormap;
}

bool rst_fits_at(const RstHeader& first, const RstHeader& second, int x, int y) {
  // Summed in 64 bits: an x near the top of int plus a width would otherwise wrap and seem to fit.
  return x >= 0 && y >= 0 && int64_t{x} + second.width <= first.width &&
         int64_t{y} + second.height <= first.height;
}

bool rst_same_size_at_origin(const RstHeader& first, const RstHeader& second, int x, int y) {
  return x == 0 && y == 0 && first.width == second.width && first.height == second.height;
}

bool rst_same_colormap(const RstHeader& first, const RstHeader& second, bool shared_allowed) {
  if (!first.colormap && !second.colormap) return true;
  if (!shared_allowed || !first.colormap || !second.colormap) return false;
  // Comparing pointers first spares the entry-by-entry comparison when both headers share one map.
  return first.colormap.get() == second.colormap.get() || *first.colormap == *second.colormap;
}

bool rst_has_two_inputs(const std::vector<RstRead*>* inputs) {
  return inputs != nullptr && inputs->size() == 2;
}

RstBinaryForm rst_binary_operation_form(const std::vector<RstRead*>& inputs, int x, int y,
                                        bool shared_colormap, const char* text) {
  if (!rst_has_two_inputs(&inputs) || !inputs[0] || !inputs[1]) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return RstBinaryForm::kRefused;
  }
  const RstHeader first(*inputs[0]);
  const RstHeader second(*inputs[1]);
  if (!rst_same_pixel_format(first, second) || !rst_same_colormap(first, second, shared_colormap)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return RstBinaryForm::kRefused;
  }
  // Tested before the depth and encoding rules, so run-length lines and depths other than 1 and 8
  // are accepted here but refused at an offset.
  if (rst_same_size_at_origin(first, second, x, y)) return RstBinaryForm::kSameSize;
  if (!rst_fits_at(first, second, x, y)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return RstBinaryForm::kRefused;
  }
  if (first.encode_type != RstEncodeType::kRaw || !first.line_fits() || !second.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return RstBinaryForm::kRefused;
  }
  if (first.bits_per_sample == 8) return RstBinaryForm::kBytes;
  if (first.bits_per_sample == 1 && first.samples_per_pixel == 1) {
    // At x = 16 the second image's bytes line up with the first's. At x = 19 each one straddles
    // two bytes, shifted by 3 bits.
    return x % 8 == 0 ? RstBinaryForm::kBitsAligned : RstBinaryForm::kBitsUnaligned;
  }
  rst_report(RST_STATUS_BAD_ARGUMENT, text);
  return RstBinaryForm::kRefused;
}

bool rst_same_size_inputs_ok(const std::vector<RstRead*>& inputs, const char* text) {
  if (!rst_has_two_inputs(&inputs) || !inputs[0] || !inputs[1]) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  if (!rst_same_format_and_size(RstHeader(*inputs[0]), RstHeader(*inputs[1]))) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

namespace {

// A line buffer of a raw input: its own line size, and never less than a raw
// line of its header, so that a kernel working from the header stays inside.
uint32_t raw_room(RstRead* input) {
  const RstHeader h(*input);
  const uint64_t raw = h.encode_type == RstEncodeType::kRaw ? h.raw_line_bytes() : 0;
  return static_cast<uint32_t>(std::max<uint64_t>(input->line_bytes(), raw));
}

}  // namespace

// Line sizes are taken from the inputs here, before linking, so both entries must be non-null and
// the list must hold two.
RstPixelBinaryOperation::RstPixelBinaryOperation(const std::vector<RstRead*>& inputs)
    : line_bytes_(raw_room(inputs[0])),
      second_line_bytes_(raw_room(inputs[1])),
      input_bytes_{inputs[0]->line_bytes(), inputs[1]->line_bytes()} {
  add_link(inputs[0]);
  add_link(inputs[1]);
}

RstPixelBinaryOperation::~RstPixelBinaryOperation() = default;

void RstPixelBinaryOperation::header(RstHeader& header) { link(0)->header(header); }

void RstPixelBinaryOperation::reset() {
  link(0)->reset();
  link(1)->reset();
}

bool RstPixelBinaryOperation::initiate() {
  // Zeroed: bytes past what the second input writes are never garbage.
  second_line_.reset(new (std::nothrow) uint8_t[std::max(second_line_bytes_, 1u)]());
  if (!second_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPixelBinaryOperation::initiate()");
    return false;
  }
  return true;
}

unsigned RstPixelBinaryOperationSameSize::read(void* line) {
  uint8_t* out = static_cast<uint8_t*>(line);
  // If the first input fails, the second is not read. If the second fails, the first has already
  // moved on and the caller's line holds its uncombined data.
  if (!read_input(0, out) || !read_input(1, second_line_.get())) return 0;
  combine_line(out);
  // Returns the count the first input delivered, which can be smaller than line_bytes() when that
  // was raised to a raw line.
  return input_bytes_[0];
}

unsigned RstPixelBinaryOperationSameSize::skip(unsigned n) {
  if (n == 0) return 0;
  // The second input skips only as many rows as the first really passed, so both stay on the same
  // row when the first runs out early.
  return link(1)->skip(link(0)->skip(n));
}

void RstPixelBinaryOperationSameSize::reset() { RstPixelBinaryOperation::reset(); }

RstPixelBinaryOperationDifferentSize::RstPixelBinaryOperationDifferentSize(
    const std::vector<RstRead*>& inputs, int x, int y)
    : RstPixelBinaryOperation(inputs), x_(x), y_(y) {
  const RstHeader first(*inputs[0]);
  const RstHeader second(*inputs[1]);
  const uint32_t ux = static_cast<uint32_t>(x);
  row_end_ = static_cast<uint32_t>(y) + second.height;
  // With 3 samples per pixel, x = 5 and a second width of 10, the overlap starts at byte 15 and
  // covers 30 bytes.
  if (first.bits_per_sample == 8) {
    byte_offset_ = ux * first.samples_per_pixel;
    overlap_bytes_ = first.samples_per_pixel * second.width;
  } else {
    // For x = 19 and a second width of 21: byte offset 2, 2 whole bytes, 5 tail bits, shift 3 and
    // complement 5. At an aligned x both shift fields stay 0, which combine_bits() takes as the
    // sign for its unshifted path.
    byte_offset_ = ux / 8;
    overlap_bytes_ = second.width / 8;
    tail_bits_ = second.width % 8;
    if (ux % 8 != 0) {
      bit_shift_ = ux % 8;
      bit_shift_complement_ = 8 - bit_shift_;
    }
  }
}

unsigned RstPixelBinaryOperationDifferentSize::read(void* line) {
  uint8_t* out = static_cast<uint8_t*>(line);
  if (!read_input(0, out)) return 0;
  // The second input is read only for rows from y_ up to but not including row_end_. Other rows
  // pass through as the first image gave them.
  if (row_ >= static_cast<uint32_t>(y_) && row_ < row_end_) {
    if (!read_input(1, second_line_.get())) return 0;
    combine_line(out);
  }
  // Reached only after a complete row; a failed read leaves the row number as it was.
  ++row_;
  return input_bytes_[0];
}

unsigned RstPixelBinaryOperationDifferentSize::skip(unsigned n) {
  if (n == 0) return 0;
  const unsigned got = link(0)->skip(n);
  // The overlap rows among those passed over.
  const int64_t from = std::max<int64_t>(row_, y_);
  // With y = 10, a second height of 5 and row_ at 8, skipping 4 rows passes 8 to 11, so the second
  // input skips 2. Above or below the overlap, `to` does not exceed `from` and the second input is
  // left alone.
  const int64_t to = std::min<int64_t>(int64_t{row_} + got, row_end_);
  if (to > from) link(1)->skip(static_cast<unsigned>(to - from));
  row_ += got;
  return got;
}

void RstPixelBinaryOperationDifferentSize::reset() {
  // The row count must restart together with the inputs, or the second image would be merged at
  // the wrong rows or not at all.
  row_ = 0;
  RstPixelBinaryOperation::reset();
}
