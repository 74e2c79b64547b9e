#include "raster/pixelops/RstPixelNotRLE.h"

#include <algorithm>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/pixelops/RunLengthComplement.h"

namespace {
constexpr const char* kCreate = "RstPixelNotRLE::create()";
}

RstRead* RstPixelNotRLE::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.encode_type != RstEncodeType::kRunLength || h.bits_per_sample != 1 ||
      h.samples_per_pixel != 1 || rle_line_bytes(h.width) > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstPixelNotRLE(input, h.width), guard);
}

// The complement of a line can hold one run more than the line itself, so the
// output line is sized for the most runs a line of this width can have, never
// smaller than the input's own line.
RstPixelNotRLE::RstPixelNotRLE(RstRead* input, std::uint32_t width)
    : RstPixelUnaryOperation(input), width_(width) {
  in_line_bytes_ = line_bytes_;
  line_bytes_ = std::max<unsigned>(line_bytes_, static_cast<unsigned>(rle_line_bytes(width)));
}

bool RstPixelNotRLE::initiate() {
  last_pixel_ = static_cast<std::int32_t>(width_) - 1;
  runs_.reset(new (std::nothrow) std::uint8_t[std::max(in_line_bytes_, 1u)]);
  if (!runs_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPixelNotRLE::initiate()");
    return false;
  }
  return true;
}

unsigned RstPixelNotRLE::read(void* line) {
  const unsigned n = link()->read(runs_.get());
  if (n == 0) return 0;
  const std::size_t written =
      RunLengthComplement::run(runs_.get(), std::min(n, in_line_bytes_), last_pixel_,
                               static_cast<std::uint8_t*>(line), line_bytes_);
  return static_cast<unsigned>(written);
}
