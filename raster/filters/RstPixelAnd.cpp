/*
 * Builds the node that ANDs a second image onto a first, then does the work one line at a time.
 * RstPixelAnd::create asks for the form that fits the pair and hands the inputs to that form's own
 * create, which makes the node. Each combine_line then changes the first image's line in place,
 * reading the second image's bytes from second_line_. The two 1-bit forms share kAnd and differ in
 * their edge masks, which must be set at creation because combine_line reads them.
 */
#include "raster/filters/RstPixelAnd.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/pixelops/RstPixelBinaryOperationSameSizeRLECommon.h"

namespace {

// Bits outside `covered` are forced to 1 in the operand, so they leave d as it was. With d 0xCC, v
// 0xAA and covered 0xF0 the operand is 0xAF and the result 0x8C: the low half of d survives.
constexpr auto kAnd = [](uint8_t d, uint8_t v, uint8_t covered) -> uint8_t {
  return static_cast<uint8_t>(d & (v | ~covered));
};

}  // namespace

RstRead* RstPixelAndSameSize::create(const std::vector<RstRead*>& inputs) {
  RstCreateGuard guard(inputs);
  if (!rst_same_size_inputs_ok(inputs, "RstPixelAndSameSize::create()")) return nullptr;
  // inputs[0] may be read only after the check above. Run-length lines need their own node because
  // the byte loop in combine_line would AND run codes instead of pixels.
  if (RstHeader(*inputs[0]).encode_type == RstEncodeType::kRunLength) {
    return rst_create_end_inner(RstPixelAndSameSizeRLE1::create(inputs), guard);
  }
  return rst_create_end(new (std::nothrow) RstPixelAndSameSize(inputs), guard);
}

void RstPixelAndSameSize::combine_line(uint8_t* line) {
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0, n = combined_bytes(); i < n; ++i) line[i] &= b[i];
}

RstRead* RstPixelAnd::create(const std::vector<RstRead*>& inputs, int x, int y) {
  constexpr const char* kText = "RstPixelAnd::create()";
  RstCreateGuard guard(inputs);
  switch (rst_binary_operation_form(inputs, x, y, false, kText)) {
    case RstBinaryForm::kSameSize:
      return rst_create_end_inner(RstPixelAndSameSize::create(inputs), guard);
    case RstBinaryForm::kBytes:
      return rst_create_end_inner(RstPixelAndN::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsAligned:
      return rst_create_end_inner(RstPixelAnd1xoff8::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsUnaligned:
      return rst_create_end_inner(RstPixelAnd1xoffnon8::create(inputs, x, y), guard);
    case RstBinaryForm::kRefused:
      break;
  }
  return nullptr;
}

RstRead* RstPixelAndN::create(const std::vector<RstRead*>& inputs, int x, int y) {
  return rst_create_operation_form(inputs, x, y, RstBinaryForm::kBytes, false,
                                   "RstPixelAndN::create()", RstPixelAndSameSize::create,
                                   [&] { return new (std::nothrow) RstPixelAndN(inputs, x, y); });
}

void RstPixelAndN::combine_line(uint8_t* line) {
  uint8_t* d = line + byte_offset_;
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0; i < overlap_bytes_; ++i) d[i] &= b[i];
}

RstRead* RstPixelAnd1xoff8::create(const std::vector<RstRead*>& inputs, int x, int y) {
  return rst_create_operation_form(inputs, x, y, RstBinaryForm::kBitsAligned, false,
                                   "RstPixelAnd1xoff8::create()", RstPixelAndSameSize::create, [&] {
                                     auto* node =
                                         new (std::nothrow) RstPixelAnd1xoff8(inputs, x, y);
                                     // A second image 12 pixels wide has 4 tail bits and gets
                                     // 0x0F, the pixels it leaves alone in its last byte. Without
                                     // the test, a tail of 0 would give 0xFF and that whole byte
                                     // would be skipped.
                                     if (node && node->tail_bits_ != 0)
                                       node->edge_mask1_ = 0xFF >> node->tail_bits_;
                                     return node;
                                   });
}

void RstPixelAnd1xoff8::combine_line(uint8_t* line) {
  // At an aligned x the first byte is covered from its top bit, hence 0xFF.
  combine_bits(line, kAnd, 0xFF, static_cast<uint8_t>(~edge_mask1_));
}

RstRead* RstPixelAnd1xoffnon8::create(const std::vector<RstRead*>& inputs, int x, int y) {
  // No same-size create is passed: that form needs the origin, and x = 0 is aligned.
  return rst_create_operation_form(
      inputs, x, y, RstBinaryForm::kBitsUnaligned, false, "RstPixelAnd1xoffnon8::create()", nullptr,
      [&] {
        auto* node = new (std::nothrow) RstPixelAnd1xoffnon8(inputs, x, y);
        if (!node) return node;
        const uint32_t s = node->bit_shift_;
        const uint32_t c = node->bit_shift_complement_;
        const uint32_t d = node->tail_bits_;
        node->edge_mask1_ = static_cast<uint8_t>(0xFF >> s);
        // With s 3 and c 5, a tail of 6 spills one bit into the next byte, leaving 0x7F; a tail of
        // 2 ends after bit 5, leaving 0x07; a tail of 5 ends on the byte boundary and leaves
        // nothing.
        node->edge_mask2_ = d > c   ? static_cast<uint8_t>(0xFF >> (d - c))
                            : d < c ? static_cast<uint8_t>(0xFF >> (s + d))
                                    : 0;
        return node;
      });
}

void RstPixelAnd1xoffnon8::combine_line(uint8_t* line) {
  combine_bits(line, kAnd, edge_mask1_, static_cast<uint8_t>(~edge_mask2_));
}
