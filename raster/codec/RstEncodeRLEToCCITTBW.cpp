#include "raster/codec/RstEncodeRLEToCCITTBW.h"

#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRunListReader.h"

RstEncodeRLEToCCITTBW::RstEncodeRLEToCCITTBW(uint32_t width, uint32_t height, uint64_t capacity,
                                             uint64_t fetch_bytes)
    : capacity_(static_cast<uint32_t>(capacity)),
      width_(width),
      height_(height),
      fetch_bytes_(fetch_bytes) {}

RstEncodeRLEToCCITTBW::~RstEncodeRLEToCCITTBW() = default;

unsigned RstEncodeRLEToCCITTBW::skip_lines(unsigned n) {
  const uint32_t left = height_ - lines_coded_;
  const uint32_t m = n < left ? n : left;
  lines_coded_ += m;
  return m;
}

void RstEncodeRLEToCCITTBW::reset() {
  lines_coded_ = 0;
  pending_byte_ = 0;
  pending_bits_ = 0;
  fault_ = Fault::kNone;
}

uint64_t RstEncodeRLEToCCITTBW::run_buffer_bytes() const {
  // The change form needs the runs plus three sentinels (4 bytes more than
  // the run list); round up to whole pairs.
  const uint64_t own = rle_line_bytes(width_) + 16;
  const uint64_t fetch = (fetch_bytes_ + 7) / 8 * 8;
  return fetch > own ? fetch : own;
}

bool RstEncodeRLEToCCITTBW::init() {
  current_.reset(new (std::nothrow) int32_t[run_buffer_bytes() / 4]);
  if (!current_) {
    fault_ = Fault::kNoMemory;
    return false;
  }
  return true;
}

unsigned RstEncodeRLEToCCITTBW::complete_line(RstBitWriter& w) {
  if (lines_coded_ >= height_) {
    put_end(w);
    w.flush();
    pending_byte_ = 0;
    pending_bits_ = 0;
  } else {
    next_line();
    w.save(pending_byte_, pending_bits_);
  }
  if (!w.ok()) {
    fault_ = Fault::kOverflow;
    return 0;
  }
  return w.length();
}

unsigned RstEncodeRLEToCCITTBW::finish(void* out) {
  lines_coded_ = height_;
  RstBitWriter w = writer(out);
  return complete_line(w);
}

void RstEncodeRLEToCCITTBW::make_white(int32_t* line) const {
  const int32_t w = static_cast<int32_t>(width_);
  line[0] = line[1] = line[2] = w;
}

void RstEncodeRLEToCCITTBW::load_line() {
  const uint64_t room = run_buffer_bytes();
  uint64_t bytes = fetch_line(current_.get());
  if (bytes < 8) {
    // The input ended early: the line is coded white so that the image keeps
    // its height.
    ++missing_lines_;
    make_white(current_.get());
    return;
  }
  if (bytes > room) bytes = room;
  if (!to_changes(current_.get(), bytes, width_)) ++bad_lines_;
}

bool RstEncodeRLEToCCITTBW::to_changes(int32_t* runs, uint64_t bytes, uint32_t width) {
  // The reader holds the pair it reads ahead, and a run is written no further
  // than the pairs already read, so the list can be rewritten in place.
  RstRunListReader reader(runs, bytes, width);
  uint64_t out = 0;  // int32 written
  int32_t first;
  int32_t last;
  while (reader.next(first, last)) {
    runs[out] = first;
    runs[out + 1] = last + 1;
    out += 2;
  }
  const auto w = static_cast<int32_t>(width);
  runs[out] = runs[out + 1] = runs[out + 2] = w;
  return !reader.mended();
}
