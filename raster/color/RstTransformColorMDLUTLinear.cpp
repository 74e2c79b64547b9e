/*
 * Maps pixels through a multi-dimensional table by linear interpolation. create checks the input
 * and the table size, then chooses between two implementations: the RstReadMDLUTLinear node for
 * grids and colour types that meet its limits, and otherwise a CtMDLUTLinear transformer wrapped
 * by make_stage. The two want opposite axis orders, so reorder converts a caller's table whose
 * order does not match the path taken.
 */
#include "raster/color/RstTransformColorMDLUTLinear.h"

#include <cstring>
#include <new>
#include <utility>

#include "raster/codec/RstHeaderTamsel.h"
#include "raster/color/CtMDLUTLinear.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"

namespace {

constexpr const char* kCreate = "RstTransformColorMDLUTLinear::create()";

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;

// The double-precision transformer for the input's width and channel count;
// null for other widths or counts, or when memory runs out.
std::unique_ptr<ColorTransformer> make_linear(uint32_t bits, uint32_t in, uint32_t out,
                                              uint32_t grid, const void* table) {
  ColorTransformer* t = nullptr;
  if (bits == 8) {
    if (in == 1) t = new (std::nothrow) CtMDLUTLinear<U8, U8, 1>(out, grid, table);
    if (in == 3) t = new (std::nothrow) CtMDLUTLinear<U8, U8, 3>(out, grid, table);
    if (in == 4) t = new (std::nothrow) CtMDLUTLinear<U8, U8, 4>(out, grid, table);
  } else {
    if (in == 1) t = new (std::nothrow) CtMDLUTLinear<U16, U16, 1>(out, grid, table);
    if (in == 3) t = new (std::nothrow) CtMDLUTLinear<U16, U16, 3>(out, grid, table);
    if (in == 4) t = new (std::nothrow) CtMDLUTLinear<U16, U16, 4>(out, grid, table);
  }
  return std::unique_ptr<ColorTransformer>(t);
}

// Halves grid - 1 until it is odd; only a power of two ends at 1. A grid of 17 gives 16 and
// finally 1, true; 10 gives 9, false. The grid must be at least 2, as a span of 0 would never
// leave the loop.
bool grid_is_power_of_two_plus_one(uint64_t grid) {
  uint64_t span = grid - 1;
  while (span % 2 == 0) span >>= 1;
  return span == 1;
}

}  // namespace

// Reverses the axis order of the table, moving whole nodes of node_bytes. Reversing twice restores
// the order, so one routine serves both directions. Null means refused arguments or a failed
// allocation.
std::unique_ptr<uint8_t[]> RstTransformColorMDLUTLinear::reorder(const void* table,
                                                                 unsigned in_channels,
                                                                 unsigned grid_points,
                                                                 uint64_t node_bytes) {
  // node_bytes is passed as a channel count of 8-bit samples, so the size check covers nodes of
  // any width; it has to come before the products below.
  if (!table || (in_channels != 3 && in_channels != 4) || grid_points < 2 || node_bytes == 0 ||
      rst_mdlut_table_bytes(grid_points, in_channels, node_bytes, 8) < 0) {
    return nullptr;
  }
  const auto nodes = static_cast<std::size_t>(rstIntPow(grid_points, in_channels));
  const auto size = static_cast<std::size_t>(node_bytes);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[nodes * size]);
  if (!copy) return nullptr;
  // The source is walked in storage order, its first axis outermost: digit
  // 0 of `index` is the first axis. Axis a goes to weight G^a in the result.
  const auto* from = static_cast<const uint8_t*>(table);
  unsigned index[4] = {0, 0, 0, 0};
  std::size_t weight[4];
  weight[0] = 1;
  for (unsigned a = 1; a < in_channels; ++a) weight[a] = weight[a - 1] * grid_points;
  for (std::size_t n = 0; n < nodes; ++n) {
    std::size_t to = 0;
    // With G = 3 and three axes, source node 1 has index 0, 0, 1 and goes to 1 * 9 = node 9.
    for (unsigned a = 0; a < in_channels; ++a) to += index[a] * weight[a];
    std::memcpy(copy.get() + to * size, from + n * size, size);
    // Counts like an odometer: the last axis steps first, and one that reaches the grid size
    // returns to 0 and carries into the axis before it.
    for (unsigned a = in_channels; a-- > 0;) {
      if (++index[a] < grid_points) break;
      index[a] = 0;
    }
  }
  return copy;
}

RstRead* RstTransformColorMDLUTLinear::create(RstRead* input, unsigned out_channels,
                                              unsigned grid_points, const void* table,
                                              const RstColorType* color_type,
                                              bool first_channel_slowest) {
  RstCreateGuard guard(input);
  if (!input || out_channels == 0 || grid_points < 2 || !table) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample < 2 || h.sample_format != RstSampleFormat::kUnsigned) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  const uint32_t bits = h.bits_per_sample;
  const uint32_t in = h.samples_per_pixel;
  // Neither implementation serves other widths; refused before the caller's
  // table is read in a size it may not have.
  if (bits != 8 && bits != 16) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  const int64_t table_bytes = rst_mdlut_table_bytes(grid_points, in, out_channels, bits);
  if (table_bytes < 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const uint64_t node_bytes = uint64_t{bits} / 8 * out_channels;

  RstHeaderTamsel tamsel_header(*input);
  // A given colour type replaces the input's first, so the code describes the output and its
  // channel count can be compared with out_channels below.
  if (color_type) tamsel_header.set_color_type(color_type);
  const auto color_code = static_cast<uint16_t>(tamsel_header.color_code());
  // The limits of 255 match the uint8_t fields of the argument record: a grid of 257 has the right
  // form but would be cut to 1.
  const bool integer_path =
      grid_is_power_of_two_plus_one(grid_points) && in >= 2 && in <= 255 && grid_points <= 255 &&
      out_channels <= 255 && grid_points - 1 <= (uint64_t{1} << bits) &&
      rst_tamsel_color_type(color_code)->channels() == static_cast<int>(out_channels);

  if (integer_path) {
    std::unique_ptr<uint8_t[]> copy;
    if (first_channel_slowest) {
      copy.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(table_bytes)]);
      if (copy) std::memcpy(copy.get(), table, static_cast<std::size_t>(table_bytes));
    } else {
      copy = reorder(table, in, grid_points, node_bytes);
    }
    if (!copy) {
      rst_report(RST_STATUS_NO_MEMORY, kCreate);
      return nullptr;
    }
    // The raw pointer is taken before the creator takes ownership; moving a unique_ptr leaves the
    // block where it is, so the address in arg still holds.
    const MDLUTLinearArg_ arg{static_cast<uint8_t>(bits), static_cast<uint8_t>(in),
                              static_cast<uint8_t>(out_channels), static_cast<uint8_t>(grid_points),
                              copy.get()};
    MDLUTLinearCreator_ creator{std::move(copy), color_code};
    RstRead* node = RstReadMDLUTLinear::create(input, arg, std::move(creator));
    if (node) guard.commit();
    return node;
  }

  std::unique_ptr<uint8_t[]> reordered;
  const void* source = table;
  if (in >= 2 && first_channel_slowest) {
    reordered = reorder(table, in, grid_points, node_bytes);
    if (!reordered) {
      rst_report(RST_STATUS_NO_MEMORY, kCreate);
      return nullptr;
    }
    source = reordered.get();
  }
  // make_linear would give null for these counts too, which would then be reported as lack of
  // memory.
  if (in != 1 && in != 3 && in != 4) {
    rst_report(RST_STATUS_NOT_SUPPORTED, kCreate);
    return nullptr;
  }
  std::unique_ptr<ColorTransformer> t = make_linear(bits, in, out_channels, grid_points, source);
  // The reordered table is freed once construction is over, so the transformer must not refer to
  // it later.
  reordered.reset();
  if (!t || !t->valid()) {
    t.reset();
    rst_report(RST_STATUS_NO_MEMORY, kCreate);
    return nullptr;
  }
  return make_stage<RstTransformColorMDLUTLinear>(input, std::move(t), color_type, guard);
}
