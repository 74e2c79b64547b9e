/*
 * Subtracts a second image from a first in one of two ways, chosen by depth. For 8-bit samples the
 * creates make nodes of the classes here, whose combine_line subtracts in place and stops at 0.
 * For 1-bit images no subtraction node is made: and_not inverts the second input and returns an
 * AND node over the first and the inverted one.
 */
#include "raster/filters/RstPixelSub.h"

#include <new>

#include "raster/color/RstPixelNot.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstPixelAnd.h"

namespace {

using AndMaker = RstRead* (*)(const std::vector<RstRead*>&, int, int);

// The AND of the first image with the inverted second. The inversion is
// ended again when the AND cannot be made, so the second input goes back to
// the caller alone.
RstRead* and_not(const std::vector<RstRead*>& inputs, int x, int y, AndMaker make_and) {
  RstNodeHolder<RstRead> inverted(RstPixelNot::create(inputs[1]));
  if (!inverted) return nullptr;
  // The order matters: the first input sets the page, and the second is the one placed at (x, y).
  RstRead* node = make_and({inputs[0], inverted.get()}, x, y);
  // Once the AND exists it holds the inverted stage as its input, so the holder must let go or the
  // stage would be ended under a live node.
  if (node) inverted.release();
  return node;
}

// Gives the same-size create the signature of AndMaker; the offset can be dropped because this
// form lies at the origin.
RstRead* and_same_size(const std::vector<RstRead*>& inputs, int, int) {
  return RstPixelAndSameSize::create(inputs);
}

inline uint8_t saturating_sub(uint8_t a, uint8_t b) {
  // Comparing first matters because the int difference would wrap when cut to a byte: 10 - 200 =
  // -190 would become 66.
  return static_cast<uint8_t>(a > b ? a - b : 0);
}

}  // namespace

RstRead* RstPixelSubSameSize::create(const std::vector<RstRead*>& inputs) {
  constexpr const char* kText = "RstPixelSubSameSize::create()";
  RstCreateGuard guard(inputs);
  if (!rst_same_size_inputs_ok(inputs, kText)) return nullptr;
  switch (RstHeader(*inputs[0]).bits_per_sample) {
    case 8:
      return rst_create_end(new (std::nothrow) RstPixelSubSameSize(inputs), guard);
    case 1:
      return rst_create_end_inner(and_not(inputs, 0, 0, and_same_size), guard);
    default:
      rst_report(RST_STATUS_BAD_ARGUMENT, kText);
      return nullptr;
  }
}

void RstPixelSubSameSize::combine_line(uint8_t* line) {
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0, n = combined_bytes(); i < n; ++i) line[i] = saturating_sub(line[i], b[i]);
}

RstRead* RstPixelSub::create(const std::vector<RstRead*>& inputs, int x, int y) {
  constexpr const char* kText = "RstPixelSub::create()";
  RstCreateGuard guard(inputs);
  switch (rst_binary_operation_form(inputs, x, y, false, kText)) {
    case RstBinaryForm::kSameSize:
      return rst_create_end_inner(RstPixelSubSameSize::create(inputs), guard);
    case RstBinaryForm::kBytes:
      return rst_create_end(new (std::nothrow) RstPixelSub(inputs, x, y), guard);
    case RstBinaryForm::kBitsAligned:
    case RstBinaryForm::kBitsUnaligned:
      // Both bit forms go to RstPixelAnd::create, which tells aligned from unaligned x itself.
      return rst_create_end_inner(and_not(inputs, x, y, RstPixelAnd::create), guard);
    case RstBinaryForm::kRefused:
      break;
  }
  return nullptr;
}

void RstPixelSub::combine_line(uint8_t* line) {
  uint8_t* d = line + byte_offset_;
  const uint8_t* b = second_line_.get();
  for (uint32_t i = 0; i < overlap_bytes_; ++i) d[i] = saturating_sub(d[i], b[i]);
}
