/*
 * Reduces grey lines to packed bits by comparing pixels with a repeating tile of thresholds.
 * rst_make_screen_kernel builds one such tile, create copies the given tile into the node, and
 * read picks the tile row from lines_. read, skip and reset keep that counter in step with the
 * input's position, which is what holds the pattern in place down the image.
 */
#include "raster/color/RstConvertBits8To1Dither.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/color/RstScreenTable.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

bool rst_make_screen_kernel(RstKernel& kernel, std::uint32_t x, std::uint32_t y) {
  // The phase moves one cell for 8 pixels in x and one row for each line in y. For (1000, 333),
  // 333 & 15 = 13 and 125 & 15 = 13, so s = 16 x 13 + 13 = 221.
  const std::uint32_t s = (16 * (y & 15) + ((x >> 3) & 15)) & 255;
  std::int32_t cells[256];
  for (std::uint32_t i = 0; i < 256; ++i) cells[i] = rst_screen_table[(i + s) & 255];
  return kernel.set(16, 16, 0, 0, cells);
}

RstRead* RstConvertBits8To1Dither::create(RstRead* input, const RstKernel& kernel) {
  RstCreateGuard guard(input);
  if (!input || !kernel.weights || !kernel.valid()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1Dither::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample == 1) return rst_create_end(input, guard);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    rst_report(RST_STATUS_BAD_LINK, "RstConvertBits8To1Dither::create()");
    return nullptr;
  }
  // The copy is made before the node exists, so a failed allocation ends create with nothing to
  // undo.
  RstKernel copy;
  if (!copy.set(kernel)) return nullptr;
  return rst_create_end(new (std::nothrow) RstConvertBits8To1Dither(input, std::move(copy)), guard);
}

void RstConvertBits8To1Dither::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 1;
}

bool RstConvertBits8To1Dither::initiate() {
  const RstHeader h(*link());
  width_ = h.width;
  input_line_bytes_ = link()->line_bytes();
  // The screen reads width bytes whatever the input's line size says.
  const std::uint64_t bytes = std::max<std::uint64_t>(input_line_bytes_, width_);
  // The buffer starts as zeros, so pixels beyond a shorter input line size have a defined value.
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1Dither::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits8To1Dither::read(void* line) {
  if (link()->read(input_line_.get()) != input_line_bytes_) return 0;
  std::uint8_t* out = static_cast<std::uint8_t*>(line);
  const unsigned out_bytes = line_bytes();
  // The loop below only sets bits; clearing first gives the 0 bits and the padding of the last
  // byte.
  std::memset(out, 0, out_bytes);
  const std::uint32_t kw = kernel_.width;
  const std::int32_t* row =
      kernel_.weights.get() +
      std::size_t{(std::uint64_t{kernel_.origin_y} + lines_) % kernel_.height} * kw;
  const std::uint8_t* in = input_line_.get();
  // The wrap tests equality, so origin_x has to be below the kernel's width.
  std::uint32_t col = kernel_.origin_x;
  for (std::uint32_t i = 0; i < width_; ++i) {
    if (row[col] < in[i]) out[i >> 3] = static_cast<std::uint8_t>(out[i >> 3] | (0x80u >> (i & 7)));
    if (++col == kw) col = 0;
  }
  ++lines_;
  return out_bytes;
}

unsigned RstConvertBits8To1Dither::skip(unsigned n) {
  if (n == 0) return 0;
  const unsigned skipped = link()->skip(n);
  // Counts the lines the input really skipped, so the next read uses the row belonging to its
  // line.
  lines_ += skipped;
  return skipped;
}

void RstConvertBits8To1Dither::reset() {
  link()->reset();
  lines_ = 0;
}
