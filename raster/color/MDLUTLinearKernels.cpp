// The line callbacks of the colour-table filter: simplex interpolation in the
// filter's table with exact integer weights, one template instantiated for
// every input count, output count and sample width so that the channel loops
// are fixed.
//
// Per pixel and input channel c: cell(c) = v >> shift, f(c) = v & mask, and the
// cell width w(c) = 2^shift, or mask for the last cell, so that the largest
// value lands on the last grid point. The channels are ranked by descending
// f/w (compared as cross products; equal fractions keep channel order), the
// simplex walks from the cell origin one axis at a time in that order, and
// with A = the product of the widths the vertex weights are
// W(0) = A - X(1), W(j) = X(j) - X(j+1), W(in) = X(in) with
// X(j) = f(r(j)) x A / w(r(j)): never negative, summing to A. An output sample
// is floor(sum W(j) x T(V(j)) / A), exact in an integer type wide enough for
// (2^bits - 1)^(in + 1).
//
// Outside the last cell every width is 2^shift, A is a power of two and the
// weights reduce to W'(0) = 2^shift - f(r(1)), W'(j) = f(r(j)) - f(r(j+1)),
// W'(in) = f(r(in)) with the sum shifted right by shift: the same quotient in
// 32-bit arithmetic, which is the common case on a 17-point grid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/color/MDLUTLinearObject.h"

namespace {

template <int Bits>
using SampleOf = std::conditional_t<Bits == 8, uint8_t, uint16_t>;

// Wide enough for (2^bits - 1)^(in + 1).
template <int In, int Bits>
using SumOf = std::conditional_t<Bits == 8, std::conditional_t<In == 3, uint32_t, uint64_t>,
                                 std::conditional_t<In == 3, uint64_t, unsigned __int128>>;

template <class T>
T load(const uint8_t* base, std::size_t index) {
  T v;
  std::memcpy(&v, base + index * sizeof(T), sizeof(T));
  return v;
}

template <class T>
void store(uint8_t* base, std::size_t index, T v) {
  std::memcpy(base + index * sizeof(T), &v, sizeof(T));
}

// Ranks the channels by descending fraction, equal fractions in channel
// order; `less(a, b)` is the strict comparison x(a) < x(b).
template <int In, class Less>
void rank(int (&r)[In], Less less) {
  if constexpr (In == 3) {
    // At most three comparisons.
    const auto set = [&](int a, int b, int c) {
      r[0] = a;
      r[1] = b;
      r[2] = c;
    };
    if (less(0, 1)) {
      if (less(0, 2)) {
        less(1, 2) ? set(2, 1, 0) : set(1, 2, 0);
      } else {
        set(1, 0, 2);
      }
    } else if (less(1, 2)) {
      less(0, 2) ? set(2, 0, 1) : set(0, 2, 1);
    } else {
      set(0, 1, 2);
    }
  } else {
    // Stable insertion: a channel moves before an earlier one only when its
    // fraction is strictly larger.
    for (int c = 0; c < In; ++c) r[c] = c;
    for (int i = 1; i < In; ++i) {
      for (int j = i; j > 0 && less(r[j - 1], r[j]); --j) {
        const int t = r[j];
        r[j] = r[j - 1];
        r[j - 1] = t;
      }
    }
  }
}

template <int In, int Out, int Bits>
int32_t mdlut_linear(TamselObject* object, void* line) {
  static_assert(In == 3 || In == 4);
  using Sample = SampleOf<Bits>;
  using Sum = SumOf<In, Bits>;
  auto* filter = static_cast<MDLUTLinearObject*>(object);
  auto* upstream = static_cast<TamselObject*>(filter->upstream);
  const int32_t status = upstream->line(upstream, filter->line_buffer);
  filter->status = status;
  if (status <= 0) return status;

  const uint8_t* in = filter->line_buffer;
  auto* out = static_cast<uint8_t*>(line);
  const uint8_t* table = filter->table;
  const auto shift = static_cast<uint32_t>(filter->cell_shift);
  const uint32_t mask = filter->fraction_mask;
  const uint32_t full = mask + 1;  // width of every cell but the last
  const auto last_cell = static_cast<uint32_t>(filter->grid_points - 2);
  std::size_t stride[In];
  std::size_t s = Out;
  for (int c = In - 1; c >= 0; --c) {
    stride[c] = s;
    s *= static_cast<std::size_t>(filter->grid_points);
  }

  // For 32-bit sums: ceil(2^64 / mask^i), with which (n x it) >> 64 is
  // floor(n / mask^i) for every n below 2^32 (mask^i is below 2^32 too).
  unsigned __int128 reciprocal[In + 1] = {};
  if constexpr (std::is_same_v<Sum, uint32_t>) {
    uint64_t divisor = 1;
    for (int i = 1; i <= In; ++i) {
      divisor *= mask;
      if (mask > 1) reciprocal[i] = UINT64_MAX / divisor + 1;
    }
  }
  // Three inputs: by the comparison bits (f0 >= f1) | (f0 >= f2) << 1 |
  // (f1 >= f2) << 2, the offsets of the first two vertices past the cell
  // origin (ties keep channel order; codes 2 and 5 cannot occur).
  std::size_t step1[8] = {};
  std::size_t step2[8] = {};
  std::size_t step3 = 0;
  // The channels by descending fraction for each comparison code.
  constexpr uint8_t kOrder[8][3] = {{2, 1, 0}, {2, 0, 1}, {0, 1, 2}, {0, 2, 1},
                                    {1, 2, 0}, {0, 1, 2}, {1, 0, 2}, {0, 1, 2}};
  if constexpr (In == 3) {
    for (int k = 0; k < 8; ++k) {
      step1[k] = stride[kOrder[k][0]];
      step2[k] = stride[kOrder[k][0]] + stride[kOrder[k][1]];
    }
    step3 = stride[0] + stride[1] + stride[2];
  }
  const auto width = static_cast<std::size_t>(filter->width);
  if constexpr (In == 3 && Bits == 8) {
    // Three 8-bit inputs, in any cell. Per channel and value: the offset of
    // its cell, its fraction and its cell width. X(c) = f(c) x the other two
    // widths orders the channels as f/w does and gives the weights over A
    // without a branch; the quotient by A = 2^(shift x full cells) x
    // mask^(last cells) is a shift and, with some channel in the last cell, a
    // multiply by the reciprocal.
    struct Axis {
      uint32_t offset;
      uint32_t fraction;
      uint32_t width;
      uint32_t last;
    };
    Axis axes[3][256];
    for (int c = 0; c < 3; ++c) {
      for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t cell = v >> shift;
        const bool last = cell == last_cell;
        axes[c][v] = {static_cast<uint32_t>(cell * stride[c]), v & mask, last ? mask : full,
                      last ? 1u : 0u};
      }
    }
    uint32_t down[4];
    uint64_t divide[4];  // 0: the divisor is 1
    for (int i = 0; i <= 3; ++i) {
      down[i] = shift * static_cast<uint32_t>(3 - i);
      divide[i] = i == 0 || mask == 1 ? 0 : static_cast<uint64_t>(reciprocal[i]);
    }
    for (std::size_t x = 0; x < width; ++x) {
      const Axis& a = axes[0][in[x * 3]];
      const Axis& b = axes[1][in[x * 3 + 1]];
      const Axis& c = axes[2][in[x * 3 + 2]];
      const uint32_t x0 = a.fraction * b.width * c.width;
      const uint32_t x1 = b.fraction * a.width * c.width;
      const uint32_t x2 = c.fraction * a.width * b.width;
      const unsigned k = static_cast<unsigned>(x0 >= x1) | static_cast<unsigned>(x0 >= x2) << 1 |
                         static_cast<unsigned>(x1 >= x2) << 2;
      // Picked by the order code, without branches: the order of the
      // channels of photographs and noise is not predictable.
      const uint32_t xs[3] = {x0, x1, x2};
      const uint32_t hi = xs[kOrder[k][0]];
      const uint32_t mid = xs[kOrder[k][1]];
      const uint32_t lo = xs[kOrder[k][2]];
      const uint32_t area = a.width * b.width * c.width;
      const uint32_t w0 = area - hi, w1 = hi - mid, w2 = mid - lo, w3 = lo;
      const uint32_t last_cells = a.last + b.last + c.last;
      const uint32_t shift_down = down[last_cells];
      const uint64_t by = divide[last_cells];
      const uint64_t keep = by == 0 ? ~uint64_t{0} : 0;  // all ones: q is the quotient
      const std::size_t base = std::size_t{a.offset} + b.offset + c.offset;
      const uint8_t* t0 = table + base;
      const uint8_t* t1 = t0 + step1[k];
      const uint8_t* t2 = t0 + step2[k];
      const uint8_t* t3 = t0 + step3;
      for (int o = 0; o < Out; ++o) {
        const uint64_t q = (w0 * t0[o] + w1 * t1[o] + w2 * t2[o] + w3 * t3[o]) >> shift_down;
        const auto divided = static_cast<uint64_t>((static_cast<unsigned __int128>(q) * by) >> 64);
        out[x * Out + o] = static_cast<uint8_t>((divided & ~keep) | (q & keep));
      }
    }
    return status;
  }
  for (std::size_t x = 0; x < width; ++x) {
    uint32_t f[In];
    uint32_t w[In];
    std::size_t base = 0;
    bool in_last_cell = false;
    for (int c = 0; c < In; ++c) {
      const uint32_t v = load<Sample>(in, x * In + c);
      const uint32_t cell = v >> shift;
      f[c] = v & mask;
      const bool last = cell == last_cell;
      w[c] = last ? mask : full;
      in_last_cell |= last;
      base += cell * stride[c];
    }
    if constexpr (In == 3) {
      if (!in_last_cell) {
        // Three inputs, every width 2^shift: the order of the fractions from
        // three comparisons, the vertices from a per-line table of that order.
        const uint32_t f0 = f[0], f1 = f[1], f2 = f[2];
        const unsigned k = static_cast<unsigned>(f0 >= f1) | static_cast<unsigned>(f0 >= f2) << 1 |
                           static_cast<unsigned>(f1 >= f2) << 2;
        const uint32_t hi = f[kOrder[k][0]];
        const uint32_t mid = f[kOrder[k][1]];
        const uint32_t lo = f[kOrder[k][2]];
        const uint32_t w0 = full - hi, w1 = hi - mid, w2 = mid - lo, w3 = lo;
        const std::size_t v1 = base + step1[k];
        const std::size_t v2 = base + step2[k];
        const std::size_t v3 = base + step3;
        for (int o = 0; o < Out; ++o) {
          const uint32_t sum = w0 * load<Sample>(table, base + o) +
                               w1 * load<Sample>(table, v1 + o) + w2 * load<Sample>(table, v2 + o) +
                               w3 * load<Sample>(table, v3 + o);
          store<Sample>(out, x * Out + o, static_cast<Sample>(sum >> shift));
        }
        continue;
      }
    } else if (!in_last_cell) {
      // Every width is 2^shift: rank by the fractions alone, without
      // branches. pos[c] counts the channels ranked before c (larger, or
      // equal and lower-numbered); vertex j has stepped along the channels
      // of position below j.
      int pos[In];
      for (int c = 0; c < In; ++c) {
        pos[c] = 0;
        for (int d = 0; d < In; ++d) {
          if (d != c) pos[c] += d < c ? f[d] >= f[c] : f[d] > f[c];
        }
      }
      uint32_t sorted[In + 2];  // 2^shift, the fractions by rank, 0
      sorted[0] = full;
      sorted[In + 1] = 0;
      std::size_t vertex[In + 1];
      for (int j = 0; j <= In; ++j) {
        uint32_t fraction = 0;
        std::size_t v = base;
        for (int c = 0; c < In; ++c) {
          fraction |= pos[c] == j ? f[c] : 0;
          v += pos[c] < j ? stride[c] : 0;
        }
        if (j < In) sorted[j + 1] = fraction;
        vertex[j] = v;
      }
      for (int o = 0; o < Out; ++o) {
        uint32_t sum = 0;
        for (int j = 0; j <= In; ++j) {
          sum += (sorted[j] - sorted[j + 1]) * load<Sample>(table, vertex[j] + o);
        }
        store<Sample>(out, x * Out + o, static_cast<Sample>(sum >> shift));
      }
      continue;
    }
    int r[In];
    rank<In>(r, [&](int a, int b) { return f[a] * w[b] < f[b] * w[a]; });
    std::size_t vertex[In + 1];
    vertex[0] = base;
    for (int j = 1; j <= In; ++j) vertex[j] = vertex[j - 1] + stride[r[j - 1]];
    // Some width is the last cell's: weights over A = the product of widths.
    Sum area = 1;
    int last_cells = 0;
    for (int c = 0; c < In; ++c) {
      area *= w[c];
      last_cells += w[c] == mask;
    }
    Sum xs[In];  // X(j) = f(r(j)) x A / w(r(j)), the product of the others
    for (int j = 0; j < In; ++j) {
      Sum others = f[r[j]];
      for (int c = 0; c < In; ++c) {
        if (c != r[j]) others *= w[c];
      }
      xs[j] = others;
    }
    Sum weight[In + 1];
    weight[0] = area - xs[0];
    for (int j = 1; j < In; ++j) weight[j] = xs[j - 1] - xs[j];
    weight[In] = xs[In - 1];
    for (int o = 0; o < Out; ++o) {
      Sum sum = 0;
      for (int j = 0; j <= In; ++j) sum += weight[j] * Sum{load<Sample>(table, vertex[j] + o)};
      Sum q;
      if constexpr (std::is_same_v<Sum, uint32_t>) {
        // A = 2^(shift x full cells) x mask^(last cells): shift, then divide
        // by the odd part through its reciprocal.
        q = sum >> (shift * static_cast<uint32_t>(In - last_cells));
        if (mask > 1) q = static_cast<uint32_t>((q * reciprocal[last_cells]) >> 64);
      } else {
        q = sum / area;
      }
      store<Sample>(out, x * Out + o, static_cast<Sample>(q));
    }
  }
  return status;
}

}  // namespace

int32_t rstMDLUTLinear3To3Bits8(TamselObject* o, void* l) { return mdlut_linear<3, 3, 8>(o, l); }
int32_t rstMDLUTLinear3To4Bits8(TamselObject* o, void* l) { return mdlut_linear<3, 4, 8>(o, l); }
int32_t rstMDLUTLinear4To3Bits8(TamselObject* o, void* l) { return mdlut_linear<4, 3, 8>(o, l); }
int32_t rstMDLUTLinear4To4Bits8(TamselObject* o, void* l) { return mdlut_linear<4, 4, 8>(o, l); }
int32_t rstMDLUTLinear3To3Bits16(TamselObject* o, void* l) { return mdlut_linear<3, 3, 16>(o, l); }
int32_t rstMDLUTLinear3To4Bits16(TamselObject* o, void* l) { return mdlut_linear<3, 4, 16>(o, l); }
int32_t rstMDLUTLinear4To3Bits16(TamselObject* o, void* l) { return mdlut_linear<4, 3, 16>(o, l); }
int32_t rstMDLUTLinear4To4Bits16(TamselObject* o, void* l) { return mdlut_linear<4, 4, 16>(o, l); }
