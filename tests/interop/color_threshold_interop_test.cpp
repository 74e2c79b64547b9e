// The fixed-threshold stage against netpbm's pamthreshold: a pixel above
// threshold t is white in pamthreshold -simple at (t + 0.5) / 255, and a set
// bit (white under Gray) in ours.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

// Sends one 203 x 17 gray image through the pamthreshold program and through
// RstConvertBits8To1Threshold, then compares the two pixel by pixel at five thresholds. The PGM
// input is written once into a temporary directory, and each round overwrites the PAM output
// beside it. TempDir holds an empty path when mkdtemp fails, which the test checks before using
// it, and its destructor removes the directory even when an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/krt_color_interop_XXXXXX";
    const char* made = mkdtemp(tmpl);
    path_ = made ? made : "";
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ColorThresholdInterop, MatchesPamthresholdAtEveryEdgeThreshold) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::uint32_t width = 203, height = 17;
  std::mt19937 rng(42);
  std::vector<std::uint8_t> pixels(std::size_t{width} * height);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(rng());
  // The first 256 pixels run through 0 to 255, so both neighbours of each threshold, t and t + 1,
  // are present whatever the generator gives.
  for (std::uint32_t x = 0; x < 256 && x < pixels.size(); ++x)
    pixels[x] = static_cast<std::uint8_t>(x);

  const std::string pgm = dir.path() + "/in.pgm";
  std::vector<RstTestPnm::Row> rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.emplace_back(pixels.begin() + std::ptrdiff_t{y} * width,
                      pixels.begin() + std::ptrdiff_t{y + 1} * width);
  }
  ASSERT_TRUE(RstTestPnm::pgm(width, std::move(rows)).save(pgm));

  for (int t : {0, 1, 127, 128, 254}) {
    SCOPED_TRACE(t);
    const std::string pam = dir.path() + "/out.pam";
    char thr[32];
    // The half step puts the cut between two gray levels: for t = 127 it is 127.5 / 255 = 0.5, so
    // 127 (0.498) stays black and 128 (0.502) turns white.
    std::snprintf(thr, sizeof thr, "%.9f", (t + 0.5) / 255.0);
    const std::string cmd = "pamthreshold -simple -threshold=" + std::string(thr) + " '" + pgm +
                            "' > '" + pam + "' 2>/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str())) << "pamthreshold failed or is missing";
    std::string error;
    const auto out = RstTestPnm::load(pam, &error);
    ASSERT_TRUE(out) << error;
    std::vector<std::uint8_t> white;
    for (const auto& row : out->rows) white.insert(white.end(), row.begin(), row.end());
    ASSERT_EQ(pixels.size(), white.size());

    RstTestSource::Config config;
    config.header = RstHeader(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
    for (std::uint32_t y = 0; y < height; ++y) {
      config.lines.emplace_back(pixels.begin() + std::ptrdiff_t{y} * width,
                                pixels.begin() + std::ptrdiff_t{y + 1} * width);
    }
    RstRead* node = RstConvertBits8To1Threshold::create(RstTestSource::create(std::move(config)),
                                                        static_cast<std::uint8_t>(t));
    ASSERT_NE(nullptr, node);
    RstTestSink* sink = RstTestSink::create(node);
    sink->write_all();
    // Taken by value before end(), so the comparison below does not depend on the ended chain.
    const auto lines = sink->lines();
    sink->end();
    ASSERT_EQ(height, lines.size());
    for (std::uint32_t y = 0; y < height; ++y) {
      ASSERT_EQ((width + 7) / 8, lines[y].size());
      for (std::uint32_t x = 0; x < width; ++x) {
        const int ours = (lines[y][x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(white[std::size_t{y} * width + x], ours) << "pixel " << x << "," << y;
      }
      // 203 % 8 = 3, so the last byte holds 3 pixels and 5 pad bits, mask 0x1F. With a width
      // divisible by 8 the mask would be 0xFF and cover real pixels.
      EXPECT_EQ(0, lines[y].back() & ((1 << (8 - width % 8)) - 1)) << "pad bits";
    }
  }
}

}  // namespace
