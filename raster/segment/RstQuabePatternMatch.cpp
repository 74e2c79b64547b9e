#include "raster/segment/RstQuabePatternMatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/segment/RstLayerStages.h"

namespace {

constexpr const char* kCreateText = "RstQuabePatternMatch::create()";
constexpr int kCentre = 255;

bool code_known(int32_t code) { return code == 0 || code == kCentre || (code >= -4 && code <= 4); }

// A coded kernel the matcher can divide by: at least 3 x 3 (the corner test
// reads the cells next to the corners), known codes only, a centre cell and
// an inner cell on every side.
bool kernel_usable(const RstKernel& k) {
  if (!k.weights || !k.valid() || k.width < 3 || k.height < 3) return false;
  uint32_t centre = 0;
  uint32_t inner[5] = {};
  const uint64_t count = uint64_t{k.width} * k.height;
  for (uint64_t i = 0; i < count; ++i) {
    const int32_t code = k.weights[i];
    if (!code_known(code)) return false;
    if (code == kCentre) ++centre;
    if (code >= 1 && code <= 4) ++inner[code];
  }
  return centre != 0 && inner[1] != 0 && inner[2] != 0 && inner[3] != 0 && inner[4] != 0;
}

// A cell of the window by (row, column).
struct Pos {
  uint32_t row;
  uint32_t column;
};

// The corner choice for one end of the opposite band: its stamp code, the
// two sides whose inner cells join the centre in P, P's extra cell and Q's.
struct Corner {
  int code;
  int side1;
  int side2;
  Pos p_cell;
  Pos q_cell;
};

// Stamp blocks by code: first and last stamp row and column, as offsets
// from 0 and from n - 1.
struct Block {
  uint32_t row0;
  uint32_t row_end;  // last row = n - 1 - row_end
  uint32_t col0;
  uint32_t col_end;
};

Block block_of(int code) {
  switch (code) {
    case 11:
    case 31:
      return {0, 1, 0, 1};  // upper left
    case 12:
    case 41:
      return {0, 1, 1, 0};  // upper right
    case 21:
    case 32:
      return {1, 0, 0, 1};  // lower left
    case 22:
    case 42:
      return {1, 0, 1, 0};  // lower right
    default:
      return {1, 1, 1, 1};  // centre
  }
}

// Whether kernel `k` holds exactly the `side` x `side` cells of `codes`.
bool kernel_is(const RstKernel& k, uint32_t side, const int32_t* codes) {
  return k.width == side && k.height == side &&
         std::equal(codes, codes + side * side, k.weights.get());
}

int opposite(int side) { return side == 1 ? 2 : side == 2 ? 1 : side == 3 ? 4 : 3; }

}  // namespace

RstRead* RstQuabePatternMatch::create(RstRead* input, const RstKernel& kernel,
                                      const uint8_t* background, const RstQuabeMatchParam& param) {
  RstCreateGuard guard(input);
  if (!input || !background || !kernel_usable(kernel) || (param.type != 1 && param.type != 2)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!rst_plain_8bit(h, 1) || h.width == 0) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstQuabePatternMatch(input, kernel, background, param),
                        guard);
}

RstQuabePatternMatch::RstQuabePatternMatch(RstRead* input, const RstKernel& kernel,
                                           const uint8_t* background,
                                           const RstQuabeMatchParam& param)
    : RstFilter<1>(input, kernel, background),
      param_(param),
      kernel_(&kernel),
      kernel_width_(kernel.width),
      kernel_height_(kernel.height),
      t_(param.type),
      n_(2 * param.type + 1) {}

bool RstQuabePatternMatch::initiate() {
  if (!RstFilter<1>::initiate()) return false;
  constexpr const char* kText = "RstQuabePatternMatch::initiate()";
  const RstKernel& k = *kernel_;
  kernel_ = nullptr;
  const uint64_t count = uint64_t{k.width} * k.height;
  cell_count_ = 0;
  for (uint64_t i = 0; i < count; ++i) cell_count_ += k.weights[i] != 0;
  stamp_bytes_ = width_ + n_ - 1;
  stamps_.reset(new (std::nothrow) uint8_t[uint64_t{stamp_bytes_} * n_]());
  row_map_.reset(new (std::nothrow) uint32_t[n_]);
  rotations_.reset(new (std::nothrow) uint32_t[n_ * n_]);
  cells_.reset(new (std::nothrow) Cell[cell_count_]);
  if (!stamps_ || !row_map_ || !rotations_ || !cells_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  uint32_t c = 0;
  for (uint32_t r = 0; r < k.height; ++r) {
    for (uint32_t col = 0; col < k.width; ++col) {
      const int32_t code = k.weights[uint64_t{r} * k.width + col];
      if (code != 0) cells_[c++] = Cell{r, col, code};
    }
  }
  for (uint32_t rot = 0; rot < n_; ++rot) {
    for (uint32_t i = 0; i < n_; ++i) rotations_[rot * n_ + i] = (rot + i) % n_;
  }
  form_ = kernel_is(k, 5, kRstQuabeKernel1)   ? Form::kCross5
          : kernel_is(k, 7, kRstQuabeKernel2) ? Form::kBand7
                                              : Form::kCells;
  if (form_ == Form::kBand7) {
    const uint64_t length = uint64_t{width_} + 6;
    column_sum_.reset(new (std::nothrow) uint16_t[length]);
    column_min_.reset(new (std::nothrow) uint8_t[length]);
    column_max_.reset(new (std::nothrow) uint8_t[length]);
    if (!column_sum_ || !column_min_ || !column_max_) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return false;
    }
  }
  return true;
}

void RstQuabePatternMatch::use_rotation(uint32_t k) {
  std::memcpy(row_map_.get(), rotations_.get() + (k % n_) * n_, n_ * sizeof(uint32_t));
}

int RstQuabePatternMatch::stamp_code(uint32_t x) const {
  Gathered g;
  for (uint32_t i = 0; i < cell_count_; ++i) {
    const Cell& cell = cells_[i];
    const int value = row(cell.row)[x + cell.column];
    if (value < g.wmin) g.wmin = value;
    if (cell.code == kCentre) {
      g.sc += value;
      ++g.nc;
      if (value > g.xc) g.xc = value;
    } else if (cell.code > 0) {
      g.in_sum[cell.code] += value;
      ++g.in_n[cell.code];
    } else {
      g.out_sum[-cell.code] += value;
      ++g.out_n[-cell.code];
    }
  }
  for (uint32_t i = 0; i < cell_count_; ++i) {
    const Cell& cell = cells_[i];
    if (cell.code == kCentre && row(cell.row)[x + cell.column] == g.wmin) ++g.z;
  }
  return decide(x, g);
}

int RstQuabePatternMatch::decide(uint32_t x, const Gathered& g) const {
  const auto v = [&](Pos p) -> int { return row(p.row)[x + p.column]; };
  const int sc = g.sc, nc = g.nc, xc = g.xc, z = g.z, wmin = g.wmin;
  const int *in_sum = g.in_sum, *in_n = g.in_n, *out_sum = g.out_sum, *out_n = g.out_n;
  const int p0 = param_.min_count, p1 = param_.spread, p2 = param_.contrast, p3 = param_.tolerance;
  const int mc = sc / nc;
  if (!(z < p0 && xc - mc <= p1 && mc > p2 && wmin < 255 - p2)) return 0;

  int m[5] = {};
  for (int k = 1; k <= 4; ++k) m[k] = in_sum[k] / in_n[k];
  int d = 1;
  for (int k = 2; k <= 4; ++k) {
    if (m[k] < m[d]) d = k;
  }
  const int mmin = m[d];
  if (!(mmin < 255 - p2 && mc > mmin + p2)) return 0;
  // Over a non-zero ground the side is chosen again by pairs: the pair of
  // the lower sum, and in it the strictly lower side, else the second.
  if (mmin > 0 && d != 4) {
    if (m[1] + m[2] < m[3] + m[4]) {
      d = m[1] < m[2] ? 1 : 2;
    } else {
      d = m[3] < m[4] ? 3 : 4;
    }
  }
  const int o = opposite(d);
  if (mc > m[o] && mc - m[o] > p2 && std::abs(m[d] - m[o]) <= p3) return kCentre;

  // Corner test on the outer band of the opposite side, extended by one
  // cell at either end.
  const uint32_t h = kernel_height_, w = kernel_width_;
  Pos end_a{}, end_b{};
  Corner a{}, b{};
  switch (d) {
    case 1:
      end_a = {h - 1, 1};
      end_b = {h - 1, w - 2};
      a = {21, 2, 3, {h - 2, 1}, {1, 1}};
      b = {22, 2, 4, {h - 2, w - 2}, {1, w - 2}};
      break;
    case 2:
      end_a = {0, 1};
      end_b = {0, w - 2};
      a = {11, 1, 3, {1, 1}, {h - 2, 1}};
      b = {12, 1, 4, {1, w - 2}, {h - 2, w - 2}};
      break;
    case 3:
      end_a = {1, w - 1};
      end_b = {h - 2, w - 1};
      a = {41, 1, 4, {1, w - 2}, {1, 1}};
      b = {42, 2, 4, {h - 2, w - 2}, {h - 2, 1}};
      break;
    default:
      // Q takes the same cell as P, on the left, as the corner table has it.
      end_a = {1, 0};
      end_b = {h - 2, 0};
      a = {31, 1, 3, {1, 1}, {1, 1}};
      b = {32, 2, 3, {h - 2, 1}, {h - 2, 1}};
      break;
  }
  const int mean_a = (out_sum[o] + v(end_a)) / (out_n[o] + 1);
  const int mean_b = (out_sum[o] + v(end_b)) / (out_n[o] + 1);
  const int base = mean_a < mean_b ? mean_a : mean_b;
  const Corner& c = mean_a < mean_b ? a : b;
  const int p = (sc + in_sum[c.side1] + in_sum[c.side2] + v(c.p_cell)) /
                (nc + in_n[c.side1] + in_n[c.side2] + 1);
  const int q = (in_sum[d] + v(c.q_cell)) / (in_n[d] + 1);
  if (p > base && p - base > p2 && std::abs(q - base) <= p3) return c.code;
  return 0;
}

void RstQuabePatternMatch::stamp(uint32_t x, int code, uint32_t y) {
  const Block b = block_of(code);
  const uint32_t last_row = n_ - 1 - b.row_end;
  const uint32_t columns = n_ - b.col0 - b.col_end;
  for (uint32_t i = b.row0; i <= last_row; ++i) {
    if (y + i < t_) continue;  // above the first image row
    // Column j of the stamp is output column x - t + j, at byte x + j.
    std::memset(stamps_.get() + uint64_t{row_map_[i]} * stamp_bytes_ + x + b.col0, 255, columns);
  }
}

bool RstQuabePatternMatch::match_next_row() {
  if (output_row_ >= height_) return true;  // every row matched; the last stamps wait
  if (!advance()) return false;
  const uint32_t y = output_row_ - 1;
  switch (form_) {
    case Form::kCross5:
      match_cross5(y);
      break;
    case Form::kBand7:
      match_band7(y);
      break;
    default:
      match_cells(y);
      break;
  }
  return true;
}

void RstQuabePatternMatch::match_cells(uint32_t y) {
  for (uint32_t x = 0; x < width_; ++x) {
    const int code = stamp_code(x);
    if (code != 0) stamp(x, code, y);
  }
}

// Kernel 1: the centre cell (2, 2), the inner cells next to it and the
// outer cells one further out, up, down, left and right. A pixel is only
// gathered once the first rules (centre above the contrast, window minimum
// below the light limit and under the centre) let it through.
void RstQuabePatternMatch::match_cross5(uint32_t y) {
  const uint8_t *r0 = row(0), *r1 = row(1), *r2 = row(2), *r3 = row(3), *r4 = row(4);
  const int p0 = param_.min_count, p2 = param_.contrast;
  for (uint32_t x = 0; x < width_; ++x) {
    const int c = r2[x + 2];
    if (c <= p2) continue;
    const int up = r1[x + 2], down = r3[x + 2], left = r2[x + 1], right = r2[x + 3];
    const int up_out = r0[x + 2], down_out = r4[x + 2], left_out = r2[x], right_out = r2[x + 4];
    const int wmin = std::min({c, up, down, left, right, up_out, down_out, left_out, right_out});
    if (wmin >= 255 - p2) continue;
    const int z = c == wmin ? 1 : 0;
    if (z >= p0) continue;
    Gathered g{c, 1, c, z, wmin};
    const int inner[5] = {0, up, down, left, right},
              outer[5] = {0, up_out, down_out, left_out, right_out};
    for (int k = 1; k <= 4; ++k) {
      g.in_sum[k] = inner[k];
      g.in_n[k] = 1;
      g.out_sum[k] = outer[k];
      g.out_n[k] = 1;
    }
    const int code = decide(x, g);
    if (code != 0) stamp(x, code, y);
  }
}

// Kernel 2: the 3 x 3 centre on rows and columns 2 to 4, the inner and
// outer bands three cells long above, below (rows 1, 0, 5, 6) and beside it
// (columns 1, 0, 5, 6 of rows 2 to 4). The columns of rows 2 to 4 are summed
// once per row; the sides beside the centre and the centre itself are then
// sums of those, and the first rules sort out most pixels before the bands
// above and below are read.
void RstQuabePatternMatch::match_band7(uint32_t y) {
  const uint8_t *r0 = row(0), *r1 = row(1), *r2 = row(2), *r3 = row(3), *r4 = row(4);
  const uint8_t *r5 = row(5), *r6 = row(6);
  uint16_t* sum = column_sum_.get();
  uint8_t* lo = column_min_.get();
  uint8_t* hi = column_max_.get();
  const uint32_t length = width_ + 6;
  for (uint32_t c = 0; c < length; ++c) {
    const uint8_t a = r2[c], b = r3[c], d = r4[c];
    sum[c] = static_cast<uint16_t>(a + b + d);
    lo[c] = std::min(std::min(a, b), d);
    hi[c] = std::max(std::max(a, b), d);
  }
  const int p0 = param_.min_count, p1 = param_.spread, p2 = param_.contrast;
  // The centre mean sc / 9 lies above p2 from this sum on.
  const int least_centre = 9 * (p2 + 1);
  const auto sum3 = [](const uint8_t* r, uint32_t c) { return r[c] + r[c + 1] + r[c + 2]; };
  const auto min3 = [](const uint8_t* r, uint32_t c) {
    return std::min(std::min(r[c], r[c + 1]), r[c + 2]);
  };
  for (uint32_t x = 0; x < width_; ++x) {
    const int sc = sum[x + 2] + sum[x + 3] + sum[x + 4];
    if (sc < least_centre) continue;
    const int xc = std::max(std::max(hi[x + 2], hi[x + 3]), hi[x + 4]);
    if (xc - sc / 9 > p1) continue;
    const int centre_min = min3(lo, x + 2);
    const int wmin = std::min({centre_min, int{lo[x]}, int{lo[x + 1]}, int{lo[x + 5]},
                               int{lo[x + 6]}, int{min3(r0, x + 2)}, int{min3(r1, x + 2)},
                               int{min3(r5, x + 2)}, int{min3(r6, x + 2)}});
    if (wmin >= 255 - p2) continue;
    int z = 0;
    if (centre_min == wmin) {
      for (uint32_t c = x + 2; c <= x + 4; ++c)
        z += (r2[c] == wmin) + (r3[c] == wmin) + (r4[c] == wmin);
    }
    if (z >= p0) continue;
    Gathered g{sc, 9, xc, z, wmin};
    g.in_sum[1] = sum3(r1, x + 2);
    g.in_sum[2] = sum3(r5, x + 2);
    g.in_sum[3] = sum[x + 1];
    g.in_sum[4] = sum[x + 5];
    g.out_sum[1] = sum3(r0, x + 2);
    g.out_sum[2] = sum3(r6, x + 2);
    g.out_sum[3] = sum[x];
    g.out_sum[4] = sum[x + 6];
    for (int k = 1; k <= 4; ++k) g.in_n[k] = g.out_n[k] = 3;
    const int code = decide(x, g);
    if (code != 0) stamp(x, code, y);
  }
}

bool RstQuabePatternMatch::deliver(uint8_t* line) {
  if (delivered_ >= height_) return false;
  if (!started_) {
    // Rows 0 .. t - 1 are matched before row 0 can leave the ring.
    for (uint32_t j = 0; j < t_; ++j) {
      use_rotation(n_ - t_ + j);
      if (!match_next_row()) return false;
    }
    started_ = true;
  }
  use_rotation(delivered_ % n_);
  if (!match_next_row()) return false;
  uint8_t* ring_line = stamps_.get() + uint64_t{row_map_[0]} * stamp_bytes_;
  if (line) std::memcpy(line, ring_line + t_, width_);
  std::memset(ring_line, 0, stamp_bytes_);
  ++delivered_;
  return true;
}

unsigned RstQuabePatternMatch::read(void* line) {
  return deliver(static_cast<uint8_t*>(line)) ? width_ : 0;
}

unsigned RstQuabePatternMatch::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && deliver(nullptr)) ++done;
  return done;
}

void RstQuabePatternMatch::restart() {
  delivered_ = 0;
  started_ = false;
  if (stamps_) std::memset(stamps_.get(), 0, uint64_t{stamp_bytes_} * n_);
}

void RstQuabePatternMatch::reset() {
  restart();
  RstFilter<1>::reset();
}
