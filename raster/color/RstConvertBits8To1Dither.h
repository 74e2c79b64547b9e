// Ordered dither from 8-bit grey to 1 bit through a kernel of thresholds: a
// bit is set where the kernel's cell is smaller than the pixel. Line n uses
// kernel row (origin y + n) mod height, from column origin x on, wrapping
// to the row's first column. rst_make_screen_kernel makes the kernel of the
// 16 x 16 screen whose phase follows the image's position on the page.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"
#include "raster/pixelops/RstKernel.h"

// Fills `kernel` with the screen for an image at (x, y): the screen table
// rotated left by s = (16 x (y mod 16) + ((x >> 3) mod 16)) mod 256 bytes,
// 16 x 16, origin (0, 0). When its cells cannot be allocated it reports -1
// "RstKernel::set()" and leaves the kernel without weights. True when the
// kernel holds the screen.
bool rst_make_screen_kernel(RstKernel& kernel, std::uint32_t x, std::uint32_t y);

class RstConvertBits8To1Dither : public RstProcess {
 public:
  // Null input or a kernel without weights (or with a window it cannot
  // hold): -2; a 1-bit input is returned itself; otherwise not 8 bits, 1
  // sample, raw lines without colour map: -3. The node keeps its own copy of
  // the kernel; weights are compared with pixels, so cells above 255 never
  // set a bit and cells below 0 always do.
  static RstRead* create(RstRead* input, const RstKernel& kernel);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return static_cast<unsigned>((std::uint64_t{width_} + 7) / 8); }

 protected:
  RstConvertBits8To1Dither(RstRead* input, RstKernel kernel)
      : RstProcess(input), kernel_(std::move(kernel)) {}
  ~RstConvertBits8To1Dither() override = default;
  bool initiate() override;

 private:
  RstKernel kernel_;
  std::uint32_t width_ = 0;
  std::uint32_t lines_ = 0;
  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
};
