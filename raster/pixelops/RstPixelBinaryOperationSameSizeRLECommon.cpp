/*
 * Combines two run-length images of one size line by line, working on the runs alone. A create
 * checks both headers before a node is built over the inputs; initiate() must then allocate the
 * two line blocks before a read can fill them. Each read takes one line from the first input, then
 * one from the second, and merges the two lists into the caller's line, so both inputs must stay
 * on the same row. A count of 0 stands for no line and travels up unchanged from either input.
 */
#include "raster/pixelops/RstPixelBinaryOperationSameSizeRLECommon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRLELineN.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/RstRLELineEx.h"

namespace {

// Two entries, none null; else -2 with `text`.
bool two_inputs(const std::vector<RstRead*>& inputs, const char* text) {
  if (!rst_has_two_inputs(&inputs) || !inputs[0] || !inputs[1]) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  return true;
}

// A block of int32 words holding `bytes` bytes.
int32_t* new_block(uint32_t bytes) { return new (std::nothrow) int32_t[(bytes + 7) / 8 * 2](); }

}  // namespace

// Both inputs are dereferenced in the initialisers, so a create must have ruled out null entries
// first. The larger of the two sizes is picked in 64 bits and narrowed afterwards.
RstPixelBinaryOperationSameSizeRLECommon::RstPixelBinaryOperationSameSizeRLECommon(
    const std::vector<RstRead*>& inputs, uint64_t least_line_bytes)
    : line_bytes_(
          static_cast<uint32_t>(std::max<uint64_t>(inputs[0]->line_bytes(), least_line_bytes))),
      input_bytes_{inputs[0]->line_bytes(), inputs[1]->line_bytes()},
      width_(RstHeader(*inputs[0]).width) {
  add_link(inputs[0]);
  add_link(inputs[1]);
}

RstPixelBinaryOperationSameSizeRLECommon::~RstPixelBinaryOperationSameSizeRLECommon() = default;

void RstPixelBinaryOperationSameSizeRLECommon::header(RstHeader& header) {
  link(0)->header(header);
}

// The second input is asked for as many lines as the first really skipped. If the first manages 3
// of 5, the second gets skip(3), which keeps both on one row.
unsigned RstPixelBinaryOperationSameSizeRLECommon::skip(unsigned n) {
  if (n == 0) return 0;
  return link(1)->skip(link(0)->skip(n));
}

void RstPixelBinaryOperationSameSizeRLECommon::reset() {
  link(0)->reset();
  link(1)->reset();
}

bool RstPixelBinaryOperationSameSizeRLECommon::initiate() {
  // Each block is rounded up to whole pairs of words: 12 bytes give (12 + 7) / 8 * 2 = 4 words, or
  // 16 bytes.
  first_line_.reset(new_block(input_bytes_[0]));
  second_line_.reset(new_block(input_bytes_[1]));
  if (!first_line_ || !second_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPixelBinaryOperation::initiate()");
    return false;
  }
  return true;
}

// The runs are later parsed up to the returned count, so a count beyond the block is turned into 0
// rather than passed on.
unsigned RstPixelBinaryOperationSameSizeRLECommon::read_input(size_t i) {
  const unsigned n = link(i)->read(i == 0 ? first_line_.get() : second_line_.get());
  return n <= input_bytes_[i] ? n : 0;
}

// The least size comes from the width, since a union can hold more runs than either input line.
RstPixelBinaryOperationSameSizeRLE1::RstPixelBinaryOperationSameSizeRLE1(
    const std::vector<RstRead*>& inputs)
    : RstPixelBinaryOperationSameSizeRLECommon(inputs,
                                               rle_line_bytes(RstHeader(*inputs[0]).width)) {}

bool RstPixelBinaryOperationSameSizeRLE1::inputs_ok(const std::vector<RstRead*>& inputs,
                                                    const char* text) {
  if (!two_inputs(inputs, text)) return false;
  const RstHeader a(*inputs[0]);
  const RstHeader b(*inputs[1]);
  const bool ok = a.width == b.width && a.height == b.height && a.samples_per_pixel == 1 &&
                  b.samples_per_pixel == 1 && a.bits_per_sample == 1 && b.bits_per_sample == 1 &&
                  a.encode_type == RstEncodeType::kRunLength &&
                  b.encode_type == RstEncodeType::kRunLength && a.color_type == b.color_type &&
                  rle_line_bytes(a.width) <= RstHeader::kMaxLineBytes;
  if (!ok) rst_report(RST_STATUS_BAD_LINK, text);
  return ok;
}

unsigned RstPixelBinaryOperationSameSizeRLE1::read(void* line) {
  const unsigned a = read_input(0);
  if (a == 0) return 0;
  const unsigned b = read_input(1);
  if (b == 0) return 0;
  // Each list in the line form, whatever its node gave.
  const uint32_t fa = RstRLELineEx::mend(first_line_.get(), a, width_);
  const uint32_t fb = RstRLELineEx::mend(second_line_.get(), b, width_);
  if (fa == 0 || fb == 0) return 0;
  return combine_line(static_cast<uint8_t*>(line), fa, fb);
}

template <class Node>
RstRead* RstPixelBinaryOperationSameSizeRLE1::make(const std::vector<RstRead*>& inputs,
                                                   const char* text) {
  // A refusal returns null and leaves the inputs with the caller, who still has to end them.
  RstCreateGuard guard(inputs);
  if (!inputs_ok(inputs, text)) return nullptr;
  return rst_create_end(new (std::nothrow) Node(inputs), guard);
}

RstRead* RstPixelAndSameSizeRLE1::create(const std::vector<RstRead*>& inputs) {
  return make<RstPixelAndSameSizeRLE1>(inputs, "RstPixelAndSameSizeRLE1::create()");
}

RstRead* RstPixelOrSameSizeRLE1::create(const std::vector<RstRead*>& inputs) {
  return make<RstPixelOrSameSizeRLE1>(inputs, "RstPixelOrSameSizeRLE1::create()");
}

// `out` starts with 0 bytes used and line_bytes_ as its limit. The line is written as int32 words,
// so the caller's buffer must be aligned for them.
unsigned RstPixelBinaryOperationSameSizeRLE1::combine_with(Assign assign, uint8_t* line,
                                                           uint32_t first_bytes,
                                                           uint32_t second_bytes) {
  RstRLELine a(first_line_.get(), first_bytes);
  RstRLELine b(second_line_.get(), second_bytes);
  RstRLELine out(reinterpret_cast<int32_t*>(line), 0, line_bytes_);
  return (out.*assign)(a, b) ? out.size() : 0;
}

unsigned RstPixelAndSameSizeRLE1::combine_line(uint8_t* line, uint32_t first_bytes,
                                               uint32_t second_bytes) {
  return combine_with(&RstRLELine::assign_and, line, first_bytes, second_bytes);
}

unsigned RstPixelOrSameSizeRLE1::combine_line(uint8_t* line, uint32_t first_bytes,
                                              uint32_t second_bytes) {
  return combine_with(&RstRLELine::assign_or, line, first_bytes, second_bytes);
}

RstRead* RstPixelAndSameSizeRLEN32_RLE1::create(const std::vector<RstRead*>& inputs) {
  constexpr const char* kText = "RstPixelAndSameSizeRLEN32_RLE1::create()";
  RstCreateGuard guard(inputs);
  if (!two_inputs(inputs, kText)) return nullptr;
  const RstHeader a(*inputs[0]);
  const RstHeader b(*inputs[1]);
  if (a.width != b.width || a.height != b.height || a.samples_per_pixel != 1 ||
      b.samples_per_pixel != 1 || a.bits_per_sample != 32 ||
      a.encode_type != RstEncodeType::kRunLengthN || b.bits_per_sample != 1 ||
      b.encode_type != RstEncodeType::kRunLength ||
      rle_line_n_bytes(a.width) > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(
      new (std::nothrow) RstPixelAndSameSizeRLEN32_RLE1(inputs, rle_line_n_bytes(a.width)), guard);
}

unsigned RstPixelAndSameSizeRLEN32_RLE1::read(void* line) {
  const unsigned a = read_input(0);
  if (a == 0) return 0;
  const unsigned b = read_input(1);
  if (b == 0) return 0;
  // Both lists through the checked readers: runs inside the line, ascending,
  // not overlapping.
  RstRLELineN values(reinterpret_cast<RstRLERunN*>(first_line_.get()), a / 12, a / 12);
  RstRunListReader mask(second_line_.get(), b, width_);
  // One slot is held back so that the terminator still fits after a full list: 492 line bytes give
  // 492 / 12 - 1 = 40 runs.
  const uint32_t capacity = line_bytes_ / 12 - 1;  // runs besides the terminator
  uint8_t* out = static_cast<uint8_t*>(line);
  uint32_t count = 0;
  RstRLERunN v;
  int32_t f1;
  int32_t l1;
  bool has_v = values.next_checked(v, width_);
  bool has_m = mask.next(f1, l1);
  // The two lists ascend, so one pass suffices: emit the overlap of the current pair, then advance
  // the list whose run ends first, or both on equal ends.
  while (has_v && has_m) {
    const int32_t f = std::max(v.first, f1);
    const int32_t l = std::min(v.last, l1);
    if (f <= l) {
      if (count == capacity) {
        rst_report(RST_STATUS_NOT_POSSIBLE, "RstPixelAndSameSizeRLEN32_RLE1::read()");
        return 0;
      }
      const RstRLERunN run = RstRLERunN::make<uint32_t>(v.get<uint32_t>(), f, l);
      std::memcpy(out + 12 * count, &run, sizeof run);
      ++count;
    }
    // The old end is kept because next_checked() overwrites v. With values 0..9 and 10..19 under
    // mask 5..12, comparing 12 with the new end 19 would drop the mask run before pixels 10..12
    // are emitted; 12 <= 9 fails and keeps it.
    const int32_t l0 = v.last;
    if (l0 <= l1) has_v = values.next_checked(v, width_);
    if (l1 <= l0) has_m = mask.next(f1, l1);
  }
  // The terminator is written even when nothing overlaps, so such a row returns 12 bytes and is
  // not taken for a missing line.
  const RstRLERunN end = RstRLERunN::make<uint32_t>(0, -1, -1);
  std::memcpy(out + 12 * count, &end, sizeof end);
  return 12 * count + 12;
}
