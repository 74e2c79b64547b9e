/*
 * Turns grey lines into packed bits while passing each pixel's rounding error to its neighbours.
 * The base class owns the input line and the line counter, and both variants start their read with
 * its next_line. Type1 hands the line to its diffuser; Type2 keeps three rows of pending errors
 * and rotates them after each line. Since errors carry over from line to line, output depends on
 * the lines read before, and reset has to clear them along with the counter.
 */
#include "raster/color/RstConvertBits8To1ED.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

void RstConvertBits8To1ED::header(RstHeader& header) {
  link()->header(header);
  header.bits_per_sample = 1;
}

bool RstConvertBits8To1ED::initiate() {
  const RstHeader h(*link());
  width_ = h.width;
  height_ = h.height;
  input_line_bytes_ = link()->line_bytes();
  // The diffusion reads width bytes whatever the input's line size says.
  const std::size_t bytes = std::max<std::size_t>(input_line_bytes_, width_);
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1ED::initiate()");
    return false;
  }
  return true;
}

void RstConvertBits8To1ED::reset() {
  link()->reset();
  lines_ = 0;
}

bool RstConvertBits8To1ED::next_line() {
  // A height of 0 means the length of the image is not known: the input's end
  // ends the output.
  if (height_ != 0 && lines_ >= height_) return false;
  // The counter advances before the read, so a short line counts as well.
  ++lines_;
  return link()->read(input_line_.get()) == input_line_bytes_;
}

namespace {

// The checks both variants' create share; `make` builds the node.
template <class Make>
RstRead* create_diffuser(RstRead* input, const char* text, Make make) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample == 1) return rst_create_end(input, guard);
  if (h.bits_per_sample != 8 || h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw ||
      h.colormap) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // make runs after the checks have passed, so no node is built for a refused or 1-bit input.
  return rst_create_end(make(), guard);
}

}  // namespace

RstRead* RstConvertBits8To1EDType1::create(RstRead* input) {
  return create_diffuser(input, "RstConvertBits8To1EDType1::create()",
                         [&] { return new (std::nothrow) RstConvertBits8To1EDType1(input); });
}

bool RstConvertBits8To1EDType1::initiate() {
  // The base has to run first: it sets width_, which sizes the diffuser.
  if (!RstConvertBits8To1ED::initiate()) return false;
  if (!diffuser_.init(width_)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1EDType1::initiate()");
    return false;
  }
  return true;
}

unsigned RstConvertBits8To1EDType1::read(void* line) {
  if (!next_line()) return 0;
  diffuser_.run(input_line_.get(), static_cast<std::uint8_t*>(line));
  return diffuser_.out_bytes();
}

void RstConvertBits8To1EDType1::reset() {
  RstConvertBits8To1ED::reset();
  diffuser_.reset();
}

RstRead* RstConvertBits8To1EDType2::create(RstRead* input) {
  return create_diffuser(input, "RstConvertBits8To1EDType2::create()",
                         [&] { return new (std::nothrow) RstConvertBits8To1EDType2(input); });
}

bool RstConvertBits8To1EDType2::initiate() {
  if (!RstConvertBits8To1ED::initiate()) return false;
  // Pixel i lives in cell i + 2, so weights reaching two pixels left or right stay inside the row.
  // A width of 8 gives 12 cells a row and 36 in one block.
  const std::size_t cells = std::size_t{width_} + 4;
  rows_.reset(new (std::nothrow) std::int32_t[3 * cells]());
  if (!rows_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstConvertBits8To1EDType2::initiate()");
    return false;
  }
  for (int r = 0; r < 3; ++r) row_[r] = rows_.get() + r * cells;
  return true;
}

namespace {

// k x v / 48 rounded half away from zero, for the Jarvis-Judice-Ninke weights
// k = 1, 3, 5, 7 (of 48).
inline std::int32_t jjn_part(std::int32_t k, std::int32_t v) {
  // Integer division truncates toward zero, so the half is added with the sign of the value: 7 x
  // -127 = -889, then -913 / 48 = -19.
  return v >= 0 ? (k * v + 24) / 48 : (k * v - 24) / 48;
}

}  // namespace

unsigned RstConvertBits8To1EDType2::read(void* line) {
  if (!next_line()) return 0;
  std::uint8_t* out = static_cast<std::uint8_t*>(line);
  const unsigned out_bytes = line_bytes();
  std::memset(out, 0, out_bytes);
  const std::uint8_t* in = input_line_.get();
  std::int32_t* r0 = row_[0];
  std::int32_t* r1 = row_[1];
  std::int32_t* r2 = row_[2];
  for (std::uint32_t i = 0; i < width_; ++i) {
    // The pixel plus the errors already sent to it by earlier pixels and lines.
    std::int32_t v = in[i] + r0[i + 2];
    if (v >= 128) {
      out[i >> 3] = static_cast<std::uint8_t>(out[i >> 3] | (0x80u >> (i & 7)));
      // A set bit stands for 255, so the error left is the shortfall: 128 leaves -127. A clear bit
      // stands for 0 and leaves v itself.
      v -= 255;
    }
    // The twelve shares below add up to 48/48, but each is rounded alone. For v = 127 they are 3,
    // 8, 13 and 19, which total 128. Shares that land in guard cells are dropped.
    const std::int32_t e1 = jjn_part(1, v), e3 = jjn_part(3, v), e5 = jjn_part(5, v),
                       e7 = jjn_part(7, v);
    r0[i + 3] += e7;
    r0[i + 4] += e5;
    r1[i] += e3;
    r1[i + 1] += e5;
    r1[i + 2] += e7;
    r1[i + 3] += e5;
    r1[i + 4] += e3;
    r2[i] += e1;
    r2[i + 1] += e3;
    r2[i + 2] += e5;
    r2[i + 3] += e3;
    r2[i + 4] += e1;
  }
  // This row becomes the one two lines ahead, so it must be zero before new errors are added. The
  // pointers move and the cells stay where they are.
  std::memset(r0, 0, (std::size_t{width_} + 4) * sizeof(std::int32_t));
  row_[0] = r1;
  row_[1] = r2;
  row_[2] = r0;
  return out_bytes;
}

void RstConvertBits8To1EDType2::reset() {
  RstConvertBits8To1ED::reset();
  // The order of row_ needs no restoring, since three zeroed rows are interchangeable.
  if (rows_) std::memset(rows_.get(), 0, 3 * (std::size_t{width_} + 4) * sizeof(std::int32_t));
}
