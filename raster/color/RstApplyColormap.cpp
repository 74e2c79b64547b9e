/*
 * Builds and prepares the stage that swaps colour-map indexes for their values. The general
 * create() checks the input and picks the template member for its two widths; the member's own
 * create() checks again with accepts(). Initialisation then runs in two steps, first the input
 * line buffer, then the value table and the output line size, and read() needs both. header()
 * describes the expanded samples.
 */
#include "raster/color/RstApplyColormap.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

bool is_width(std::uint32_t bits) { return bits == 1 || bits == 8 || bits == 16; }

// Output line bytes of a colour-mapped header in 64 bits.
std::uint64_t out_line_bytes(const RstHeader& h) {
  return (std::uint64_t{h.width} * h.colormap->channels() * h.colormap->bits() + 7) / 8;
}

}  // namespace

RstRead* RstApplyColormap::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstApplyColormap::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  // This test comes before the format checks, so an input without a map passes through whatever
  // its samples or coding are.
  if (!h.colormap) {
    guard.commit();
    return input;
  }
  if (h.samples_per_pixel != 1 || h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, "RstApplyColormap::create()");
    return nullptr;
  }
  const std::uint32_t in = h.bits_per_sample;
  const std::uint32_t out = h.colormap->bits();
  if (!is_width(in) || !is_width(out)) {
    rst_report(RST_STATUS_NOT_SUPPORTED, "RstApplyColormap::create()");
    return nullptr;
  }
  RstRead* node = nullptr;
  // The key joins both widths as decimal digits: 8-bit indexes with 16-bit values give 8 x 100 +
  // 16 = 816. The width check above leaves nine keys, so the default case can only be 1616. A
  // width added to is_width() without its cases here would land in that default.
  switch (in * 100 + out) {
    case 101:
      node = RstApplyColormapNBit<1, 1>::create(input);
      break;
    case 108:
      node = RstApplyColormapNBit<1, 8>::create(input);
      break;
    case 116:
      node = RstApplyColormapNBit<1, 16>::create(input);
      break;
    case 801:
      node = RstApplyColormapNBit<8, 1>::create(input);
      break;
    case 808:
      node = RstApplyColormapNBit<8, 8>::create(input);
      break;
    case 816:
      node = RstApplyColormapNBit<8, 16>::create(input);
      break;
    case 1601:
      node = RstApplyColormapNBit<16, 1>::create(input);
      break;
    case 1608:
      node = RstApplyColormapNBit<16, 8>::create(input);
      break;
    default:
      node = RstApplyColormapNBit<16, 16>::create(input);
      break;
  }
  if (!node) return nullptr;  // the member has reported
  return rst_create_end(node, guard);
}

// Bits and channels are read from the map before it is dropped. With the map gone, a later
// create() over this node sees plain samples and returns the node itself.
void RstApplyColormap::header(RstHeader& header) {
  link()->header(header);
  if (header.colormap) {
    header.bits_per_sample = header.colormap->bits();
    header.samples_per_pixel = header.colormap->channels();
    header.colormap.reset();
  }
}

bool RstApplyColormap::initiate() {
  const RstHeader h(*link());
  // next_line() compares the result of each read with this size, so it stays the input's own
  // figure even when the buffer is made larger.
  input_line_bytes_ = link()->line_bytes();
  // The expansion reads width indexes whatever the input's line size says.
  const std::size_t bytes = std::max<std::size_t>(input_line_bytes_, h.raw_line_bytes());
  input_line_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes, 1)]());
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstApplyColormap::initiate()");
    return false;
  }
  return true;
}

// Runs after the line buffer has been allocated, and reads the header afresh, so the map must
// still be present at this point.
bool RstApplyColormap::initiate_table(int index_bits) {
  const RstHeader h(*link());
  if (!h.colormap) {
    rst_report(RST_STATUS_NO_MEMORY, "RstApplyColormapNBit::initiate()");
    return false;
  }
  const RstColormap& map = *h.colormap;
  width_ = h.width;
  channels_ = map.channels();
  map_bits_ = map.bits();
  if (!table_.assign(index_bits, map.bits(), map.channels(), map.entries(), map.data(),
                     static_cast<std::size_t>(map.size()))) {
    rst_report(RST_STATUS_NO_MEMORY, "RstApplyColormapNBit::initiate ()");
    return false;
  }
  // Until this assignment line_bytes() answers 0.
  out_bytes_ = static_cast<unsigned>(out_line_bytes(h));  // fits: checked by accepts
  return true;
}

// The map is tested first because the later terms dereference it. Beyond the checks of the general
// create(), this asks for at least one map channel and bounds the output line, on which the
// narrowing in initiate_table() relies.
template <int In, int Out>
bool RstApplyColormapNBit<In, Out>::accepts(RstRead* input) {
  if (!input) return false;
  const RstHeader h(*input);
  return h.colormap && h.samples_per_pixel == 1 && h.sample_format == RstSampleFormat::kUnsigned &&
         h.encode_type == RstEncodeType::kRaw &&
         h.bits_per_sample == static_cast<std::uint32_t>(In) &&
         h.colormap->bits() == static_cast<std::uint32_t>(Out) && h.colormap->channels() > 0 &&
         out_line_bytes(h) <= RstHeader::kMaxLineBytes;
}

template <int In, int Out>
RstRead* RstApplyColormapNBit<In, Out>::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstApplyColormapNBit::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (!h.colormap) {
    guard.commit();
    return input;
  }
  if (!accepts(input)) {
    rst_report(RST_STATUS_BAD_LINK, "RstApplyColormapNBit::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstApplyColormapNBit(input), guard);
}

// The template members are defined in this file, so other files can link only to the pairs
// instantiated here; a new pair needs a line here as well as a case in create().
template class RstApplyColormapNBit<1, 1>;
template class RstApplyColormapNBit<1, 8>;
template class RstApplyColormapNBit<1, 16>;
template class RstApplyColormapNBit<8, 1>;
template class RstApplyColormapNBit<8, 8>;
template class RstApplyColormapNBit<8, 16>;
template class RstApplyColormapNBit<16, 1>;
template class RstApplyColormapNBit<16, 8>;
template class RstApplyColormapNBit<16, 16>;
