// The seeded photograph-like A4 page of the raster benchmarks at 300 dpi for
// the JPEG tests, made once per process in a library built with optimisation
// (the test programs themselves are not), and its YCbCr conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/raster/PhotoPage.h"

const bench_pages::RgbPage& jpeg_test_a4_page();
// JFIF's RGB to YCbCr conversion (full range, rounded) of the page.
const std::vector<uint8_t>& jpeg_test_a4_page_ycc();
