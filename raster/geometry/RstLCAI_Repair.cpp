/*
 * Enlarges a grey image to twice its width and height by doubling each pixel, then writing ramps
 * over the copies along stepped edges. read moves a window of input rows and one of output lines,
 * two per input row; it doubles a row as it enters, has process_row look for steps, and delivers
 * the top output line. process_row passes a step to corner or to a case method, which measures the
 * edge and writes straight ramps or a 45-degree band. Edges are measured on the input, which stays
 * unaltered, while ramps go to the output.
 */
#include "raster/geometry/RstLCAI_Repair.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstLCAIFourLinePass.h"
#include "raster/geometry/RstLCAIRampTables.h"

namespace {

constexpr const char* kCreate = "RstLCAI_Repair::create()";
constexpr const char* kInitiate = "RstLCAI_Repair::initiate()";

constexpr int kMinSize = 32;
constexpr int kMaxExtent = 15;  // longest straight edge a trace measures
constexpr int kMaxBand = 14;    // a band tries a further step only up to this count
// The longest trace looks 15 rows up, so from row 16 it still lands inside the window.
constexpr int kRowOfWork = 16;  // input window row processed at each even output line

using Ramp = uint8_t[RstLCAIRampTables::kMaxLength + 1][RstLCAIRampTables::kMaxLength + 1];

// The ramp over pixels of Y running from the X end (TY) and the ramp over
// pixels of X running from the Y end (TX) depend on which value X is.
const Ramp& ramp_over_y(const RstLCAIRampTables& t, uint8_t x) { return x != 0 ? t.high : t.low; }
// X counts as the 255 end when it is not 0 and as the 0 end otherwise; the ramps run over the full
// 0 to 255.
const Ramp& ramp_over_x(const RstLCAIRampTables& t, uint8_t x) { return x != 0 ? t.low : t.high; }
// The two halves of a quadratic band (QA, QB).
const Ramp& band_a(const RstLCAIRampTables& t, uint8_t x) { return x != 0 ? t.qlow : t.qhigh; }
const Ramp& band_b(const RstLCAIRampTables& t, uint8_t x) { return x != 0 ? t.qhigh : t.qlow; }

// Traces a 45-degree staircase: n = 2 plus the consecutive steps t = t0,
// t0 + 1, ... that are allowed and whose pixels hold, tried while n <= 14.
// The band declines when `declines(n)`; otherwise `write(t, n)` for t = 0 to
// n - 1 and the step is handled.
template <class Allowed, class Holds, class Declines, class Write>
bool trace_band(int t0, Allowed allowed, Holds holds, Declines declines, Write write) {
  // The loop still runs at n = 14, so n can end at 15. allowed comes before holds so that no pixel
  // outside the limits is read.
  int n = 2;
  for (int t = t0; n <= kMaxBand && allowed(t) && holds(t); ++t) ++n;
  // Declining comes before the first write, so the caller can go on to straight ramps over
  // unaltered output.
  if (declines(n)) return false;
  for (int t = 0; t < n; ++t) write(t, n);
  return true;
}

// Length of a straight edge: 2 (the line next to the step always counts) plus
// the consecutive offsets k = k0, k0 + 1, ... that are inside and hold, at
// most kMaxExtent.
template <class Inside, class Holds>
int extent(int k0, Inside inside, Holds holds) {
  // An extent e stands for e - 1 input pixels, 2 being a single one. A ramp of e - 1 output pixels
  // therefore reaches the middle of the doubled run.
  int e = 2;
  for (int k = k0; e < kMaxExtent && inside(k) && holds(k); ++k) ++e;
  return e;
}

}  // namespace

RstRead* RstLCAI_Repair::create(RstRead* node) {
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  // An image under 32 pixels either way is refused, not handed back as in the four-line passes,
  // because the input itself would not have the doubled size. The height limit doubles to
  // 0x7FFFFFFE, which still fits 32 signed bits.
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  // The doubled sizes must stay within what a link carries.
  if (!rst_lcai_input_ok(h) || h.width < kMinSize || h.height < kMinSize ||
      uint64_t{2} * h.width > RstHeader::kMaxLineBytes || h.height > 0x3FFFFFFF) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstLCAI_Repair(node), guard);
}

void RstLCAI_Repair::header(RstHeader& header) {
  link()->header(header);
  header.width *= 2;
  header.height *= 2;
}

bool RstLCAI_Repair::initiate() {
  const RstHeader h(*link());
  width_ = static_cast<int32_t>(h.width);
  height_ = static_cast<int32_t>(h.height);
  // The input's line bytes can differ from the width; the buffers take the larger, since pixels
  // are indexed up to the width.
  in_bytes_ = std::max<unsigned>(link()->line_bytes(), h.width);
  for (auto& row : in_store_) {
    row.reset(new (std::nothrow) uint8_t[in_bytes_]());
    if (!row) {
      rst_report(RST_STATUS_NO_MEMORY, kInitiate);
      return false;
    }
  }
  for (auto& row : out_store_) {
    row.reset(new (std::nothrow) uint8_t[uint64_t{2} * h.width]());
    if (!row) {
      rst_report(RST_STATUS_NO_MEMORY, kInitiate);
      return false;
    }
  }
  tables_ = &RstLCAIRampTables::get();
  reset_windows();
  return true;
}

void RstLCAI_Repair::reset_windows() {
  // read rotates these pointers, so a replay needs them back in order. The contents may stay,
  // because the first read fills and doubles each row again.
  for (int k = 0; k < kInputRows; ++k) in_[k] = in_store_[k].get();
  // One entry past the window repeats its last row, for a look one row beyond it.
  in_[kInputRows] = in_[kInputRows - 1];
  for (int k = 0; k < kOutputRows; ++k) out_[k] = out_store_[k].get();
}

void RstLCAI_Repair::reset() {
  link()->reset();
  produced_ = 0;
  failed_ = false;
  reset_windows();
}

bool RstLCAI_Repair::fill(uint8_t* row) {
  return link()->read(row) >= static_cast<unsigned>(width_);
}

void RstLCAI_Repair::double_row(int k) {
  const uint8_t* src = in_[k];
  uint8_t* upper = out_[2 * k];
  for (int32_t x = 0; x < width_; ++x) {
    upper[2 * x] = src[x];
    upper[2 * x + 1] = src[x];
  }
  std::memcpy(out_[2 * k + 1], upper, static_cast<size_t>(width_) * 2);
}

unsigned RstLCAI_Repair::read(void* line) {
  const uint64_t a = produced_;
  const uint64_t lines = uint64_t{2} * static_cast<uint64_t>(height_);
  if (failed_ || a >= lines) return 0;
  if (a == 0) {
    for (int k = 0; k < kInputRows; ++k) {
      if (!fill(in_[k])) {
        failed_ = true;
        return 0;
      }
      double_row(k);
    }
    // Rows 1 to 16 are scanned only after the doubling, which would otherwise overwrite their
    // ramps. Row 0 has no row above it and is not scanned.
    for (int r = 1; r <= kRowOfWork; ++r) process_row(r);
  } else if (a % 2 == 0) {
    std::rotate(in_, in_ + 1, in_ + kInputRows);
    // The rotation leaves the extra entry out, so it has to be pointed at the new last row.
    in_[kInputRows] = in_[kInputRows - 1];
    const uint64_t next_row = a / 2 + kInputRows - 1;
    if (next_row < static_cast<uint64_t>(height_)) {
      if (!fill(in_[kInputRows - 1])) {
        // The failure is kept until reset, and output lines still waiting in the window are not
        // delivered.
        failed_ = true;
        return 0;
      }
    } else {
      // Below the image: the last input line again.
      std::memcpy(in_[kInputRows - 1], in_[kInputRows - 2], static_cast<size_t>(width_));
    }
    double_row(kInputRows - 1);
    // Once window row 16 lies below the image there is nothing left to scan, and the remaining
    // reads deliver finished lines.
    if (a / 2 + kRowOfWork < static_cast<uint64_t>(height_)) process_row(kRowOfWork);
  }
  const size_t out_bytes = static_cast<size_t>(width_) * 2;
  std::memcpy(line, out_[0], out_bytes);
  std::rotate(out_, out_ + 1, out_ + kOutputRows);
  produced_ = a + 1;
  return static_cast<unsigned>(out_bytes);
}

void RstLCAI_Repair::process_row(int r) {
  const uint8_t* p = in_[r - 1];
  const uint8_t* q = in_[r];
  const uint8_t* s1 = in_[r + 1];
  // The scan starts at column 1 for q[c - 1] and ends at width - 3 for q[c + 2].
  const int last = width_ - 3;
  for (int c = 1; c <= last; ++c) {
    const uint8_t x = q[c];
    const uint8_t y = q[c + 1];
    if (x == y) continue;
    const Step s{c, r, c, r, x, y};
    // Neither value continues downward: a diagonal crossing, X Y over Y X in a two-valued image.
    if (s1[c] != x && s1[c + 1] != y) {
      corner(c, r);
    } else if (s1[c] == x && s1[c + 1] == x) {
      // Three X around one Y. Both inner tests can hold at the same place, and then the flat and
      // the steep edge are both drawn.
      if (p[c + 1] == y && q[c + 2] == y) {
        if (p[c] == y) case_horizontal(s, true);
        if (s1[c + 2] == y) case_vertical(s, true);
      }
    } else if (s1[c] == y && s1[c + 1] == y && p[c] == x && q[c - 1] == x) {
      // One X among three Y, the reverse of the branch above. X over X beside Y over Y matches no
      // branch, since a straight vertical edge has no step.
      if (p[c + 1] == x) case_horizontal(s, false);
      if (s1[c - 1] == x) case_vertical(s, false);
    }
  }
}

void RstLCAI_Repair::corner(int c, int r) {
  const uint8_t* p = in_[r - 1];
  const uint8_t* q = in_[r];
  const uint8_t* s1 = in_[r + 1];
  const uint8_t* s2 = in_[r + 2];
  const uint8_t x = q[c];
  const uint8_t y = q[c + 1];
  const uint8_t ring[12] = {p[c - 1],  p[c],      p[c + 1],  p[c + 2], q[c - 1],  q[c + 2],
                            s1[c - 1], s1[c + 2], s2[c - 1], s2[c],    s2[c + 1], s2[c + 2]};
  // The ring tells which value is the background of the crossing: 8 or more of 12 make it X, 4 or
  // fewer make it Y, and 5 to 7 leave it open.
  const auto count = std::count(ring, ring + 12, x);
  uint8_t* upper = out(2 * r + 1);
  uint8_t* lower = out(2 * r + 2);
  uint8_t& k1 = upper[2 * c + 1];
  uint8_t& k2 = upper[2 * c + 2];
  uint8_t& k3 = lower[2 * c + 1];
  uint8_t& k4 = lower[2 * c + 2];
  if (count >= 5 && count <= 7) {
    // k1 and the two pixels compared with it are copies of one input pixel, so a difference means
    // an earlier trace wrote here. The order of the tests matters: with X 255, Y 0 and k1 at 200,
    // k2 and k3 become 200 first; k2 then differs from the 0 above it and passes 200 on to k4.
    if (k1 != out(2 * r)[2 * c + 1] || k1 != upper[2 * c]) {
      k3 = k1;
      k2 = k1;
    }
    if (k2 != out(2 * r)[2 * c + 2]) {
      k1 = k2;
      k4 = k2;
    }
    if (k3 != lower[2 * c]) {
      k1 = k3;
      k4 = k3;
    }
  } else if (count >= 8) {
    if (p[c] != x || q[c - 1] != x) return;
    // Y forms a thin line falling to the left, and both its edges are drawn. The second is traced
    // one row lower with X and Y exchanged, while its border tests keep the crossing's own c and
    // r.
    if (p[c + 1] == x && (s1[c - 1] == y || q[c + 2] == y)) {
      case_horizontal(Step{c, r, c, r, x, y}, false);
      case_horizontal(Step{c, r + 1, c, r, y, x}, false);
    } else if (s1[c - 1] == x && (p[c + 1] == y || s2[c] == y)) {
      case_vertical(Step{c, r, c, r, x, y}, false);
      // A steep line has its second edge one column to the right.
      case_vertical(Step{c + 1, r, c, r, y, x}, false);
    } else {
      // With no run to follow, Y is joined across the crossing; a corner that a ramp has already
      // altered is kept.
      if (k1 == x) k1 = y;
      if (k4 == x) k4 = y;
    }
  } else {
    // The same for a thin X line falling to the right on Y, whose steep form has its second edge
    // one column to the left.
    if (p[c + 1] != y || q[c + 2] != y) return;
    if (p[c] == y && (s1[c + 2] == x || q[c - 1] == x)) {
      case_horizontal(Step{c, r, c, r, x, y}, true);
      case_horizontal(Step{c, r + 1, c, r, y, x}, true);
    } else if (s1[c + 2] == y && (p[c] == x || s2[c + 1] == x)) {
      case_vertical(Step{c, r, c, r, x, y}, true);
      case_vertical(Step{c - 1, r, c, r, y, x}, true);
    } else {
      if (k2 == y) k2 = x;
      if (k3 == y) k3 = x;
    }
  }
}

// Case 1 (`below`: X below the edge, which steps down to the right) and case
// 3 (X above the edge, which steps up to the right): ramps along the two
// lines of the step's row.
void RstLCAI_Repair::case_horizontal(const Step& s, bool below) {
  const int c = s.c;
  const int r = s.r;
  const uint8_t x = s.x;
  const uint8_t y = s.y;
  const uint8_t* p = in_[r - 1];
  const uint8_t* q = in_[r];
  const uint8_t* s1 = in_[r + 1];
  const auto right_inside = [&](int k) { return s.cb + k < width_; };
  const auto left_inside = [&](int k) { return k <= s.cb; };
  int right;
  int left;
  if (below) {
    right = extent(2, right_inside, [&](int k) { return s1[c + k] == x && q[c + k] == y; });
    left = extent(1, left_inside, [&](int k) { return q[c - k] == x && p[c - k] == y; });
    // Left 2 with right 3 marks the lower end of a 45-degree staircase, and left 3 with right 2
    // its upper end; the band is traced from that end along the stairs.
    if (left == 2 && right == 3 && band_1a(s)) return;
    // Within a staircase both extents are 2. An output pixel that is no longer X shows that an
    // earlier trace covered this step, so it is left alone.
    if (left == 2 && right == 2 && out(2 * r)[2 * c + 1] != x) return;
    if (left == 3 && right == 2 && band_1b(s)) return;
  } else {
    left = extent(1, left_inside, [&](int k) { return q[c - k] == x && s1[c - k] == y; });
    right = extent(2, right_inside, [&](int k) { return p[c + k] == x && q[c + k] == y; });
    if (right == 2 && left == 3 && band_3a(s)) return;
    if (right == 2 && left == 2 && out(2 * r)[2 * c + 2] != y) return;
    if (right == 3 && left == 2 && band_3b(s)) return;
  }
  // Extents that differ by 1 or 2 are evened out. Left 3 and right 5 become 4 and 4: the step
  // moves one output pixel to the right, the far ends stay, and on_y[2c + 2] is filled with X.
  // Other differences leave the step in place. An extent of 15 can grow to 16, the last row of the
  // tables.
  int a = 2 * c;
  int b = 2 * c;
  uint8_t* on_y = out(below ? 2 * r + 1 : 2 * r);  // the line the right ramp runs on
  uint8_t* on_x = out(below ? 2 * r : 2 * r + 1);  // the line the left ramp runs on
  if (right == left + 1) {
    b = 2 * c + 1;
    ++right;
    ++left;
  } else if (left == right + 1) {
    --a;
    ++right;
    ++left;
  } else if (right == left + 2) {
    ++b;
    ++left;
    --right;
    ++a;
    on_y[a + 1] = x;
  } else if (left == right + 2) {
    ++right;
    --a;
    --left;
    --b;
    on_x[b + 2] = y;
  }
  const Ramp& ty = ramp_over_y(*tables_, x);
  const Ramp& tx = ramp_over_x(*tables_, x);
  // With both extents 4 and X = 255, the right ramp writes 191, 127, 63 from 2c + 2 onward and the
  // left one 63, 127, 191 from 2c + 1 backward. Next to the step each line is thus closest to the
  // value across the edge.
  for (int j = 1; j < right; ++j) on_y[a + 1 + j] = ty[right][j];
  for (int j = 1; j < left; ++j) on_x[b + 2 - j] = tx[left][j];
}

// Case 2 (`right`: steep edge, X left, moving right going down) and case 4
// (moving left going down): ramps down the two columns of the step.
void RstLCAI_Repair::case_vertical(const Step& s, bool right) {
  const int c = s.c;
  const int r = s.r;
  const uint8_t x = s.x;
  const uint8_t y = s.y;
  const auto up_inside = [&](int k) { return k <= s.rb; };
  // rb is a window row. At row 16 this holds for each k tried, up to 14, because the height is at
  // least 32; below the image the window repeats the last input line.
  const auto down_inside = [&](int k) { return s.rb + k < height_; };
  int up = extent(1, up_inside, [&](int k) { return in(r - k, c) == x && in(r - k, c + 1) == y; });
  int down;
  if (right) {
    down = extent(2, down_inside,
                  [&](int k) { return in(r + k, c + 1) == x && in(r + k, c + 2) == y; });
    if (up == 2 && down == 3 && band_2a(s)) return;
    if (up == 2 && down == 2 && out(2 * r + 1)[2 * c + 2] != x) return;
    if (up == 3 && down == 2 && band_2b(s)) return;
  } else {
    down =
        extent(2, down_inside, [&](int k) { return in(r + k, c - 1) == x && in(r + k, c) == y; });
    if (up == 2 && down == 3 && band_4a(s)) return;
    if (up == 2 && down == 2 && out(2 * r + 1)[2 * c + 1] != x) return;
    if (up == 3 && down == 2 && band_4b(s)) return;
  }
  int u = 2 * r;
  int d = 2 * r;
  if (down == up + 1) {
    u = 2 * r + 1;
    ++up;
    ++down;
  } else if (up == down + 1) {
    --d;
    ++up;
    ++down;
  } else if (down == up + 2) {
    ++up;
    ++u;
    --down;
    ++d;
    if (right) {
      out(d + 1)[2 * c + 3] = y;
    } else {
      out(d + 1)[2 * c] = x;
    }
  } else if (up == down + 2) {
    --d;
    ++down;
    --up;
    --u;
    if (right) {
      out(u + 2)[2 * c + 2] = x;
    } else {
      out(u + 2)[2 * c + 1] = y;
    }
  }
  const Ramp& ty = ramp_over_y(*tables_, x);
  const Ramp& tx = ramp_over_x(*tables_, x);
  // For `right` the upper ramp lies on Y pixels and the lower one on X pixels. In the other case
  // it is the reverse, so the two ramps are exchanged along with the columns.
  const int up_column = right ? 2 * c + 2 : 2 * c + 1;
  const int down_column = right ? 2 * c + 3 : 2 * c;
  const Ramp& up_ramp = right ? ty : tx;
  const Ramp& down_ramp = right ? tx : ty;
  for (int j = 1; j < up; ++j) out(u + 2 - j)[up_column] = up_ramp[up][j];
  for (int j = 1; j < down; ++j) out(d + 1 + j)[down_column] = down_ramp[down][j];
}

bool RstLCAI_Repair::band_1a(const Step& s) {
  const int c = s.c, r = s.r;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb >= t + 1 && s.rb >= t + 1; },
      [&](int t) { return in(r - t, c - t) == s.x && in(r - t, c - t + 1) == s.y; },
      [&](int n) {
        return s.cb >= n + 1 && s.rb >= n + 1 && in(r - n, c - n) == s.x &&
               in(r - n, c - n + 1) == s.x;
      },
      [&](int t, int n) {
        out(2 * r + 1 - t)[2 * c + 3 - t] = qa[n][t];
        out(2 * r + 1 - t)[2 * c + 2 - t] = qb[n][n - 1 - t];
      });
}

// Goes down and to the right from the upper end and declines at two Y. qb stays on the left as in
// band_1a, but is indexed from the near end. The n lines written are half the doubled height of n
// steps.
bool RstLCAI_Repair::band_1b(const Step& s) {
  const int c = s.c, r = s.r, w = width_, h = height_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb + t < w - 1 && s.rb + t < h - 1; },
      [&](int t) { return in(r + t, c + t) == s.x && in(r + t, c + t + 1) == s.y; },
      [&](int n) {
        return s.cb < w - n - 1 && s.rb < h - n - 1 && in(r + n, c + n) == s.y &&
               in(r + n, c + n + 1) == s.y;
      },
      [&](int t, int n) {
        out(2 * r + t)[2 * c + t] = qb[n][t];
        out(2 * r + t)[2 * c + t + 1] = qa[n][n - 1 - t];
      });
}

bool RstLCAI_Repair::band_2a(const Step& s) {
  const int c = s.c, r = s.r;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      1, [&](int t) { return s.cb >= t + 1 && s.rb >= t + 1; },
      [&](int t) { return in(r - t, c - t) == s.x && in(r - t - 1, c - t) == s.y; },
      [&](int n) {
        return s.cb >= n && s.rb >= n && in(r - n + 1, c - n + 1) == s.y &&
               in(r - n, c - n + 1) == s.y;
      },
      [&](int t, int n) {
        out(2 * r + 3 - t)[2 * c + 3 - t] = qb[n][t];
        out(2 * r + 2 - t)[2 * c + 3 - t] = qa[n][n - 1 - t];
      });
}

// Goes down and to the right from the upper end, again with Y above X, and declines where column c
// + n holds two X.
bool RstLCAI_Repair::band_2b(const Step& s) {
  const int c = s.c, r = s.r, w = width_, h = height_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb + t < w - 1 && s.rb + t < h; },
      [&](int t) { return in(r + t - 1, c + t) == s.y && in(r + t, c + t) == s.x; },
      [&](int n) {
        return s.cb < w - n - 1 && s.rb < h - n && in(r + n - 1, c + n) == s.x &&
               in(r + n, c + n) == s.x;
      },
      [&](int t, int n) {
        out(2 * r + t)[2 * c + 2 + t] = qa[n][t];
        out(2 * r + 1 + t)[2 * c + 2 + t] = qb[n][n - 1 - t];
      });
}

// Goes up and to the right along a rising edge, pairing each X with the Y on its right, and
// declines at two Y.
bool RstLCAI_Repair::band_3a(const Step& s) {
  const int c = s.c, r = s.r, w = width_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb + t < w - 1 && s.rb >= t + 1; },
      [&](int t) { return in(r - t, c + t) == s.x && in(r - t, c + t + 1) == s.y; },
      [&](int n) {
        return s.cb < w - n - 1 && s.rb >= n + 1 && in(r - n, c + n) == s.y &&
               in(r - n, c + n + 1) == s.y;
      },
      [&](int t, int n) {
        out(2 * r + 1 - t)[2 * c + t] = qb[n][t];
        out(2 * r + 1 - t)[2 * c + t + 1] = qa[n][n - 1 - t];
      });
}

// Goes down and to the left from the upper end of a rising edge and declines at two X.
bool RstLCAI_Repair::band_3b(const Step& s) {
  const int c = s.c, r = s.r, h = height_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb >= t + 1 && s.rb + t < h - 1; },
      [&](int t) { return in(r + t, c - t) == s.x && in(r + t, c - t + 1) == s.y; },
      [&](int n) {
        return s.cb >= n + 1 && s.rb < h - n - 1 && in(r + n, c - n) == s.x &&
               in(r + n, c - n + 1) == s.x;
      },
      [&](int t, int n) {
        out(2 * r + t)[2 * c + 3 - t] = qa[n][t];
        out(2 * r + t)[2 * c + 2 - t] = qb[n][n - 1 - t];
      });
}

bool RstLCAI_Repair::band_4a(const Step& s) {
  const int c = s.c, r = s.r, w = width_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb + t < w - 1 && s.rb >= t; },
      [&](int t) { return in(r - t + 1, c + t) == s.y && in(r - t, c + t) == s.x; },
      [&](int n) {
        return s.cb < w - n - 1 && s.rb >= n && in(r - n + 1, c + n) == s.x &&
               in(r - n, c + n) == s.x;
      },
      [&](int t, int n) {
        out(2 * r + 3 - t)[2 * c + t] = qa[n][t];
        out(2 * r + 2 - t)[2 * c + t] = qb[n][n - 1 - t];
      });
}

// Goes down and to the left with Y below each X and declines at two Y. It reads row r + t + 1, one
// further down than band_3b, and its row limit is tighter.
bool RstLCAI_Repair::band_4b(const Step& s) {
  const int c = s.c, r = s.r, h = height_;
  const Ramp& qa = band_a(*tables_, s.x);
  const Ramp& qb = band_b(*tables_, s.x);
  return trace_band(
      2, [&](int t) { return s.cb >= t + 1 && s.rb + t < h - 3; },
      [&](int t) { return in(r + t, c - t) == s.x && in(r + t + 1, c - t) == s.y; },
      [&](int n) {
        return s.cb >= n + 1 && s.rb < h - n - 3 && in(r + n, c - n) == s.y &&
               in(r + n + 1, c - n) == s.y;
      },
      [&](int t, int n) {
        out(2 * r + t)[2 * c + 1 - t] = qb[n][t];
        out(2 * r + 1 + t)[2 * c + 1 - t] = qa[n][n - 1 - t];
      });
}
