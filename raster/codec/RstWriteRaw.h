// Sink that writes the raw lines of a link as plain bytes into an
// OutputStorage, one line after the other: top-down, or bottom-up (the first
// line read goes where the last line of the image belongs). The TIFF writers
// write the strips of uncompressed pages with it.
#pragma once

#include <cstdint>

#include "raster/codec/RstWriteData.h"

class RstWriteRaw : public RstWriteData {
 public:
  // `line_bytes` of every line read are written (the line is zero-filled where
  // the input delivers fewer). A coded-data reader as link: -5
  // "RstWriteRaw::create()" before any other test; null link or storage, a
  // failed storage or `line_bytes` 0: -2; a link that is not raw lines: -3.
  static RstWriteRaw* create(RstRead* link, OutputStorage* storage, unsigned line_bytes,
                             bool bottom_up, bool bit_reverse);

  // Writes one line; its byte count, 0 when every line is written or on
  // failure. A short write reports -11 "RstWriteRaw::write() - can't write.";
  // an input that ends before the link's height reports -12
  // "RstWriteRaw::write() - input ended early.". Either leaves status() at
  // the failing code (unless the observer made it positive).
  int write() override;

  // Output buffer size: whole lines in at most 8192 bytes (0, unbuffered,
  // for longer lines); one line when writing bottom-up.
  static int64_t buffer_size(unsigned line_bytes, bool bottom_up);

 protected:
  RstWriteRaw(RstRead* link, OutputStorage* storage, unsigned line_bytes, bool bottom_up,
              bool bit_reverse);
  ~RstWriteRaw() override;
  bool initiate() override;

 private:
  uint32_t line_bytes_;
  int64_t step_ = 0;
  uint32_t lines_left_ = 0;
  bool bottom_up_;
};
