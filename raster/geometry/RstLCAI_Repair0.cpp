#include "raster/geometry/RstLCAI_Repair0.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A correction line entry that holds no correction.
constexpr uint8_t kNone = 128;

// 255 when five neighbours sum to more than 640, else 0.
inline uint8_t majority(int a, int b, int c, int d, int e) {
  return a + b + c + d + e > 640 ? 255 : 0;
}

}  // namespace

RstRead* RstLCAI_Repair0::create(RstRead* node, int32_t level) {
  // The argument text of this create is spelt so by design.
  return create_pass(node, level <= 4, "RstLCAI_Repai0r::create()", "RstLCAI_Repair0::create()",
                     [level](RstRead* n) { return new (std::nothrow) RstLCAI_Repair0(n, level); });
}

bool RstLCAI_Repair0::initiate() {
  if (!initiate_window("RstLCAI_Repair0::initiate()")) return false;
  fixes_.reset(new (std::nothrow) uint8_t[uint64_t{2} * static_cast<uint32_t>(width_)]());
  if (!fixes_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstLCAI_Repair0::initiate()");
    return false;
  }
  rewind();
  return true;
}

void RstLCAI_Repair0::rewind() {
  fix_a_ = fixes_.get();
  fix_b_ = fixes_.get() + width_;
}

void RstLCAI_Repair0::start() {
  std::memset(fix_b_, kNone, static_cast<size_t>(width_));
  std::memcpy(fix_a_, row_[0], static_cast<size_t>(width_));
}

void RstLCAI_Repair0::step(bool moved) {
  if (moved) {
    // Corrections found for this line while the line above was processed.
    for (int32_t x = 0; x < width_; ++x) {
      if (fix_a_[x] != kNone) row_[1][x] = fix_a_[x];
    }
  }
  correction_pass();
}

// The last two lines leave as read; corrections found for line height - 2
// are not applied.
void RstLCAI_Repair0::finish(bool second_last) {
  std::memcpy(fix_a_, row_[second_last ? 2 : 3], static_cast<size_t>(width_));
}

void RstLCAI_Repair0::emit(uint8_t* line) {
  std::memcpy(line, fix_a_, static_cast<size_t>(width_));
  std::swap(fix_a_, fix_b_);
  std::memset(fix_b_, kNone, static_cast<size_t>(width_));
}

void RstLCAI_Repair0::correction_pass() {
  const int32_t w = width_;
  const uint8_t* l0 = row_[0];
  const uint8_t* l1 = row_[1];
  const uint8_t* l2 = row_[2];
  const uint8_t* l3 = row_[3];
  uint8_t* fa = fix_a_;
  uint8_t* fb = fix_b_;
  fa[0] = l1[0];
  fa[w - 1] = l1[w - 1];
  fa[w - 2] = l1[w - 2];
  const bool edges = level_ == 1 || level_ == 3;
  const bool isolated = level_ == 2 || level_ == 3;
  const bool single = level_ == 4;
  for (int32_t i = 1; i <= w - 3; ++i) {
    const uint8_t p = l1[i - 1], q = l1[i], r = l1[i + 1];
    const uint8_t l = l2[i - 1], x = l2[i], m = l2[i + 1];
    const uint8_t f = l3[i - 1], o = l3[i], g = l3[i + 1];
    if (edges) {
      // Notch: a one-pixel step of the block of columns i, i + 1 and lines 1,
      // 2 is settled by the majority of its outer neighbours.
      if (q != m && ((q == x && q != r && q == p && q == l && q != l1[i + 2] && q != l2[i + 2]) ||
                     (q != x && q == r && q != o && q != g && q == l0[i] && q == l0[i + 1]))) {
        const uint8_t ring[12] = {l0[i - 1], l0[i],     l0[i + 1], l0[i + 2], p, l1[i + 2],
                                  l,         l2[i + 2], f,         o,         g, l3[i + 2]};
        const auto zeros = std::count(ring, ring + 12, uint8_t{0});
        if (zeros >= 5 && zeros <= 7) {
          fa[i] = majority(l0[i - 1], l0[i], l0[i + 1], p, l);
          fa[i + 1] = majority(l0[i], l0[i + 1], l0[i + 2], l1[i + 2], l2[i + 2]);
          fb[i] = majority(p, l, f, o, g);
          fb[i + 1] = majority(l1[i + 2], l2[i + 2], o, g, l3[i + 2]);
        }
      }
      // Bump: X sticks out of a straight edge by one pixel.
      if (x != l && x != m) {
        if ((p == x && q == x && r == x && f == m && o == m && g == m) ||
            (p == m && q == m && r == m && f == x && o == x && g == x)) {
          fb[i] = m;
        }
      } else if (x != q && x != o) {
        if ((p == x && l == x && f == x && r == o && m == o && g == o) ||
            (p == o && l == o && f == o && r == x && m == x && g == x)) {
          fb[i] = o;
        }
      }
    }
    if (isolated && x != p && x != q && x != r && x != l && x != m && x != f && x != o && x != g) {
      fb[i] = q;
    }
    if (single) {
      if (x == l || x == m) {
        if (x != q && x != o && (l == o || m == o)) fb[i] = o;
      } else if (q == m || o == m) {
        fb[i] = m;
      }
    }
    if (fa[i] == kNone) fa[i] = q;
  }
}
