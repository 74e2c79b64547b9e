/*
 * Holds the arithmetic between Lab codes and values, as a matrix or for a single code, and the two
 * constant ranges.
 */
#include "raster/color/RstColorRange.h"

void RstColorRange::assign(uint32_t range_l, int32_t offset_l, uint32_t range_a, int32_t offset_a,
                           uint32_t range_b, int32_t offset_b, int32_t bits) {
  channel[0] = {bits, range_l, offset_l};
  channel[1] = {bits, range_a, offset_a};
  channel[2] = {bits, range_b, offset_b};
}

RstDoubleMatrix RstColorRange::matrix() const {
  RstDoubleMatrix m;
  m.init_zero(4, 4, true);
  for (int i = 0; i < 3; ++i) {
    const RstColorRangeChannel& c = channel[i];
    // Skipping leaves the row at the zeros set by init_zero() and avoids dividing by a range of 0.
    if (c.range == 0 || c.bits < 1 || c.bits > 32) continue;
    // The shift is done in 64 bits because 32 is an allowed width.
    const auto max_code = static_cast<uint32_t>((uint64_t{1} << c.bits) - 1);
    m.at(i, i) = 100.0 / c.range;
    m.at(i, 3) = c.offset / static_cast<double>(max_code);
  }
  m.at(3, 3) = 1.0;
  return m;
}

double RstColorRange::value_of(int index, uint32_t code) const {
  const RstColorRangeChannel& c = channel[index];
  if (c.bits <= 0 || c.bits > 32) return 0.0;
  const double max_code = static_cast<double>((uint64_t{1} << c.bits) - 1);
  // The code becomes a double before the subtraction, since unsigned arithmetic would wrap below
  // the offset. With 8 bits, range 170 and offset 128, code 0 gives -128 x 170 / 255, about -85.3.
  return (static_cast<double>(code) - c.offset) * c.range / max_code;
}

namespace {

// Constant-initialised, so that they are filled before any code of the
// library runs, static initialisers of other files included.
constexpr RstColorRange kDefaultRange{{{8, 100, 0}, {8, 170, 128}, {8, 200, 96}}};
constexpr RstColorRange kCieLabRange{{{8, 100, 0}, {8, 255, 128}, {8, 255, 128}}};

}  // namespace

const RstColorRange& rst_default_color_range() { return kDefaultRange; }

const RstColorRange& rst_cie_lab_color_range() { return kCieLabRange; }
