// Error diffusion from 8-bit grey to 1 bit. RstConvertBits8To1ED holds what
// every variant shares (the input line, the image size and the line counter);
// RstConvertBits8To1EDType1 diffuses with Floyd-Steinberg weights,
// RstConvertBits8To1EDType2 with Jarvis-Judice-Ninke weights. The output
// keeps the input's colour type: a 1 bit means the value with its error was
// 128 or more (white under Gray, black under GrayReverse).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/FloydSteinbergDiffuser.h"
#include "raster/core/RstProcess.h"

class RstConvertBits8To1ED : public RstProcess {
 public:
  void header(RstHeader& header) override;
  void reset() override;
  unsigned line_bytes() override { return (width_ + 7) / 8; }

 protected:
  explicit RstConvertBits8To1ED(RstRead* input) : RstProcess(input) {}
  ~RstConvertBits8To1ED() override = default;
  // Takes the size from the input's header and allocates the input line.
  bool initiate() override;
  // Reads the next input line into input_line_; false at the end of the image
  // (height lines delivered, when the height is known) or on a short line.
  bool next_line();

  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
  std::uint32_t lines_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

class RstConvertBits8To1EDType1 : public RstConvertBits8To1ED {
 public:
  // Null input: -2; a 1-bit input is returned itself; otherwise not 8 bits, 1
  // sample, raw lines without colour map: -3.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;
  void reset() override;

 protected:
  explicit RstConvertBits8To1EDType1(RstRead* input) : RstConvertBits8To1ED(input) {}
  ~RstConvertBits8To1EDType1() override = default;
  bool initiate() override;

 private:
  FloydSteinbergDiffuser diffuser_;
};

class RstConvertBits8To1EDType2 : public RstConvertBits8To1ED {
 public:
  // Null input: -2; a 1-bit input is returned itself; otherwise not 8 bits, 1
  // sample, raw lines without colour map: -3.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;
  void reset() override;

 protected:
  explicit RstConvertBits8To1EDType2(RstRead* input) : RstConvertBits8To1ED(input) {}
  ~RstConvertBits8To1EDType2() override = default;
  bool initiate() override;

 private:
  // Three error rows of width + 4 cells (two guard cells at each end), the
  // current line's row first; rows_ holds them one after another and row_
  // points at them in their present order.
  std::unique_ptr<std::int32_t[]> rows_;
  std::int32_t* row_[3] = {};
};
