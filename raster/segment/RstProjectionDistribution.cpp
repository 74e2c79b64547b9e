/*
 * Counts the set pixels of a 1-bit mask per column and per row, then serves the mask itself.
 * create() sizes the profiles, and initiate() has measure() read the input to its last row, raw
 * lines going through a bit scanner so that both kinds of line arrive as runs. That leaves the
 * input at its end, and the first read() or skip() rewinds it.
 */
#include "raster/segment/RstProjectionDistribution.h"

#include <new>

#include "raster/codec/RstBitRunScanner.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

bool RstProjectionData::set_dimension(uint32_t width, uint32_t height) {
  try {
    columns_.assign(width, 0);
    rows_.assign(height, 0);
  } catch (const std::bad_alloc&) {
    columns_.clear();
    rows_.clear();
    width_ = height_ = 0;
    rst_report(RST_STATUS_NO_MEMORY, "RstProjectionData::set_dimension()");
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void RstProjectionData::clear() {
  columns_.assign(columns_.size(), 0);
  rows_.assign(rows_.size(), 0);
}

RstRead* RstProjectionDistribution::create(RstRead* input, RstProjectionData* data) {
  constexpr const char* kText = "RstProjectionDistribution::create()";
  RstCreateGuard guard(input);
  if (!input || !data) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  const bool run_length = h.encode_type == RstEncodeType::kRunLength;
  if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned ||
      (h.encode_type != RstEncodeType::kRaw && !run_length) || h.colormap || h.width == 0 ||
      !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  if (!data->set_dimension(h.width, h.height)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstProjectionDistribution(input, data, run_length),
                        guard);
}

RstProjectionDistribution::RstProjectionDistribution(RstRead* input, RstProjectionData* data,
                                                     bool run_length)
    : RstProcess(input), data_(data), line_bytes_(input->line_bytes()), run_length_(run_length) {
  const RstHeader h(*input);
  width_ = h.width;
  height_ = h.height;
}

bool RstProjectionDistribution::initiate() {
  if (measure()) return true;
  // Rows counted before the failure are wiped, so no partial profile remains; the dimensions stay.
  data_->clear();
  rst_report(RST_STATUS_BAD_LINK, "RstProjectionDistribution::initiate()");
  return false;
}

bool RstProjectionDistribution::measure() {
  RstRead* in = link();
  const RstBitRunScanner scanner(width_);
  const uint64_t run_bytes = run_length_ ? line_bytes_ : scanner.max_bytes();
  // The run buffer is read as whole pairs plus a terminator.
  std::unique_ptr<int32_t[]> runs(new (std::nothrow) int32_t[run_bytes / 4 + 2]);
  // Only raw lines need a second buffer, since run-length lines are read straight into the run
  // buffer.
  std::unique_ptr<uint8_t[]> raw(run_length_ ? nullptr : new (std::nothrow) uint8_t[line_bytes_]);
  if (!runs || (!run_length_ && !raw)) return false;
  for (uint32_t r = 0; r < height_; ++r) {
    uint32_t size = 0;
    if (run_length_) {
      const unsigned n = in->read(runs.get());
      if (n == 0) return false;
      size = n;
    } else {
      if (in->read(raw.get()) < line_bytes_) return false;
      size = scanner.scan(raw.get(), runs.get());
    }
    // Runs are taken checked: reversed runs and runs past the width are
    // left out, runs reaching past it cut.
    if (size < 8) continue;  // no whole pair: an empty line
    // Rounds down to whole pairs of 8 bytes: 20 bytes, two pairs and a 4-byte terminator, become
    // 16.
    RstRLELine line(runs.get(), size & ~7u);
    for (int32_t first, last; line.next(first, last);) {
      // A negative start becomes a large unsigned number and is left out too. At width 10 a run 10
      // to 12 is dropped, while 8 to 12 is counted as 8 to 9.
      if (last < first || static_cast<uint32_t>(first) >= width_) continue;
      const uint32_t end =
          static_cast<uint32_t>(last) >= width_ ? width_ - 1 : static_cast<uint32_t>(last);
      data_->add_run(r, static_cast<uint32_t>(first), end);
    }
  }
  return true;
}

void RstProjectionDistribution::rewind() {
  // Set from construction until the first read or skip, because measuring has used up the input.
  if (!rewind_pending_) return;
  rewind_pending_ = false;
  link()->reset();
}

unsigned RstProjectionDistribution::read(void* line) {
  rewind();
  const unsigned n = link()->read(line);
  // A raw line counts only when complete; run-length lines vary in size, so their byte count
  // passes unchanged.
  if (!run_length_ && n < line_bytes_) return 0;
  return n;
}

unsigned RstProjectionDistribution::skip(unsigned n) {
  rewind();
  return link()->skip(n);
}
