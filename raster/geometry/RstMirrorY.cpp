/*
 * Turns an image upside down by storing all of it during initiate and then serving the lines from
 * memory. Raw input is stored already reversed, so read walks forward through the buffer;
 * run-length input is stored in its own order with an index of line starts, and read walks that
 * index backwards. In both classes counter_ is the next output line, shared by read, skip and
 * reset, and the input isn't read again after initiate.
 */
#include "raster/geometry/RstMirrorY.h"

#include <cstring>
#include <new>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstBitRunsCreate.h"
#include "raster/geometry/RstImageBytes.h"

namespace {

// Moves the counter without touching any data and never past the height. With height 5 and counter
// 3, a request for 10 lines returns 2 and leaves the counter at 5, after which read returns 0.
uint32_t skip_lines(uint32_t& counter, uint32_t height, unsigned n) {
  if (n == 0) return 0;
  const uint32_t left = height > counter ? height - counter : 0;
  if (n > left) n = left;
  counter += n;
  return n;
}

}  // namespace

// ------------------------------------------------------------------- raw

RstMirrorY::RstMirrorY(RstRead* input) : RstProcess(input) {
  input->header(header_);
  line_bytes_ = static_cast<uint32_t>(header_.raw_line_bytes());
}

RstMirrorY::~RstMirrorY() = default;

RstRead* RstMirrorY::create(RstRead* node) {
  static const char* const kText = "RstMirrorY::create()";
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*node);
  RstRead* made;
  // line_fits is tested before construction because the constructor narrows the raw line size to
  // 32 bits.
  if (h.encode_type == RstEncodeType::kRaw && h.line_fits()) {
    made = new (std::nothrow) RstMirrorY(node);
  } else if (h.encode_type == RstEncodeType::kRunLength && h.bits_per_sample == 1 &&
             h.samples_per_pixel == 1) {
    made = RstMirrorYRLE::create(node);
  } else {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(made, guard);
}

bool RstMirrorY::initiate() {
  const uint32_t l = line_bytes_;
  const uint32_t h = header_.height;
  // The input may write up to its own line size into the last row.
  const unsigned input_bytes = link()->line_bytes();
  const uint64_t slack = input_bytes > l ? input_bytes - l : 0;
  uint64_t bytes = 0;
  if (!rst_image_bytes(h, l, slack, bytes)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMirrorY::initiate()");
    return false;
  }
  // An image without lines still gets one byte, so a null buffer_ means only that the allocation
  // failed.
  buffer_.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
  if (!buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMirrorY::initiate()");
    return false;
  }
  for (uint32_t y = 0; y < h; ++y) {
    // Of three input lines, the first goes to row 2 and the last to row 0. The row offset is
    // computed in 64 bits because height times line size can exceed 32 bits.
    if (link()->read(buffer_.get() + uint64_t{h - 1 - y} * l) != l) {
      rst_report(RST_STATUS_BAD_LINK, "RstMirrorY::initiate()");
      return false;
    }
  }
  return true;
}

unsigned RstMirrorY::read(void* line) {
  if (counter_ >= header_.height || line_bytes_ == 0) return 0;
  std::memcpy(line, buffer_.get() + uint64_t{counter_} * line_bytes_, line_bytes_);
  ++counter_;
  return line_bytes_;
}

unsigned RstMirrorY::skip(unsigned n) { return skip_lines(counter_, header_.height, n); }

// ------------------------------------------------------------ run-length

RstMirrorYRLE::RstMirrorYRLE(RstRead* input) : RstProcess(input) {
  input->header(header_);
  line_bytes_ = static_cast<uint32_t>(rle_line_bytes(header_.width));
}

RstMirrorYRLE::~RstMirrorYRLE() = default;

RstRead* RstMirrorYRLE::create(RstRead* node) {
  return rst_create_over_bit_runs(node, "RstMirrorYRLE::create()",
                                  [&] { return new (std::nothrow) RstMirrorYRLE(node); });
}

bool RstMirrorYRLE::initiate() {
  static const char* const kText = "RstMirrorYRLE::initiate()";
  const uint32_t h = header_.height;
  const unsigned in_bytes = link()->line_bytes();
  // One run is two int32 values, or 8 bytes, so the byte size is rounded up to whole pairs. For
  // width 20, line_bytes_ is 88, and an input line no larger than that gives 22 values.
  const uint64_t room = (uint64_t{in_bytes > line_bytes_ ? in_bytes : line_bytes_} + 7) / 8 * 2;
  std::unique_ptr<int32_t[]> in(new (std::nothrow) int32_t[room]);
  uint64_t index_bytes = 0;
  // index_bytes itself isn't used further; the call is there to refuse a height whose index would
  // be too large before starts_ reserves it.
  if (!in || !rst_image_bytes(uint64_t{h} + 1, sizeof(uint64_t), 0, index_bytes)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  bool mended = false;
  try {
    // One entry more than there are lines, so that the last line has an end as well. Lines {0, 4},
    // {} and {3, 3, 8, 19} give starts 0, 2, 2, 6; an empty line shows as two equal entries.
    starts_.reserve(uint64_t{h} + 1);
    starts_.push_back(0);
    for (uint32_t y = 0; y < h; ++y) {
      const unsigned n = link()->read(in.get());
      // Run-length lines vary in size, so only a return of 0 is taken as the input ending early.
      if (n == 0) {
        rst_report(RST_STATUS_BAD_LINK, kText);
        return false;
      }
      RstRunListReader reader(in.get(), n < in_bytes ? n : in_bytes, header_.width);
      int32_t first;
      int32_t last;
      while (reader.next(first, last)) {
        // Run storage grows with the content and can't be sized beforehand. Exceeding the cap
        // throws the same exception as a failed vector growth, so both end in the one handler
        // below.
        if (runs_.size() + 2 > kRstMaxImageBytes / sizeof(int32_t)) throw std::bad_alloc();
        runs_.push_back(first);
        runs_.push_back(last);
      }
      // Collected over all lines, so that a damaged image is reported once and not per line.
      mended = mended || reader.mended();
      starts_.push_back(runs_.size());
    }
  } catch (const std::bad_alloc&) {
    runs_.clear();
    starts_.clear();
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  if (mended) rst_report(this, 4, "RstMirrorYRLE::initiate() - malformed run list mended.");
  return true;
}

unsigned RstMirrorYRLE::read(void* line) {
  if (counter_ >= header_.height) return 0;
  // The last input line first.
  const uint32_t row = header_.height - 1 - counter_++;
  const uint64_t begin = starts_[row];
  const uint64_t values = starts_[row + 1] - begin;
  auto* out = static_cast<int32_t*>(line);
  // When every line is empty, runs_ may have no storage and data() may be null, which memcpy must
  // not be given even for zero bytes.
  if (values != 0) std::memcpy(out, runs_.data() + begin, values * sizeof(int32_t));
  out[values] = kRLEEnd;
  out[values + 1] = kRLEEnd;
  // Two terminators follow the runs, so an empty line returns 8 bytes and can't be confused with
  // the 0 that marks the end of the image. Two runs return 24.
  return static_cast<unsigned>((values + 2) * 4);
}

unsigned RstMirrorYRLE::skip(unsigned n) { return skip_lines(counter_, header_.height, n); }
