#include "raster/jpeg/codec/testing/JPEGTestPages.h"

#include <algorithm>

const bench_pages::RgbPage& jpeg_test_a4_page() { return bench_pages::photo_page(300); }

const std::vector<uint8_t>& jpeg_test_a4_page_ycc() {
  static const std::vector<uint8_t> ycc = [] {
    const std::vector<uint8_t>& rgb = jpeg_test_a4_page().pixels;
    std::vector<uint8_t> out(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const double r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
      const double y = 0.299 * r + 0.587 * g + 0.114 * b;
      const double cb = -0.168735892 * r - 0.331264108 * g + 0.5 * b + 128;
      const double cr = 0.5 * r - 0.418687589 * g - 0.081312411 * b + 128;
      out[i] = static_cast<uint8_t>(std::clamp(y + 0.5, 0.0, 255.0));
      out[i + 1] = static_cast<uint8_t>(std::clamp(cb + 0.5, 0.0, 255.0));
      out[i + 2] = static_cast<uint8_t>(std::clamp(cr + 0.5, 0.0, 255.0));
    }
    return out;
  }();
  return ycc;
}
