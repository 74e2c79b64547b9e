// The colour picture of the JPEG and colour benchmarks: bench/raster/
// photo_page.ps rendered by Ghostscript at 300 dpi when the benchmarks are
// built (A4, 2480 x 3508, 8-bit RGB), read once per program from the build
// folder. KRT_PHOTO_PAGE names the rendered file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/raster/PhotoPage.h"

namespace bench_pages {

// The page, or an empty one (width 0) when the rendered file cannot be read.
inline const RgbPage& ghostscript_photo_page() {
  static const RgbPage page = [] {
    RgbPage p;
    std::FILE* f = std::fopen(KRT_PHOTO_PAGE, "rb");
    if (!f) return p;
    // Binary PPM: "P6", width, height, maximum (comment lines may come
    // between them), one white-space byte.
    auto number = [f]() -> long {
      int ch = std::fgetc(f);
      while (ch == '#' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
        if (ch == '#') {
          while (ch != '\n' && ch != EOF) ch = std::fgetc(f);
        }
        ch = std::fgetc(f);
      }
      long v = -1;
      for (; ch >= '0' && ch <= '9' && v < 1000000; ch = std::fgetc(f))
        v = (v < 0 ? 0 : v * 10) + (ch - '0');
      return v;  // the byte after the digits is consumed
    };
    const bool p6 = std::fgetc(f) == 'P' && std::fgetc(f) == '6';
    const long w = p6 ? number() : -1, h = p6 ? number() : -1, max = p6 ? number() : -1;
    if (max == 255 && w > 0 && h > 0 && w <= 20000 && h <= 20000) {
      p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
      if (std::fread(p.pixels.data(), 1, p.pixels.size(), f) == p.pixels.size()) {
        p.width = static_cast<uint32_t>(w);
        p.height = static_cast<uint32_t>(h);
      } else {
        p.pixels.clear();
      }
    }
    std::fclose(f);
    return p;
  }();
  return page;
}

}  // namespace bench_pages
