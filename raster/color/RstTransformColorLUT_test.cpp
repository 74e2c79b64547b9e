/*
 * Checks the per-channel table stage and its maker. The stage tests build a source node from known
 * lines, run it through create and compare the drained lines with the expected ones; the refusal
 * test compares status codes and report text instead. The last test calls the maker directly,
 * since create cannot ask for an output depth other than the input's.
 */
#include "raster/color/RstTransformColorLUT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtLUT.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// A table in its own heap block of exactly `n` bytes, so that a read past it
// is caught.
std::unique_ptr<std::uint8_t[]> exact_table(std::size_t n, std::uint8_t (*entry)(std::size_t)) {
  std::unique_ptr<std::uint8_t[]> t(new std::uint8_t[n]);
  for (std::size_t i = 0; i < n; ++i) t[i] = entry(i);
  return t;
}

// Checks that channel-major lookup with an identity table leaves the header format and the samples
// as they were.
TEST(RstTransformColorLUT, IdentityTableReproducesTheInput) {
  struct Case {
    const char* name;
    RstHeader header;
    std::size_t table_bytes;
  };
  const Case cases[] = {
      {"8-bit RGB", color_test_header(5, 3, 8, 3, RstColorType::rgb()), 3 * 256},
      {"8-bit gray", color_test_header(7, 2, 8, 1, RstColorType::gray()), 256},
      {"16-bit RGB", color_test_header(4, 3, 16, 3, RstColorType::rgb()), 3 * 65536 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<std::uint8_t[]> table;
    if (c.header.bits_per_sample == 8) {
      // Each channel's block restarts at 0: index 522 is code 10 of channel 2, and 522 % 256 gives
      // 10.
      table = exact_table(c.table_bytes, [](std::size_t i) { return std::uint8_t(i % 256); });
    } else {
      table.reset(new std::uint8_t[c.table_bytes]);
      // The table is counted in bytes, so half as many 16-bit entries are written, each in native
      // byte order.
      for (std::size_t i = 0; i < c.table_bytes / 2; ++i) {
        const auto v = static_cast<std::uint16_t>(i % 65536);
        std::memcpy(table.get() + 2 * i, &v, 2);
      }
    }
    const Lines in = RstTestSource::pattern_lines(c.header, 7);
    RstRead* node =
        RstTransformColorLUT::create(color_test_source(c.header, in), table.get(), nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(RstHeader(*node).same_format(c.header));
    EXPECT_EQ(in, color_test_drain(node));
  }
}

// Different tables per channel show that each sample is looked up in its own channel's block.
TEST(RstTransformColorLUT, ZeroBlockClearsOneChannel) {
  // Red inverted, green all zeros, blue plus one (wrapping).
  std::unique_ptr<std::uint8_t[]> table = exact_table(3 * 256, [](std::size_t i) {
    const auto v = static_cast<std::uint8_t>(i % 256);
    return i < 256 ? std::uint8_t(255 - v) : i < 512 ? std::uint8_t(0) : std::uint8_t(v + 1);
  });
  RstRead* src = color_test_source(color_test_header(2, 1, 8, 3, RstColorType::rgb()),
                                   {{10, 200, 30, 0, 1, 255}});
  RstRead* node = RstTransformColorLUT::create(src, table.get(), RstColorType::cmy());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(RstColorType::cmy(), RstHeader(*node).color_type);
  // Pixel 1: 255 - 10 = 245, green 0, 30 + 1 = 31. Pixel 2: 255 - 0 = 255, green 0, and 255 + 1
  // wraps to 0.
  EXPECT_EQ((Lines{{245, 0, 31, 255, 0, 0}}), color_test_drain(node));
}

TEST(RstTransformColorLUT, RefusesWhatItCannotMap) {
  // Sized for four channels of 65536 16-bit entries, so no case here is refused for want of table
  // data.
  const std::vector<std::uint8_t> table(4 * 65536 * 2);
  const RstHeader fixed = color_test_header(2, 32, 1, RstSampleFormat::kFixedPoint);
  struct Case {
    const char* name;
    RstHeader header;
    const void* table;
    int code;
  };
  // The codes depend on the order of the checks: zero bits is caught before the depth test, and
  // fixed point before the depth is compared with 8 and 16, while 1 and 4 bits get as far as make.
  const Case cases[] = {
      {"1-bit input", color_test_header(8, 1, 1, 1, RstColorType::gray()), table.data(),
       RST_STATUS_NOT_SUPPORTED},
      {"4-bit input", color_test_header(8, 1, 4, 1, RstColorType::gray()), table.data(),
       RST_STATUS_NOT_SUPPORTED},
      {"no table", color_test_header(8, 1, 8, 1, RstColorType::gray()), nullptr,
       RST_STATUS_BAD_ARGUMENT},
      {"no bits", color_test_header(8, 1, 0, 1, RstColorType::gray()), table.data(),
       RST_STATUS_BAD_ARGUMENT},
      {"fixed point", fixed, table.data(), RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto create = [&c](RstRead* in) {
      return RstTransformColorLUT::create(in, c.table, nullptr);
    };
    color_test_expect_refused(c.header, create, c.code, "RstTransformColorLUT::create()");
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstTransformColorLUT::create(nullptr, table.data(), nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstTransformColorLUT::create()"));
}

TEST(RstTransformColorLUT, MakerTakesTheOutputDepthAskedFor) {
  class Attributes : public ColorOutputAttributes {
   public:
    explicit Attributes(int bits) : bits_(bits) {}
    int bits_per_sample() const override { return bits_; }
    int channels() const override { return 2; }
    int sample_format() const override { return 0; }

   private:
    int bits_;
  };
  // 8-bit input, 16-bit entries: 2 x 256 words read, no more.
  std::unique_ptr<std::uint16_t[]> words(new std::uint16_t[2 * 256]);
  // The largest entry is 511 * 100 = 51100, so no value wraps and every entry is distinct.
  for (int i = 0; i < 512; ++i) words[i] = static_cast<std::uint16_t>(i * 100);
  std::unique_ptr<ColorTransformer> t = RstTransformColorLUT::make(words.get(), Attributes(8), 16);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(8, t->in_bits_per_sample());
  EXPECT_EQ(16, t->bits_per_sample());
  const std::uint8_t in[] = {1, 2};
  std::uint16_t out[2];
  t->transform(in, out, 1);
  EXPECT_EQ(100, out[0]);
  // Code 2 of channel 1 is entry 256 + 2 = 258, which holds 25800.
  EXPECT_EQ((256 + 2) * 100 % 65536, out[1]);
  // 16-bit input, 8-bit entries: 2 x 65536 bytes.
  const std::vector<std::uint8_t> bytes(2 * 65536, 9);
  t = RstTransformColorLUT::make(bytes.data(), Attributes(16), 8);
  ASSERT_NE(nullptr, t);
  // The last code of channel 0 and the first of channel 1 are neighbouring entries, 65535 and
  // 65536, at the border between the blocks.
  const std::uint16_t wide[] = {65535, 0};
  std::uint8_t narrow[2];
  t->transform(wide, narrow, 1);
  EXPECT_EQ(9, narrow[0]);
  EXPECT_EQ(9, narrow[1]);
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstTransformColorLUT::make(words.get(), Attributes(8), 12));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstTransformColorLUT::create()"));
}

}  // namespace
