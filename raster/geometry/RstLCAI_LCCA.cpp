/*
 * Sharpens an enlarged image by summing four block contributions per pixel in floats, carried from
 * one line to the next. start seeds the sums with own values for the blocks above the first two
 * lines, block_pass completes the line in acc_a_ and opens the one in acc_b_, and emit divides by
 * four and swaps the two. The steps depend on line order with an emit after each; finish closes
 * the last two lines with own values.
 */
#include "raster/geometry/RstLCAI_LCCA.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* kCreate = "RstLCAI_LCCA::create()";

// A block whose spread 4 x (sum of squares) - sum^2 is at most this keeps its
// own values.
constexpr int kFlatSpread = 10000;

}  // namespace

RstRead* RstLCAI_LCCA::create(RstRead* node, float strength) {
  return create_pass(node, strength <= 2.0f, kCreate, kCreate, [strength](RstRead* n) {
    return new (std::nothrow) RstLCAI_LCCA(n, strength);
  });
}

bool RstLCAI_LCCA::initiate() {
  if (!initiate_window("RstLCAI_LCCA::initiate()")) return false;
  sums_.reset(new (std::nothrow) float[uint64_t{2} * static_cast<uint32_t>(width_)]());
  if (!sums_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstLCAI_LCCA::initiate()");
    return false;
  }
  rewind();
  return true;
}

// emit swaps the pointers, so a replay must set them back; old sums may stay, since start assigns
// both lines.
void RstLCAI_LCCA::rewind() {
  acc_a_ = sums_.get();
  acc_b_ = sums_.get() + width_;
}

void RstLCAI_LCCA::start() {
  for (int32_t x = 0; x < width_; ++x) {
    acc_a_[x] = 4.0f * row_[0][x];
    acc_b_[x] = 2.0f * row_[1][x];
  }
}

void RstLCAI_LCCA::step(bool) { block_pass(); }

void RstLCAI_LCCA::finish(bool second_last) {
  if (!second_last) return;
  for (int32_t x = 0; x < width_; ++x) {
    acc_a_[x] += 2.0f * row_[2][x];
    acc_b_[x] = 4.0f * row_[3][x];
  }
}

void RstLCAI_LCCA::emit(uint8_t* out) {
  const int32_t w = width_;
  for (int32_t x = 0; x < w; ++x) {
    // The fit and the cubic can leave 0 to 255, so the sum is clamped before the cast; 510 gives
    // 127.5 + 0.5 = 128.
    const float v = acc_a_[x];
    out[x] = v <= 0.0f      ? 0
             : v >= 1020.0f ? 255
                            : static_cast<uint8_t>(static_cast<int>(v * 0.25f + 0.5f));
  }
  std::swap(acc_a_, acc_b_);
  std::fill(acc_b_, acc_b_ + w, 0.0f);
}

void RstLCAI_LCCA::block_pass() {
  const int32_t w = width_;
  const uint8_t* l0 = row_[0];
  const uint8_t* l1 = row_[1];
  const uint8_t* l2 = row_[2];
  const uint8_t* l3 = row_[3];
  float* a_sum = acc_a_;
  float* b_sum = acc_b_;
  // The blocks starting at columns -1 and 0 lack full surroundings, so column 0 gets its own value
  // twice and column 1 once.
  a_sum[0] += 2.0f * l1[0];
  a_sum[1] += l1[1];
  b_sum[0] = 2.0f * l2[0];
  b_sum[1] = l2[1];
  for (int32_t j = 1; j <= w - 3; ++j) {
    const int a = l1[j];
    const int c = l1[j + 1];
    const int d = l2[j];
    const int e = l2[j + 1];
    const int s = a + c + d + e;
    if (s == 0) continue;  // all four 0: adds 0, and b_sum[j + 1] is 0 already
    if (s == 1020 || 4 * (a * a + c * c + d * d + e * e) - s * s <= kFlatSpread) {
      a_sum[j] += a;
      a_sum[j + 1] += c;
      b_sum[j] += d;
      b_sum[j + 1] = e;
      continue;
    }
    const int tl = l0[j - 1] + l0[j] + l1[j - 1] + a;
    const int tr = l0[j + 1] + l0[j + 2] + c + l1[j + 2];
    const int bl = l2[j - 1] + d + l3[j - 1] + l3[j];
    const int br = e + l2[j + 2] + l3[j + 1] + l3[j + 2];
    const int wsum = tl + tr + bl + br;
    const int spread = 4 * (tl * tl + tr * tr + bl * bl + br * br) - wsum * wsum;
    // Equal quadrant sums leave the slope undefined; 0 makes all four fitted values the block's
    // mean.
    const float m = spread > 0
                        ? static_cast<float>(4 * (tl * a + tr * c + bl * d + br * e) - wsum * s) /
                              static_cast<float>(spread)
                        : 0.0f;
    const float icpt = (static_cast<float>(s) - static_cast<float>(wsum) * m) * 0.25f;
    float v[4] = {static_cast<float>(tl) * m + icpt, static_cast<float>(tr) * m + icpt,
                  static_cast<float>(bl) * m + icpt, static_cast<float>(br) * m + icpt};
    const float lo = std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
    const float hi = std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
    const float range = hi - lo;
    if (range != 0.0f) {
      // The cubic adds nothing at lo, mid and hi. With lo 0, hi 200 and strength 1, a fitted 150
      // gains 7500 x 50 / 10000 = 37.5.
      const float mid = (lo + hi) * 0.5f;
      const float q = range * range * 0.25f;
      const float weight = strength_ / q;
      for (float& x : v) {
        const float off = x - mid;
        x = x + (q - off * off) * off * weight;
      }
    }
    a_sum[j] += v[0];
    a_sum[j + 1] += v[1];
    b_sum[j] += v[2];
    b_sum[j + 1] = v[3];
  }
  a_sum[w - 2] += l1[w - 2];
  a_sum[w - 1] += 2.0f * l1[w - 1];
  b_sum[w - 2] += l2[w - 2];
  b_sum[w - 1] = 2.0f * l2[w - 1];
}
