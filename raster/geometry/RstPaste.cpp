/*
 * Chooses and builds the node that pastes one image over another, then merges the top's line into
 * the base's line. RstPaste::create() asks the shared rule for the form and hands the inputs to
 * the matching variant, whose create() passes that form to the shared factory. The 1-bit variants
 * set their edge masks right after construction, from bit counts the node already holds, and
 * combine_line() relies on them later. Edge masks name the base bits to keep, so they are inverted
 * before they reach kPaste.
 */
#include "raster/geometry/RstPaste.h"

#include <climits>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"

namespace {

// Takes v where covered is 1 and keeps d elsewhere: d = 0xAB, v = 0xCD, covered = 0xF0 gives 0xCB.
constexpr auto kPaste = [](uint8_t d, uint8_t v, uint8_t covered) -> uint8_t {
  return static_cast<uint8_t>((d & ~covered) | (v & covered));
};

// An offset past INT_MAX never fits: it becomes -1, which the rule refuses.
int offset(unsigned v) { return v <= INT_MAX ? static_cast<int>(v) : -1; }

// A top of the base's size at the origin is the result: the base is ended
// (once the create lets it go) and the top handed back.
RstRead* top_replaces_base(const std::vector<RstRead*>& inputs) {
  inputs[0]->end();
  return inputs[1];
}

}  // namespace

RstRead* RstPaste::create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y) {
  constexpr const char* kText = "RstPaste::create()";
  RstCreateGuard guard(inputs);
  switch (rst_binary_operation_form(inputs, offset(x), offset(y), true, kText)) {
    case RstBinaryForm::kSameSize:
      return rst_create_end(top_replaces_base(inputs), guard);
    case RstBinaryForm::kBytes:
      return rst_create_end_inner(RstPasteN::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsAligned:
      return rst_create_end_inner(RstPaste1xoff8::create(inputs, x, y), guard);
    case RstBinaryForm::kBitsUnaligned:
      return rst_create_end_inner(RstPaste1xoffnon8::create(inputs, x, y), guard);
    case RstBinaryForm::kRefused:
      break;
  }
  return nullptr;
}

RstRead* RstPasteN::create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y) {
  return rst_create_operation_form(
      inputs, offset(x), offset(y), RstBinaryForm::kBytes, true, "RstPasteN::create()",
      top_replaces_base,
      [&] { return new (std::nothrow) RstPasteN(inputs, offset(x), offset(y)); });
}

void RstPasteN::combine_line(uint8_t* line) {
  // The bytes before and after the copied range are not touched, which is how the base's pixels
  // survive there.
  std::memcpy(line + byte_offset_, second_line_.get(), overlap_bytes_);
}

RstRead* RstPaste1xoff8::create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y) {
  return rst_create_operation_form(inputs, offset(x), offset(y), RstBinaryForm::kBitsAligned, true,
                                   "RstPaste1xoff8::create()", top_replaces_base, [&] {
                                     auto* node = new (std::nothrow)
                                         RstPaste1xoff8(inputs, offset(x), offset(y));
                                     // A top 13 pixels wide has 5 tail bits, so the mask is 0xFF
                                     // >> 5 = 0x07: the last three pixels of that byte stay the
                                     // base's.
                                     if (node && node->tail_bits_ != 0)
                                       node->edge_mask1_ = 0xFF >> node->tail_bits_;
                                     return node;
                                   });
}

void RstPaste1xoff8::combine_line(uint8_t* line) {
  // Whole bytes are a plain copy; only the last, partly covered one is masked.
  std::memcpy(line + byte_offset_, second_line_.get(), overlap_bytes_);
  // Without tail bits the next byte must not be touched: when the top ends at the base's right
  // edge, it lies past the line.
  if (tail_bits_ != 0) {
    uint8_t& d = line[byte_offset_ + overlap_bytes_];
    d = kPaste(d, second_line_[overlap_bytes_], static_cast<uint8_t>(~edge_mask1_));
  }
}

RstRead* RstPaste1xoffnon8::create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y) {
  // No replacement function is passed, because a top at the origin has x mod 8 = 0 and cannot have
  // this form.
  return rst_create_operation_form(
      inputs, offset(x), offset(y), RstBinaryForm::kBitsUnaligned, true,
      "RstPaste1xoffnon8::create()", nullptr, [&] {
        auto* node = new (std::nothrow) RstPaste1xoffnon8(inputs, offset(x), offset(y));
        if (!node) return node;
        const uint32_t o = node->bit_shift_;
        const uint32_t b = node->bit_shift_complement_;
        const uint32_t e = node->tail_bits_;
        node->edge_mask1_ = static_cast<uint8_t>(0xFF << b);
        // The top ends at bit (o + e) mod 8 of its last byte, and the bits from there on are kept.
        // For x = 5 and width 13, b = 3 and e = 5, giving 0xFF >> 2 = 0x3F. When e equals b the
        // top ends on a byte boundary and nothing is kept.
        node->edge_mask2_ = e > b   ? static_cast<uint8_t>(0xFF >> (e - b))
                            : e < b ? static_cast<uint8_t>(0xFF >> (o + e))
                                    : 0;
        return node;
      });
}

void RstPaste1xoffnon8::combine_line(uint8_t* line) {
  combine_bits(line, kPaste, static_cast<uint8_t>(~edge_mask1_),
               static_cast<uint8_t>(~edge_mask2_));
}
