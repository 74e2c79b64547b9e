/*
 * ORs the lines of a second image into those of a first, in place. RstPixelOr::create has the
 * inputs classified and passes them to the create of the matching form, which checks them again
 * because it can also be called directly. A line is then combined by that form's combine_line,
 * which takes the first image's line as its argument and the second's from second_line_. The 1-bit
 * offset forms also need edge_mask1_, which their creates set right after construction, before any
 * line is combined.
 */
#include "raster/filters/RstPixelOr.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/pixelops/RstPixelBinaryOperationSameSizeRLECommon.h"

namespace {

// Bits of v outside covered become 0, and OR with 0 leaves d as it was: d = 0x81, v = 0xFF,
// covered = 0x3C gives 0xBD.
constexpr auto kOr = [](uint8_t d, uint8_t v, uint8_t covered) -> uint8_t {
  return static_cast<uint8_t>(d | (v & covered));
};

}  // namespace

RstRead* RstPixelOrSameSize::create(const std::vector<RstRead*>& inputs) {
  RstCreateGuard guard(inputs);
  if (!rst_same_size_inputs_ok(inputs, "RstPixelOrSameSize::create()")) return nullptr;
  // The first input's encoding stands for both, because the check above has already required the
  // same format.
  if (RstHeader(*inputs[0]).encode_type == RstEncodeType::kRunLength) {
    return rst_create_end_inner(RstPixelOrSameSizeRLE1::create(inputs), guard);
  }
  return rst_create_end(new (std::nothrow) RstPixelOrSameSize(inputs), guard);
}

void RstPixelOrSameSize::combine_line(uint8_t* line) {
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0, n = combined_bytes(); i < n; ++i) line[i] |= b[i];
}

RstRead* RstPixelOr::create(const std::vector<RstRead*>& inputs, int x, int y) {
  constexpr const char* kText = "RstPixelOr::create()";
  RstCreateGuard guard(inputs);
  switch (rst_binary_operation_form(inputs, x, y, false, kText)) {
    case RstBinaryForm::kSameSize:
      return rst_create_end_inner(RstPixelOrSameSize::create(inputs), guard);
    case RstBinaryForm::kBytes:
      return rst_create_end_inner(RstPixelOrN::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsAligned:
      return rst_create_end_inner(RstPixelOr1xoff8::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsUnaligned:
      return rst_create_end_inner(RstPixelOr1xoffnon8::create(inputs, x, y), guard);
    case RstBinaryForm::kRefused:
      break;
  }
  return nullptr;
}

RstRead* RstPixelOrN::create(const std::vector<RstRead*>& inputs, int x, int y) {
  return rst_create_operation_form(inputs, x, y, RstBinaryForm::kBytes, false,
                                   "RstPixelOrN::create()", RstPixelOrSameSize::create,
                                   [&] { return new (std::nothrow) RstPixelOrN(inputs, x, y); });
}

void RstPixelOrN::combine_line(uint8_t* line) {
  uint8_t* d = line + byte_offset_;
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0; i < overlap_bytes_; ++i) d[i] |= b[i];
}

RstRead* RstPixelOr1xoff8::create(const std::vector<RstRead*>& inputs, int x, int y) {
  return rst_create_operation_form(inputs, x, y, RstBinaryForm::kBitsAligned, false,
                                   "RstPixelOr1xoff8::create()", RstPixelOrSameSize::create, [&] {
                                     auto* node = new (std::nothrow) RstPixelOr1xoff8(inputs, x, y);
                                     // With no tail bits the second ends on a byte boundary and
                                     // there is no partial byte to mask. A width of 20 leaves 4
                                     // tail bits, and 0xFF << 4 cut to a byte is 0xF0.
                                     if (node && node->tail_bits_ != 0) {
                                       node->edge_mask1_ =
                                           static_cast<uint8_t>(0xFF << (8 - node->tail_bits_));
                                     }
                                     return node;
                                   });
}

void RstPixelOr1xoff8::combine_line(uint8_t* line) { combine_bits(line, kOr, 0xFF, edge_mask1_); }

RstRead* RstPixelOr1xoffnon8::create(const std::vector<RstRead*>& inputs, int x, int y) {
  return rst_create_operation_form(
      inputs, x, y, RstBinaryForm::kBitsUnaligned, false, "RstPixelOr1xoffnon8::create()", nullptr,
      [&] {
        auto* node = new (std::nothrow) RstPixelOr1xoffnon8(inputs, x, y);
        if (!node) return node;
        // c is the number of pixels from x to the end of its byte, d the second width mod 8. If d
        // > c the tail runs d - c pixels into a further byte: x = 5, width 13 has c = 3, d = 5 and
        // a shift of 6, giving 0xC0. The unsigned c - d wraps there, and adding 8 brings it back.
        // If d < c the shift is c - d: x = 3, width 16 gives 0xE0. If they are equal, the second
        // ends on a byte boundary.
        const uint32_t c = node->bit_shift_complement_;
        const uint32_t d = node->tail_bits_;
        // The pixels the second image covers of the byte where it ends.
        node->edge_mask1_ = d > c   ? static_cast<uint8_t>(0xFF << (c - d + 8))
                            : d < c ? static_cast<uint8_t>(0xFF << (c - d))
                                    : 0;
        return node;
      });
}

void RstPixelOr1xoffnon8::combine_line(uint8_t* line) {
  // The start mask protects the pixels left of x in the first byte: a shift of 3 gives 0x1F.
  combine_bits(line, kOr, static_cast<uint8_t>(0xFF >> bit_shift_), edge_mask1_);
}
