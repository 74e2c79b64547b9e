/*
 * Turns 8-bit grey lines into packed 1-bit lines as a stage that pulls from its input. create()
 * screens the input before a node exists, initiate() then sizes and clears the line buffer, and
 * each read() fetches one input line into that buffer and packs it into the caller's memory.
 * read() and line_bytes() rely on sizes that initiate() has stored.
 */
#include "raster/color/RstConvertBits8To1Threshold.h"

#include <algorithm>
#include <new>

#include "raster/color/BinarizeKernels.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// 8 bits, 1 sample, integer raw lines without colour map.
bool is_plain_grey8(const RstHeader& h) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == 1 && !h.colormap &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw;
}

}  // namespace

RstRead* RstConvertBits8To1Threshold::create(RstRead* input, std::uint8_t threshold) {
  RstCreateGuard guard(input);
  // No 8-bit sample exceeds 255, so that threshold could yield nothing but zero bits.
  if (!input || threshold == 255) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1Threshold::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample == 1) {
    // The input itself is the result here, so this counts as a success and the guard is committed;
    // the refusals return without committing.
    guard.commit();
    return input;
  }
  if (!is_plain_grey8(h)) {
    rst_report(RST_STATUS_BAD_LINK, "RstConvertBits8To1Threshold::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstConvertBits8To1Threshold(input, threshold), guard);
}

void RstConvertBits8To1Threshold::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 1;
}

bool RstConvertBits8To1Threshold::initiate() {
  const RstHeader h(*link());
  const std::uint64_t pixels = std::uint64_t{h.samples_per_pixel} * h.width;
  // Rounds up to whole bytes: 11 pixels give (11 + 7) / 8 = 2, so the buffer below needs at least
  // 16 entries.
  out_bytes_ = static_cast<unsigned>((pixels + 7) / 8);
  input_line_bytes_ = link()->line_bytes();
  const std::uint64_t bytes =
      std::max<std::uint64_t>(8 * std::uint64_t{out_bytes_}, input_line_bytes_);
  // The trailing parentheses zero the array, which is what gives the padding its zeros; the
  // minimum of 1 covers a size of 0.
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1Threshold::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits8To1Threshold::read(void* line) {
  // A short or failed input line yields 0 and leaves the caller's buffer unwritten.
  if (link()->read(input_line_.get()) != input_line_bytes_) return 0;
  BinarizeKernels::threshold(input_line_.get(), static_cast<std::uint8_t*>(line), out_bytes_,
                             threshold_);
  return out_bytes_;
}
