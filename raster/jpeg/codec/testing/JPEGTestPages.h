// Windows of the seeded photograph-like A4 page of the raster benchmarks at
// 300 dpi for the JPEG tests, made in a library built with optimisation (the
// test programs themselves are not), and JFIF's YCbCr conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/raster/PhotoPage.h"

// The window (x, y, width, height) of the 300 dpi page.
bench_pages::RgbPage jpeg_test_page_window(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// JFIF's RGB to YCbCr conversion (full range, rounded) of interleaved samples.
std::vector<uint8_t> jpeg_test_rgb_to_ycc(const std::vector<uint8_t>& rgb);
