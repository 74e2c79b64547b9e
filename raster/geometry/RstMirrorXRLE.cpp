#include "raster/geometry/RstMirrorXRLE.h"

#include <new>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstBitRunsCreate.h"

RstMirrorXRLE::RstMirrorXRLE(RstRead* input) : RstProcess(input) {
  width_ = RstHeader(*input).width;
  line_bytes_ = static_cast<uint32_t>(rle_line_bytes(width_));
}

RstRead* RstMirrorXRLE::create(RstRead* node) {
  return rst_create_over_bit_runs(node, "RstMirrorXRLE::create()",
                                  [&] { return new (std::nothrow) RstMirrorXRLE(node); });
}

bool RstMirrorXRLE::initiate() {
  in_bytes_ = link()->line_bytes();
  // Whole pairs of the input's line, and at least one line of this width.
  const uint64_t values = (uint64_t{in_bytes_ > line_bytes_ ? in_bytes_ : line_bytes_} + 7) / 8 * 2;
  in_line_.reset(new (std::nothrow) int32_t[values]);
  if (!in_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstMirrorXRLE::initiate()");
    return false;
  }
  return true;
}

unsigned RstMirrorXRLE::read(void* line) {
  const unsigned n = link()->read(in_line_.get());
  if (n == 0) return 0;
  int32_t* runs = in_line_.get();
  RstRunListReader reader(runs, n < in_bytes_ ? n : in_bytes_, width_);
  // The mended runs, packed in place: the reader is never behind the writer.
  uint32_t count = 0;
  int32_t first;
  int32_t last;
  while (reader.next(first, last)) {
    runs[2 * count] = first;
    runs[2 * count + 1] = last;
    ++count;
  }
  if (reader.mended() && !warned_) {
    warned_ = true;
    rst_report(this, 4, "RstMirrorXRLE::read() - malformed run list mended.");
  }
  // Runs apart by a clear pixel: at most (w + 1) / 2 of them, which fit.
  auto* out = static_cast<int32_t*>(line);
  const auto m = static_cast<int32_t>(width_ - 1);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t src = count - 1 - k;
    out[2 * k] = m - runs[2 * src + 1];
    out[2 * k + 1] = m - runs[2 * src];
  }
  out[2 * count] = kRLEEnd;
  out[2 * count + 1] = kRLEEnd;
  return (count + 1) * 8;
}
