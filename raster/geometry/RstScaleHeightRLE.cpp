/*
 * Scales the height of bilevel lines held as runs. create_kind checks the input and sends
 * reductions by OR or AND to a RstScaleHeightRLE node and the rest to RstScaleHeight0D. The node
 * reads the first line of a group into the caller's line, then merges each further line into it
 * with the help of two work buffers. Lines go through RstRLELineEx::mend before they are merged.
 */
#include "raster/geometry/RstScaleHeightRLE.h"

#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/pixelops/RstRLELineEx.h"

namespace {

// The create of one variant; `make` builds the node that combines a
// reduction's groups, and nearest neighbour has none (`combines` false).
template <class Make>
RstRead* create_kind(RstRead* input, int height, const char* text, bool combines, Make make) {
  // The heights are compared in 64 bits, so a negative height cannot match a large unsigned source
  // height.
  return rst_scale_create(
      input, height, text, [&](const RstHeader& h) { return int64_t{height} == int64_t{h.height}; },
      [&](const RstHeader& h) -> RstRead* {
        if (!rst_scale_bit_runs(h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        if (!rst_scale_size_ok(height) || !rst_scale_size_ok(h.height) ||
            !rst_scale_size_ok(h.width)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        const auto target = static_cast<uint32_t>(height);
        if (combines && target < h.height) return rst_scale_made(make(target));
        return RstScaleHeight0D::create(input, target, 0);
      });
}

}  // namespace

RstRead* RstScaleHeightRLEOR::create(RstRead* input, int height) {
  return create_kind(input, height, "RstScaleHeightRLEOR::create()", true, [&](uint32_t h) {
    return new (std::nothrow) RstScaleHeightRLEOR(input, h, true);
  });
}

RstRead* RstScaleHeightRLEAND::create(RstRead* input, int height) {
  return create_kind(input, height, "RstScaleHeightRLEAND::create()", true, [&](uint32_t h) {
    return new (std::nothrow) RstScaleHeightRLEAND(input, h, false);
  });
}

RstRead* RstScaleHeightRLENN::create(RstRead* input, int height) {
  // The callable is never used here, since `combines` is false.
  return create_kind(input, height, "RstScaleHeightRLENN::create()", false,
                     [](uint32_t) -> RstRead* { return nullptr; });
}

RstScaleHeightRLE::RstScaleHeightRLE(RstRead* input, uint32_t height, bool use_or)
    : RstScaleHeight(input, height), width_(RstHeader(*input).width), use_or_(use_or) {
  // The line size is raised to at least what rle_line_bytes gives for the width, because merged
  // lines may take up to line_bytes_ in the caller's line; initiate sizes its buffers from it too.
  const auto own = static_cast<uint32_t>(rle_line_bytes(width_));
  if (line_bytes_ < own) line_bytes_ = own;
  prime_window();
}

void RstScaleHeightRLE::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = 0;
}

bool RstScaleHeightRLE::initiate() {
  // Rounds up to whole 8-byte pairs of values: 20 bytes give 3 pairs, 6 values.
  const uint64_t values = (uint64_t{line_bytes_} + 7) / 8 * 2;
  work_.reset(new (std::nothrow) int32_t[values]);
  copy_.reset(new (std::nothrow) int32_t[values]);
  if (!work_ || !copy_) {
    work_.reset();
    copy_.reset();
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightRLE::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleHeightRLE::read(void* line) {
  if (!deliver()) return 0;
  auto* out = static_cast<int32_t*>(line);
  const int64_t p = position_;
  // With H = 5 and h = 2 the step is 10240 and the groups run from 0 up to 3 and from 3 up to 5,
  // `end` excluded. The preceding group stopped at `first`, so the loop below needs one line.
  const auto first = static_cast<uint32_t>((p + 2048) >> 12);
  const auto end = static_cast<uint32_t>((p + step_ + 2048) >> 12);
  // A failed line inside a group ends the output: nothing stale is combined.
  auto fail = [this] {
    lines_delivered_ = target_height_;
    return 0u;
  };
  uint32_t length = 0;
  do {
    const unsigned n = link()->read(line);
    if (n == 0) return fail();
    ++lines_read_;
    length = n < line_bytes_ ? n : line_bytes_;
  } while (lines_read_ <= first);
  length = RstRLELineEx::mend(out, length, width_);
  if (length == 0) {
    // An empty result is replaced by a bare end pair of two 4-byte values, so the merge still gets
    // a terminated line.
    out[0] = out[1] = kRLEEnd;
    length = 8;
  }
  while (lines_read_ < end) {
    const unsigned n = link()->read(work_.get());
    if (n == 0) return fail();
    ++lines_read_;
    uint32_t m = RstRLELineEx::mend(work_.get(), n < line_bytes_ ? n : line_bytes_, width_);
    if (m == 0) {
      work_[0] = work_[1] = kRLEEnd;
      m = 8;
    }
    // The merge writes into `out`, so the lines merged so far are read from a copy.
    std::memcpy(copy_.get(), out, length);
    RstRLELine a(work_.get(), m);
    RstRLELine b(copy_.get(), length);
    RstRLELine target(out, 0, line_bytes_);
    if (use_or_) {
      target.assign_or(a, b);
    } else {
      target.assign_and(a, b);
    }
    length = target.size();
  }
  position_ += static_cast<int32_t>(step_);
  return length;
}
