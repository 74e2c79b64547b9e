#include "raster/geometry/RstScaleWidthRLE.h"

#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/geometry/RstMirrorXRLE.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// The create of one variant; `make` (source, target width) builds the node.
template <class Make>
RstRead* create_kind(RstRead* input, int width, const char* text, Make make) {
  return rst_scale_create(
      input, width, text, [&](const RstHeader& h) { return int64_t{width} == int64_t{h.width}; },
      [&](const RstHeader& h) -> RstRead* {
        if (!rst_scale_bit_runs(h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        const int64_t target = rst_scale_abs(width);
        if (!rst_scale_size_ok(h.width) || !rst_scale_size_ok(target)) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (width > 0) return rst_scale_made(make(input, static_cast<int32_t>(target)));
        RstRead* mirror = RstMirrorXRLE::create(input);
        // The mirror alone is the whole answer for the source width; a
        // scaler at the ratio 1 would only round the runs' ends.
        if (!mirror || target == int64_t{h.width}) return mirror;
        // Initiated here, so that a failed scaler ends the mirror again and
        // the input goes back to the caller alone.
        RstNodeHolder<RstRead> held(mirror);
        RstRead* made = rst_scale_made(make(mirror, static_cast<int32_t>(target)));
        if (!made) return nullptr;
        held.release();
        RstNodeHolder<RstRead> chain(made);  // the scaler's end takes the mirror along
        if (!made->initiate_once()) return nullptr;
        return chain.release();
      });
}

}  // namespace

RstRead* RstScaleWidthRLEOR::create(RstRead* input, int width) {
  return create_kind(input, width, "RstScaleWidthRLEOR::create()", [](RstRead* source, int32_t w) {
    return new (std::nothrow) RstScaleWidthRLEOR(source, w, Kind::kOr);
  });
}

RstRead* RstScaleWidthRLEAND::create(RstRead* input, int width) {
  return create_kind(input, width, "RstScaleWidthRLEAND::create()", [](RstRead* source, int32_t w) {
    return new (std::nothrow) RstScaleWidthRLEAND(source, w, Kind::kAnd);
  });
}

RstRead* RstScaleWidthRLENN::create(RstRead* input, int width) {
  return create_kind(input, width, "RstScaleWidthRLENN::create()", [](RstRead* source, int32_t w) {
    return new (std::nothrow) RstScaleWidthRLENN(source, w, Kind::kNearest);
  });
}

RstScaleWidthRLE::RstScaleWidthRLE(RstRead* input, int32_t width, Kind kind)
    : RstScaleWidth(input, width), kind_(kind) {
  ratio_ = static_cast<uint32_t>(uint64_t{target_width_} * 4096 / source_width_);
  output_line_bytes_ = static_cast<uint32_t>(rle_line_bytes(target_width_));
}

bool RstScaleWidthRLE::initiate() {
  in_bytes_ = input_line_bytes_;
  // Whole pairs of the input's line, and at least the terminator.
  const uint64_t values = (uint64_t{in_bytes_ > 8 ? in_bytes_ : 8} + 7) / 8 * 2;
  in_line_.reset(new (std::nothrow) int32_t[values]);
  if (!in_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthRLE::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleWidthRLE::read(void* line) {
  const unsigned n = link()->read(in_line_.get());
  if (n == 0) return 0;
  RstRunListReader reader(in_line_.get(), n < in_bytes_ ? n : in_bytes_, source_width_);
  auto* out = static_cast<int32_t*>(line);
  // Output runs stay apart by a clear pixel, so (w + 1) / 2 of them fit; the
  // bound only guards the line against a slip.
  const uint32_t room = (target_width_ + 1) / 2;
  uint32_t count = 0;
  const int64_t r = ratio_;
  int32_t first;
  int32_t last;
  if (target_width_ > source_width_) {
    // Enlargement: runs map one for one (a ratio rounded down to 1 copies).
    while (count < room && reader.next(first, last)) {
      out[2 * count] = static_cast<int32_t>((first * r + 2048) >> 12);
      out[2 * count + 1] = static_cast<int32_t>((((last + int64_t{1}) * r + 2048) >> 12) - 1);
      ++count;
    }
  } else {
    // Reduction: candidate spans [s, e), joined while they touch.
    bool open = false;
    int64_t cs = 0;
    int64_t ce = 0;
    while (reader.next(first, last)) {
      const int64_t f = first;
      const int64_t l = last;
      int64_t s;
      int64_t e;
      if (kind_ == Kind::kNearest) {
        s = (f * r + 2048) >> 12;
        e = ((l + 1) * r + 2048) >> 12;
      } else if (kind_ == Kind::kOr) {
        s = (f * r) >> 12;
        e = (l * r + 4095) >> 12;
        if (e <= s) e = s + 1;
      } else {
        s = (f * r) >> 12;
        e = ((l + 1) * r) >> 12;
        if (((l + 2) * r) >> 12 == e && e != 0) --e;
      }
      if (s >= e) continue;
      if (open && s <= ce) {
        if (e > ce) ce = e;
        continue;
      }
      if (open) {
        if (count == room) break;
        out[2 * count] = static_cast<int32_t>(cs);
        out[2 * count + 1] = static_cast<int32_t>(ce - 1);
        ++count;
      }
      cs = s;
      ce = e;
      open = true;
    }
    if (open && count < room) {
      out[2 * count] = static_cast<int32_t>(cs);
      out[2 * count + 1] = static_cast<int32_t>(ce - 1);
      ++count;
    }
  }
  if (reader.mended() && !warned_) {
    warned_ = true;
    rst_report(this, 4, "RstScaleWidthRLE::read() - malformed run list mended.");
  }
  out[2 * count] = kRLEEnd;
  out[2 * count + 1] = kRLEEnd;
  return (count + 1) * 8;
}
