// Leaf reader of uncompressed pixel rows stored at a fixed stride, top-down
// or bottom-up. Every read fetches its row at the row's own offset, so reads
// never depend on where the previous one left the storage. Data that end
// early give warnings and incomplete lines; the image keeps its full height.
#pragma once

#include <cstdint>

#include "raster/core/RstReadRawParam.h"
#include "raster/codec/RstReadData.h"

class RstReadRaw : public RstReadData {
 public:
  // The first row starts at the storage's current position. Null storage,
  // stride 0, or a line of 0 bytes or more than a link carries: -2, null.
  static RstRead* create(InputStorage* storage, const RstHeader& header, unsigned stride,
                         bool bottom_up, bool bit_reverse);
  static RstRead* create(InputStorage* storage, const RstReadRawParam& param);

  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstReadRaw(InputStorage* storage, const RstHeader& header, uint32_t line_bytes, unsigned stride,
             bool bottom_up, bool bit_reverse);
  ~RstReadRaw() override = default;

  bool initiate() override;
  // Reads one row of the data into `line`; returns the bytes read.
  virtual unsigned read_line(void* line);

  // Checks the arguments of a create; reports -2 and returns false when bad,
  // -12 when the header states more than kRstStatedSizeBound bytes of rows
  // and the data from the storage's position holds less than one row or
  // fewer bits than the header has rows.
  static bool check(InputStorage* storage, const RstHeader& header, unsigned stride,
                    uint64_t line_bytes);
  // Buffer size for a stride: one row bottom-up, else the whole rows that fit
  // in 8192 bytes.
  static int64_t buffer_size(unsigned stride, bool bottom_up);

 private:
  bool rewind(const char* text);

  uint32_t line_bytes_;
  uint32_t stride_;
  uint32_t rows_left_ = 0;
  bool bottom_up_;
};
