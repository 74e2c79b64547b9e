// The column and row profiles of a 1-bit mask: RstProjectionData holds the
// counts of set pixels per column and per row, and RstProjectionDistribution
// fills one while it is created (reading its whole input), then passes its
// input through unchanged from the first row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstProcess.h"

class RstProjectionData {
 public:
  RstProjectionData() = default;

  // Sizes the profiles to `width` columns and `height` rows, new entries 0.
  // False after -1 "RstProjectionData::set_dimension()" when a profile cannot
  // be sized.
  bool set_dimension(uint32_t width, uint32_t height);
  // Zeroes both profiles.
  void clear();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t column_count(uint32_t i) const { return columns_[i]; }
  uint32_t row_count(uint32_t i) const { return rows_[i]; }
  const std::vector<uint32_t>& columns() const { return columns_; }
  const std::vector<uint32_t>& rows() const { return rows_; }

  // Adds the run of set pixels first .. last (inclusive, within the width)
  // of row r.
  void add_run(uint32_t r, uint32_t first, uint32_t last) {
    for (uint32_t c = first; c <= last; ++c) ++columns_[c];
    rows_[r] += last - first + 1;
  }

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint32_t> columns_;
  std::vector<uint32_t> rows_;
};

class RstProjectionDistribution : public RstProcess {
 public:
  // `input`: 1 bit, 1 sample, integer samples, raw or run-length lines
  // (encode type 15). `data` must live until the create returns; it then
  // holds the profiles of the whole input. Null input or data: -2
  // "RstProjectionDistribution::create()"; another input: -3; profiles not
  // sized: -1. A read that fails while measuring: -3
  // "RstProjectionDistribution::initiate()", the profiles cleared.
  static RstRead* create(RstRead* input, RstProjectionData* data);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstProjectionDistribution(RstRead* input, RstProjectionData* data, bool run_length);
  ~RstProjectionDistribution() override = default;
  bool initiate() override;

 private:
  void rewind();
  bool measure();

  RstProjectionData* data_;
  bool rewind_pending_ = true;
  uint32_t line_bytes_;
  uint32_t width_;
  uint32_t height_;
  bool run_length_;
};
