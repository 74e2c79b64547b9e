/*
 * Cuts an input into consecutive parts for a strip writer, by lines or by bytes. Reads return 0
 * once the current part is used up, and next_part opens the following one where the input stands.
 * Both views count down part_left_; the line view also tracks what remains of the whole input,
 * while the byte view buffers one input block.
 */
#include "raster/tiff/RstTIFFStripView.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstTIFFStripViewRaw::RstTIFFStripViewRaw(RstRead* input, uint32_t lines, uint32_t input_lines)
    : RstTIFFStripView(input, lines), input_lines_left_(input_lines) {}

RstTIFFStripViewRaw* RstTIFFStripViewRaw::create(RstRead* input, uint32_t lines) {
  RstCreateGuard guard(input);
  if (input == nullptr || lines == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstTIFFStripViewRaw::create()");
    return nullptr;
  }
  const uint32_t height = RstHeader(*input).height;
  return rst_create_end(
      new (std::nothrow) RstTIFFStripViewRaw(input, std::min(lines, height), height), guard);
}

void RstTIFFStripViewRaw::header(RstHeader& header) {
  link()->header(header);
  // Readers of the view must see the part's height, not that of the whole input.
  header.height = part_size_;
}

unsigned RstTIFFStripViewRaw::read(void* line) {
  if (part_left_ == 0 || input_lines_left_ == 0) return 0;
  --part_left_;
  --input_lines_left_;
  return link()->read(line);
}

unsigned RstTIFFStripViewRaw::skip(unsigned n) {
  // Stops at the end of the part, so skipping 10 with 4 lines left in it moves the input by 4.
  const uint32_t k = std::min<uint32_t>({n, part_left_, input_lines_left_});
  part_left_ -= k;
  input_lines_left_ -= k;
  return k == 0 ? 0 : link()->skip(k);
}

void RstTIFFStripViewRaw::reset() {
  // Gives back the lines used from this part: with a size of 10 and 3 left, 7 return to the
  // input's count.
  input_lines_left_ += part_size_ - part_left_;
  part_left_ = part_size_;
  link()->reset();
}

bool RstTIFFStripViewRaw::next_part(uint32_t lines) {
  if (input_lines_left_ == 0) return false;
  // The last part may be shorter: 25 lines in parts of 10 give 10, 10 and 5.
  part_size_ = part_left_ = std::min(lines, input_lines_left_);
  return true;
}

RstTIFFStripViewCode::RstTIFFStripViewCode(RstRead* input, uint32_t bytes)
    : RstTIFFStripView(input, bytes) {}

RstTIFFStripViewCode* RstTIFFStripViewCode::create(RstRead* input, uint32_t bytes) {
  RstCreateGuard guard(input);
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstTIFFStripViewCode::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstTIFFStripViewCode(input, bytes), guard);
}

bool RstTIFFStripViewCode::initiate() {
  capacity_ = link()->line_bytes();
  // The buffer must hold a full input block, as link()->read() is given no size limit.
  buffer_.reset(new (std::nothrow) uint8_t[capacity_ == 0 ? 1 : capacity_]);
  if (!buffer_ || capacity_ == 0) {
    rst_report(RST_STATUS_NO_MEMORY, "RstTIFFStripViewCode::initiate()");
    return false;
  }
  return true;
}

void RstTIFFStripViewCode::header(RstHeader& header) { link()->header(header); }

unsigned RstTIFFStripViewCode::read(void* line) {
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t want = std::min(part_left_, capacity_);
  uint32_t done = 0;
  while (done < want) {
    // Refills only when the block is used up, so bytes beyond the end of a part stay for the next
    // one. With blocks of 100 and a part of 130, two reads give 100 and 30, and 70 bytes remain
    // buffered.
    if (position_ == filled_) {
      filled_ = link()->read(buffer_.get());
      position_ = 0;
      if (filled_ == 0) break;
    }
    const uint32_t k = std::min(want - done, filled_ - position_);
    std::memcpy(out + done, buffer_.get() + position_, k);
    position_ += k;
    done += k;
  }
  part_left_ -= done;
  return done;
}

unsigned RstTIFFStripViewCode::skip(unsigned) { return 0; }

void RstTIFFStripViewCode::reset() {
  part_left_ = part_size_;
  link()->reset();
}

bool RstTIFFStripViewCode::next_part(uint32_t bytes) {
  part_size_ = part_left_ = bytes;
  return true;
}
