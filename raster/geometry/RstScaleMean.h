// The exact rounded quotient of a weighted sum by a fixed total weight, which
// the projection scalers take for every sample: floor(sum / total + 1/2) for
// any sum below 2^31. The reciprocal of the total is found once, so a sample
// costs a multiplication instead of a division.
#pragma once

#include <cstdint>

class RstScaleMean {
 public:
  RstScaleMean() = default;
  // `total` is 1 to 2^31.
  explicit RstScaleMean(uint32_t total) : total_(total) {
    // With l = ceil(log2(total)) and m = ceil(2^(31 + l) / total),
    // floor(n x m / 2^(31 + l)) is floor(n / total) for every n below 2^31;
    // m is at most 2^32, so n x m fits 64 bits.
    uint32_t l = 0;
    while ((uint64_t{1} << l) < total) ++l;
    shift_ = 31 + l;
    magic_ = ((uint64_t{1} << shift_) + total - 1) / total;
  }

  uint32_t total() const { return total_; }

  // floor(sum / total + 1/2); `sum` below 2^31.
  uint32_t operator()(uint32_t sum) const {
    const auto q = static_cast<uint32_t>((uint64_t{sum} * magic_) >> shift_);
    const uint32_t r = sum - q * total_;
    return q + (uint64_t{r} * 2 >= total_ ? 1u : 0u);
  }

 private:
  uint32_t total_ = 1;
  uint32_t shift_ = 31;
  uint64_t magic_ = uint64_t{1} << 31;
};
