// Size of a buffer that holds a whole image (the rotators' and the vertical
// mirrors' images and bands), computed in 64 bits and checked before any
// allocation: a size that overflows or passes the limit cannot be had.
#pragma once

#include <cstdint>

// The most one whole-image buffer may take; far above any page (an A0 page at
// 1200 dpi in RGB is under 7 GiB) and below what the allocator refuses.
inline constexpr uint64_t kRstMaxImageBytes = uint64_t{1} << 36;

// a x b + extra into `bytes`; false when it overflows or passes the limit.
inline bool rst_image_bytes(uint64_t a, uint64_t b, uint64_t extra, uint64_t& bytes) {
  if (a != 0 && b > kRstMaxImageBytes / a) return false;
  const uint64_t product = a * b;
  if (extra > kRstMaxImageBytes - product) return false;
  bytes = product + extra;
  return true;
}
