/*
 * Cuts test windows from a generated photo page and converts interleaved RGB samples to YCbCr,
 * triple by triple, into a buffer of equal size.
 */
#include "raster/jpeg/codec/testing/JPEGTestPages.h"

#include <algorithm>

bench_pages::RgbPage jpeg_test_page_window(uint32_t x, uint32_t y, uint32_t width,
                                           uint32_t height) {
  return bench_pages::make_photo_window(300, 1, x, y, width, height);
}

std::vector<uint8_t> jpeg_test_rgb_to_ycc(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(rgb.size());
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const double r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    const double v[3] = {0.299 * r + 0.587 * g + 0.114 * b,
                         -0.168735892 * r - 0.331264108 * g + 0.5 * b + 128,
                         0.5 * r - 0.418687589 * g - 0.081312411 * b + 128};
    for (int k = 0; k < 3; ++k) {
      // Adding 0.5 before truncation rounds; pure blue needs the clamp, as its Cb of 255.5 becomes
      // 256.
      out[i + k] = static_cast<uint8_t>(std::clamp(v[k] + 0.5, 0.0, 255.0));
    }
  }
  return out;
}
