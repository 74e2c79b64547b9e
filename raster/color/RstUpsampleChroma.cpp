/*
 * Expands raw data units, in which several luma samples share one cb and one cr, into lines of
 * three bytes per pixel. The chroma pair is repeated for the pixels of its unit, without
 * interpolation. The general create() chooses a variant by code, and the variants share their
 * checks, buffers, line count and handling of short input through the base class. A read counts
 * the line, fetches a row of units and spreads it out, except that 4:2:0 gets two lines from each
 * row. initiate() has to size the buffers before the first read.
 */
#include "raster/color/RstUpsampleChroma.h"

#include <cstring>
#include <new>
#include <string>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// True for the inputs the up-samplers take: 8-bit, 3-sample raw lines without
// a colour map, whose output line and row of data units fit.
bool takes(const RstHeader& h) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == 3 &&
         h.encode_type == RstEncodeType::kRaw && !h.colormap && h.line_fits();
}

// Expands `width` pixels of units of `n` luma samples side by side (4:2:2,
// 4:1:1) from `units` to the pixels at `out`.
void expand_row(const std::uint8_t* units, unsigned n, std::uint32_t width, std::uint8_t* out) {
  // The inner loop advances x, one step per pixel, while this one moves to the next unit. A width
  // of 5 with n = 2 takes three units of 4 bytes; the last one gives a single pixel and its second
  // luma sample is skipped.
  for (std::uint32_t x = 0; x < width; units += n + 2) {
    const std::uint8_t cb = units[n];
    const std::uint8_t cr = units[n + 1];
    for (unsigned k = 0; k < n && x < width; ++k, ++x, out += 3) {
      out[0] = units[k];
      out[1] = cb;
      out[2] = cr;
    }
  }
}

}  // namespace

RstRead* RstUpsampleChroma::create(RstRead* input, std::uint32_t code) {
  static const char kText[] = "RstUpsampleChroma::create()";
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!takes(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  switch (code) {
    case kNone:
      // No stage is added, but the input has already passed the check above, so an unsuitable one
      // is refused for this code too.
      return input;
    case k422:
      return RstUpsampleChroma422::create(input);
    case k420:
      return RstUpsampleChroma420::create(input);
    case k411:
      return RstUpsampleChroma411::create(input);
    default:
      rst_report(RST_STATUS_BAD_ARGUMENT, kText);
      return nullptr;
  }
}

// The checks are repeated here because a variant's create() can also be called directly. They must
// come before the construction, whose initialisers read the header through `input`.
template <class Variant>
RstRead* RstUpsampleChroma::create_variant(RstRead* input, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (!takes(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) Variant(input)), guard);
}

RstUpsampleChroma::RstUpsampleChroma(RstRead* input, unsigned unit_pixels, unsigned unit_rows,
                                     const char* read_text)
    : RstProcess(input),
      unit_pixels_(unit_pixels),
      unit_rows_(unit_rows),
      read_text_(read_text),
      width_(RstHeader(*input).width),
      height_(RstHeader(*input).height),
      source_(input) {}

RstUpsampleChroma::~RstUpsampleChroma() = default;

bool RstUpsampleChroma::initiate() {
  // Both sizes are below 3 x width + 6 bytes; the create checked that a line
  // of 3 x width bytes fits.
  const std::uint64_t out_bytes = std::uint64_t{width_} * 3;
  // Rounds up so that a partly used last unit is still fetched. For width 5, 4:2:2 needs (5 + 1) /
  // 2 = 3 units of 2 + 2 bytes, 12 in all; 4:2:0 needs 3 units of 4 + 2, 18 in all. The sums are
  // made in 64 bits because width + unit_pixels_ - 1 could wrap in 32.
  const std::uint64_t units = (std::uint64_t{width_} + unit_pixels_ - 1) / unit_pixels_;
  const std::uint64_t unit_bytes = units * (unit_pixels_ * unit_rows_ + 2);
  out_line_bytes_ = static_cast<unsigned>(out_bytes);
  unit_row_bytes_ = static_cast<unsigned>(unit_bytes);
  if (!code_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  units_.reset(new (std::nothrow) std::uint8_t[unit_row_bytes_ == 0 ? 1 : unit_row_bytes_]);
  if (!units_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

// Clearing pair_ matters when a 4:2:0 pass stops between two lines: the next pass would otherwise
// begin with the stale lower line. Clearing warned_ lets each pass report short input once.
void RstUpsampleChroma::reset() {
  link()->reset();
  code_.reset();
  pair_ = 0;
  lines_read_ = 0;
  warned_ = false;
}

bool RstUpsampleChroma::next_line() {
  // A height of 0 sets no limit, so in that case the line count does not end the reading.
  if (height_ != 0 && lines_read_ >= height_) return false;
  ++lines_read_;
  return true;
}

void RstUpsampleChroma::next_unit_row() {
  const unsigned got = code_.get_bytes(units_.get(), unit_row_bytes_);
  if (got == unit_row_bytes_) return;
  // Bytes that did arrive are kept and only the rest is filled: if 5 of 12 come, the last 7 become
  // 0xFF. The read then goes on as usual, so a short input still yields the number of lines the
  // header promised.
  std::memset(units_.get() + got, 0xFF, unit_row_bytes_ - got);
  if (!warned_) {
    warned_ = true;
    rst_report(this, 3,
               std::string(read_text_) + " - input ended early; missing samples read as 0xFF.");
  }
}

RstRead* RstUpsampleChroma422::create(RstRead* input) {
  return create_variant<RstUpsampleChroma422>(input, "RstUpsampleChroma422::create()");
}

RstUpsampleChroma422::RstUpsampleChroma422(RstRead* input)
    : RstUpsampleChroma(input, 2, 1, "RstUpsampleChroma422::read()") {}

unsigned RstUpsampleChroma422::read(void* line) {
  if (!next_line()) return 0;
  next_unit_row();
  expand_row(units(), 2, width(), static_cast<std::uint8_t*>(line));
  return out_line_bytes_;
}

RstRead* RstUpsampleChroma411::create(RstRead* input) {
  return create_variant<RstUpsampleChroma411>(input, "RstUpsampleChroma411::create()");
}

RstUpsampleChroma411::RstUpsampleChroma411(RstRead* input)
    : RstUpsampleChroma(input, 4, 1, "RstUpsampleChroma411::read()") {}

unsigned RstUpsampleChroma411::read(void* line) {
  if (!next_line()) return 0;
  next_unit_row();
  // A unit is 6 bytes here, four luma samples followed by cb and cr. A width of 5 takes two units,
  // and the second supplies just one pixel.
  expand_row(units(), 4, width(), static_cast<std::uint8_t*>(line));
  return out_line_bytes_;
}

RstRead* RstUpsampleChroma420::create(RstRead* input) {
  return create_variant<RstUpsampleChroma420>(input, "RstUpsampleChroma420::create()");
}

RstUpsampleChroma420::RstUpsampleChroma420(RstRead* input)
    : RstUpsampleChroma(input, 2, 2, "RstUpsampleChroma420::read()") {}

bool RstUpsampleChroma420::initiate() {
  // The base must run first because it computes out_line_bytes_, which gives the size of the
  // buffer for the lower line.
  if (!RstUpsampleChroma::initiate()) return false;
  lower_.reset(new (std::nothrow) std::uint8_t[out_line_bytes_ == 0 ? 1 : out_line_bytes_]);
  if (!lower_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstUpsampleChroma420::initiate()");
    return false;
  }
  return true;
}

unsigned RstUpsampleChroma420::read(void* line) {
  // Both lines of a pair are counted here, so an odd height works: with height 3 the third read
  // fetches a second row of units and returns its upper line, and the fourth returns 0 before the
  // lower one is used.
  if (!next_line()) return 0;
  // A value of 1 means that lower_ holds a finished line not yet handed out, so no units are
  // fetched for this call.
  if (pair_ == 1) {
    std::memcpy(line, lower_.get(), out_line_bytes_);
    pair_ = 0;
    return out_line_bytes_;
  }
  next_unit_row();
  std::uint8_t* upper = static_cast<std::uint8_t*>(line);
  std::uint8_t* lower = lower_.get();
  const std::uint8_t* unit = units();
  const std::uint32_t w = width();
  // Each 6-byte unit covers 2 x 2 pixels: bytes 0 and 1 are the upper luma samples, 2 and 3 the
  // lower ones, and 4 and 5 the chroma shared by all four.
  for (std::uint32_t x = 0; x < w; x += 2, unit += 6) {
    const std::uint8_t cb = unit[4];
    const std::uint8_t cr = unit[5];
    // The test on x + k keeps an odd width from writing past either line: at width 3 the second
    // unit fills only one pixel in each.
    for (unsigned k = 0; k < 2 && x + k < w; ++k, upper += 3, lower += 3) {
      upper[0] = unit[k];
      lower[0] = unit[2 + k];
      upper[1] = lower[1] = cb;
      upper[2] = lower[2] = cr;
    }
  }
  pair_ = 1;
  return out_line_bytes_;
}
