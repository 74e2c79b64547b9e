#include "raster/geometry/RstLCAI_Repair0.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstLCAIInput.h"

namespace {

// The argument text of this create is spelt so by design.
constexpr const char* kCreateArgument = "RstLCAI_Repai0r::create()";
constexpr const char* kCreate = "RstLCAI_Repair0::create()";
constexpr const char* kInitiate = "RstLCAI_Repair0::initiate()";

// A correction line entry that holds no correction.
constexpr uint8_t kNone = 128;

// 255 when five neighbours sum to more than 640, else 0.
inline uint8_t majority(int a, int b, int c, int d, int e) {
  return a + b + c + d + e > 640 ? 255 : 0;
}

}  // namespace

RstRead* RstLCAI_Repair0::create(RstRead* node, int32_t level) {
  if (!node || level > 4) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateArgument);
    return nullptr;
  }
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  if (!rst_lcai_input_ok(h) || h.width > RstHeader::kMaxLineBytes / 2 || h.height > 0x7FFFFFFF) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  if (h.width < 4 || h.height < 4) {
    guard.commit();
    return node;
  }
  return rst_create_end(new (std::nothrow) RstLCAI_Repair0(node, level), guard);
}

RstLCAI_Repair0::RstLCAI_Repair0(RstRead* input, int32_t level)
    : RstProcess(input), level_(level) {}

bool RstLCAI_Repair0::initiate() {
  const RstHeader h(*link());
  width_ = static_cast<int32_t>(h.width);
  height_ = static_cast<int32_t>(h.height);
  in_bytes_ = std::max<unsigned>(link()->line_bytes(), h.width);
  rows_.reset(new (std::nothrow) uint8_t[uint64_t{4} * in_bytes_]());
  fixes_.reset(new (std::nothrow) uint8_t[uint64_t{2} * h.width]());
  if (!rows_ || !fixes_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  reset_windows();
  return true;
}

void RstLCAI_Repair0::reset_windows() {
  for (int i = 0; i < 4; ++i) row_[i] = rows_.get() + static_cast<size_t>(i) * in_bytes_;
  fix_a_ = fixes_.get();
  fix_b_ = fixes_.get() + width_;
}

void RstLCAI_Repair0::reset() {
  link()->reset();
  produced_ = 0;
  reset_windows();
}

bool RstLCAI_Repair0::fill(uint8_t* row) {
  return link()->read(row) >= static_cast<unsigned>(width_);
}

unsigned RstLCAI_Repair0::read(void* line) {
  const int32_t w = width_;
  const int32_t k = produced_;
  if (k >= height_) return 0;
  if (k == 0) {
    for (uint8_t* row : row_) {
      if (!fill(row)) return 0;
    }
    std::memset(fix_b_, kNone, static_cast<size_t>(w));
    std::memcpy(fix_a_, row_[0], static_cast<size_t>(w));
  } else if (k == 1) {
    correction_pass();
  } else if (k <= height_ - 3) {
    uint8_t* oldest = row_[0];
    row_[0] = row_[1];
    row_[1] = row_[2];
    row_[2] = row_[3];
    row_[3] = oldest;
    if (!fill(row_[3])) return 0;
    // Corrections found for this line while the line above was processed.
    for (int32_t x = 0; x < w; ++x) {
      if (fix_a_[x] != kNone) row_[1][x] = fix_a_[x];
    }
    correction_pass();
  } else {
    // The last two lines leave as read.
    std::memcpy(fix_a_, row_[k == height_ - 2 ? 2 : 3], static_cast<size_t>(w));
  }
  std::memcpy(line, fix_a_, static_cast<size_t>(w));
  std::swap(fix_a_, fix_b_);
  std::memset(fix_b_, kNone, static_cast<size_t>(w));
  produced_ = k + 1;
  return static_cast<unsigned>(w);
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
