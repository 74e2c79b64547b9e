// Widens 2-bit or 4-bit samples to one byte each, the first sample of a byte
// in its high bits. Kept at their values (0 .. 3, 0 .. 15), the indexes of a
// palette image stay valid for the same colour map; stretched (value x 255 /
// largest), grey levels keep their lightness. Any number of samples per
// pixel; colour map and colour type are kept.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstWidenSamplesTo8 : public RstProcess {
 public:
  // Null input: -2; not 2-bit or 4-bit unsigned raw lines: -3.
  static RstRead* create(RstRead* input, bool stretch);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstWidenSamplesTo8(RstRead* input, bool stretch) : RstProcess(input), stretch_(stretch) {}
  ~RstWidenSamplesTo8() override = default;
  bool initiate() override;
  // Whether `input` has lines this process widens; reports under `who`.
  static bool fits(RstRead* input, const char* who);

 private:
  bool stretch_;
  unsigned per_byte_ = 2;        // samples in one input byte
  std::uint32_t full_bytes_ = 0;  // input bytes whose samples are all in the line
  unsigned rest_ = 0;             // samples of the last, partly used byte
  unsigned line_bytes_ = 0;
  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
  std::uint8_t table_[256][4];  // the samples of every input byte
};
