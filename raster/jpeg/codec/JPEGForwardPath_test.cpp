// The encoder's steps on the small numeric examples its design gives, as one
// table: quantisation table scaling, the forward DCT, quantisation, DC and AC
// coding against the T.81 Annex K codes, the flush and byte stuffing, and
// the down-samplers; then the forward DCT against the exact transform.
#include "raster/jpeg/codec/JPEGForwardPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstJPEGQTable.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "raster/jpeg/codec/JPEGEntropyEncode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A one-component coding context: quantisation tables from `quality`, the
// Annex K Huffman tables and the output buffer, no stream.
struct Coder {
  JPEGCodecContext* c = rstNewJPEGCodecContext();
  explicit Coder(int32_t quality = -50) {
    c->component_count = 1;
    EXPECT_EQ(jpeg_prepare_quant_tables(c, quality, kJPEGAnnexKLuminance.data(),
                                        kJPEGAnnexKChrominance.data()),
              1);
    EXPECT_EQ(jpeg_entropy_encode_setup(c), 1);
  }
  ~Coder() { rstFreeJPEGCodecContext(c); }
  // The bytes emitted so far (without the stuffed zero bytes) and the bits
  // still waiting, as a bit string.
  std::string bits() const {
    std::string out;
    for (size_t i = 0; i < c->output_fill; ++i) {
      if (i > 0 && c->output_buffer[i - 1] == 0xFF && c->output_buffer[i] == 0) continue;
      for (int b = 7; b >= 0; --b) out += (c->output_buffer[i] >> b & 1) ? '1' : '0';
    }
    for (int b = c->put_bits - 1; b >= 0; --b) out += (c->put_buffer >> b & 1) ? '1' : '0';
    return out;
  }
  Bytes bytes() const { return Bytes(c->output_buffer, c->output_buffer + c->output_fill); }
};

// A one-component context whose quantisation tables hold `q` at every
// position (the base tables scaled by 1).
struct UniformTables {
  JPEGCodecContext* c = rstNewJPEGCodecContext();
  bool ok = false;
  explicit UniformTables(int32_t q) {
    c->component_count = 1;
    std::array<int32_t, 64> base;
    base.fill(q);
    ok = jpeg_prepare_quant_tables(c, 8, base.data(), base.data()) == 1;
  }
  ~UniformTables() { rstFreeJPEGCodecContext(c); }
  UniformTables(const UniformTables&) = delete;
  UniformTables& operator=(const UniformTables&) = delete;
  const int32_t* division() const { return c->quant_tables[0].division; }
};

// A block of DCT coefficients (in eighths) whose quantised value at zigzag
// index i is values[i] with quality 50's luminance table (the Annex K
// values).
std::vector<int32_t> coefficients(std::initializer_list<std::pair<int, int>> at) {
  std::vector<int32_t> block(64, 0);
  for (auto [zz, q] : at) {
    block[kZigzag[zz]] = q * kJPEGAnnexKLuminance[kZigzag[zz]] * (1 << kJPEGCoefficientShift);
  }
  return block;
}

// Blocks that drive the transform to its extremes: for each coefficient
// (u, v), the samples 255 or 0 by the sign of that basis function, and the
// opposite; then flat 0, 128 and 255.
std::vector<Bytes> extreme_blocks() {
  std::vector<Bytes> blocks;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      for (const bool flip : {false, true}) {
        Bytes b(64);
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            const double basis =
                std::cos((2 * x + 1) * v * M_PI / 16) * std::cos((2 * y + 1) * u * M_PI / 16);
            b[8 * y + x] = (basis >= 0) != flip ? 255 : 0;
          }
        }
        blocks.push_back(b);
      }
    }
  }
  for (uint8_t v : {0, 128, 255}) blocks.emplace_back(64, v);
  return blocks;
}

std::string coded(const std::vector<int32_t>& block) {
  Coder coder;
  jpeg_encode_block(coder.c, block.data(), 0);
  return coder.bits();
}

uint8_t downsample(JPEGResampler r, int h, int v) {
  uint8_t plane[4] = {10, 20, 30, 40};
  const JPEGPlaneDescriptor in{2, 2, 2, plane};
  JPEGPlaneDescriptor out{};
  r(in, &out, h, v, 1, 1);
  EXPECT_EQ(out.width, 1u);
  EXPECT_EQ(out.stride, 1u);
  return plane[0];
}

struct Example {
  const char* name;
  std::function<std::string()> actual;
  std::string expected;
};

TEST(JPEGEncoderSteps, NumericExamples) {
  const Example examples[] = {
      {"quality 75 halves 16",
       [] { return std::to_string(jpeg_scale_quant_value(16, jpeg_quality_factor(-75))); }, "8"},
      {"quality 100 makes 99 one",
       [] { return std::to_string(jpeg_scale_quant_value(99, jpeg_quality_factor(-100))); }, "1"},
      {"quality 0 doubles 99",
       [] { return std::to_string(jpeg_scale_quant_value(99, jpeg_quality_factor(0))); }, "198"},
      {"quality 0 limits 200 to 255",
       [] { return std::to_string(jpeg_scale_quant_value(200, jpeg_quality_factor(0))); }, "255"},
      {"a scale word of 8 eighths keeps 16",
       [] { return std::to_string(jpeg_scale_quant_value(16, jpeg_quality_factor(8))); }, "16"},
      // The transform gives eighths: 65 (8.125) at position 0, rounded 8.
      {"a flat block of 129 gives 8 at position 0",
       [] {
         const Bytes flat(64, 129);
         int32_t block[64];
         jpeg_extract_block(flat.data(), 8, block);
         jpeg_forward_dct(block);
         return std::to_string((block[0] + 4) >> kJPEGCoefficientShift) + " " +
                std::to_string(std::count(block + 1, block + 64, 0));
       },
       "8 63"},
      {"-700 with Q 16 gives -44",
       [] {
         const UniformTables sixteen(16);
         if (!sixteen.ok) return std::string("no tables");
         return std::to_string(jpeg_quantise(sixteen.division(), 0, -700 * 8)) + " " +
                std::to_string(jpeg_quantise(sixteen.division(), 5, -300 * 8));
       },
       "-44 -19"},
      {"an empty block is DC 0 and EOB", [] { return coded(coefficients({})); },
       "00"
       "1010"},
      {"a DC difference of -3 is category 2 with bits 00",
       [] {
         return coded(coefficients({{0, -3}}));
       },
       "011"
       "00"
       "1010"},
      {"20 zeros and a 1 code as ZRL, then run 4 size 1",
       [] {
         return coded(coefficients({{21, 1}}));
       },
       "00"
       "11111111001"
       "111011"
       "1"
       "1010"},
      {"a value at position 63 ends the block without EOB",
       [] {
         // 62 zeros: three ZRL, then run 14 size 1 and the extra bit 0.
         Coder coder;
         const int32_t* ac = coder.c->ac_code[0];
         std::string e1;
         for (int b = ac[2 * 0xE1] - 1; b >= 0; --b) e1 += (ac[2 * 0xE1 + 1] >> b & 1) ? '1' : '0';
         const std::string want =
             "00"
             "11111111001"
             "11111111001"
             "11111111001" +
             e1 + "0";
         return coded(coefficients({{63, -1}})) == want ? "no EOB" : "EOB";
       },
       "no EOB"},
      {"quantised AC values stop at 1023",
       [] {
         Coder a(-100), b(-100);
         std::vector<int32_t> big(64, 0), limit(64, 0);
         big[1] = 5000 * 8;
         limit[1] = 1023 * 8;
         jpeg_encode_block(a.c, big.data(), 0);
         jpeg_encode_block(b.c, limit.data(), 0);
         return std::to_string(a.bits() == b.bits());
       },
       "1"},
      {"flushing 101 emits 0xBF",
       [] {
         Coder coder;
         jpeg_put_bits(coder.c, 0b101, 3);
         jpeg_flush_bits(coder.c);
         return std::to_string(coder.bytes().size()) + " " + std::to_string(coder.bytes()[0]);
       },
       "1 191"},
      {"a 0xFF byte is followed by 0x00",
       [] {
         Coder coder;
         jpeg_put_bits(coder.c, 0xFF, 8);
         jpeg_put_bits(coder.c, 0x12345, 24);
         jpeg_flush_bits(coder.c);
         std::string out;
         for (uint8_t b : coder.bytes()) out += std::to_string(b) + " ";
         return out;
       },
       "255 0 1 35 69 "},
      {"10, 20, 30, 40 average to 25 with method 1",
       [] { return std::to_string(downsample(&jpeg_average_block, 2, 2)); }, "25"},
      {"10, 20, 30, 40 decimate to 10 with method 0",
       [] { return std::to_string(downsample(&jpeg_decimate, 2, 2)); }, "10"},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.actual(), e.expected);
  }
}

// Quantising by multiplication equals the division it replaces for every
// table value and every magnitude in eighths a transform can give: the
// coefficient divided by Q, rounded once, half away from zero.
TEST(JPEGEncoderSteps, QuantisationEqualsDivision) {
  for (int32_t q = 1; q <= 255; ++q) {
    SCOPED_TRACE(q);
    const UniformTables tables(q);
    ASSERT_TRUE(tables.ok);
    const int32_t* division = tables.division();
    for (int32_t v = -1700 * 8; v <= 1700 * 8; ++v) {
      const int32_t a = v < 0 ? -v : v;
      const int32_t want = (a + 4 * q) / (8 * q);
      ASSERT_EQ(jpeg_quantise(division, 7, v), v < 0 ? -want : want) << v;
    }
  }
}

// The flush clears the DC predictions: the same block codes the same after it.
TEST(JPEGEncoderSteps, FlushRestartsPrediction) {
  Coder coder;
  const std::vector<int32_t> block = coefficients({{0, 5}});
  jpeg_encode_block(coder.c, block.data(), 0);
  jpeg_flush_bits(coder.c);
  const std::string first = coder.bits();
  jpeg_encode_block(coder.c, block.data(), 0);
  jpeg_flush_bits(coder.c);
  EXPECT_EQ(coder.bits(), first + first);
}

// The integer transform, in eighths, stays close to the exact DCT of T.81
// A.3.3 on random blocks and on the blocks that reach its extremes (where a
// 16-bit step that overflowed would show as a gross error).
TEST(JPEGEncoderSteps, ForwardDCTNearExact) {
  std::mt19937 rng(3);
  std::vector<Bytes> blocks = extreme_blocks();
  for (int n = 0; n < 200; ++n) {
    Bytes b(64);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    blocks.push_back(b);
  }
  double worst = 0, total = 0;
  for (const Bytes& samples : blocks) {
    int32_t block[64];
    jpeg_extract_block(samples.data(), 8, block);
    double x[64];
    for (int i = 0; i < 64; ++i) x[i] = block[i];
    jpeg_forward_dct(block);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        double f = 0;
        for (int y = 0; y < 8; ++y) {
          for (int xx = 0; xx < 8; ++xx) {
            f += x[y * 8 + xx] * std::cos((2 * xx + 1) * v * M_PI / 16) *
                 std::cos((2 * y + 1) * u * M_PI / 16);
          }
        }
        f *= 0.25 * (u == 0 ? M_SQRT1_2 : 1) * (v == 0 ? M_SQRT1_2 : 1);
        const double e = std::abs(f - block[u * 8 + v] / 8.0);
        worst = std::max(worst, e);
        total += e;
      }
    }
  }
  // The worst errors are on the extreme blocks, where the 10-bit constants'
  // own error grows with the magnitude (about 2 at 840); the mean is 0.08.
  EXPECT_LT(worst, 2.5);
  EXPECT_LT(total / (blocks.size() * 64), 0.15);
}

// The one-step transform (vector registers where the processor has them)
// gives the values and non-zero mask of the forward DCT followed by
// quantisation, on flat, extreme, striped and random blocks, with the
// quality 75 tables, with tables of 1 (no AC limit hides a difference) and
// with tables of every value from 1 to 255.
TEST(JPEGEncoderSteps, TransformBlockEqualsSteps) {
  std::mt19937 rng(11);
  std::vector<Bytes> blocks = extreme_blocks();
  for (int pattern = 0; pattern < 4; ++pattern) {
    Bytes b(64);
    for (int i = 0; i < 64; ++i) {
      const int x = i % 8, y = i / 8;
      const bool on = pattern == 0   ? (x + y) % 2
                      : pattern == 1 ? x % 2
                      : pattern == 2 ? y < 4
                                     : x < y;
      b[i] = on ? 255 : 0;
    }
    blocks.push_back(b);
  }
  for (int n = 0; n < 500; ++n) {
    Bytes b(64);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    blocks.push_back(b);
  }
  // The blocks through one division table; `count` of them.
  const auto compare = [&blocks](const int32_t* division, size_t count) {
    for (size_t n = 0; n < count; ++n) {
      // Samples 8 apart in a wider plane: the stride is honoured.
      Bytes plane(8 * 24, 7);
      for (int y = 0; y < 8; ++y) std::copy_n(&blocks[n][8 * y], 8, &plane[24 * y + 8]);
      int32_t block[64];
      int16_t want[64], got[64];
      jpeg_forward_block(&plane[8], 24, block);
      const uint64_t want_mask = jpeg_quantise_block(block, division, want);
      const uint64_t got_mask = jpeg_transform_block(&plane[8], 24, division, got);
      ASSERT_EQ(got_mask, want_mask) << n;
      ASSERT_TRUE(std::equal(got, got + 64, want)) << n;
      uint64_t mask = 0;
      for (int i = 0; i < 64; ++i) mask |= uint64_t{want[i] != 0} << i;
      ASSERT_EQ(want_mask, mask) << n;
    }
  };
  for (int32_t quality : {-75, -100, 8}) {
    SCOPED_TRACE(quality);
    Coder coder(quality);
    compare(coder.c->quant_tables[0].division, blocks.size());
  }
  // Every table value, each with its own reciprocal and scale in the lanes,
  // on the extreme blocks and some random ones.
  const size_t some = extreme_blocks().size() + 4 + 40;
  for (int32_t q = 1; q <= 255; ++q) {
    SCOPED_TRACE(q);
    const UniformTables tables(q);
    ASSERT_TRUE(tables.ok);
    compare(tables.division(), some);
  }
}

// 64 waiting bits leave together: as they are when none of their bytes is
// 0xFF, else with a 0x00 after each 0xFF, wherever it lies; fewer wait.
TEST(JPEGEncoderSteps, StuffingAtEachBytePosition) {
  std::vector<uint64_t> words = {0x123456789ABCDEF0ull, 0xFFFFFFFFFFFFFFFFull,
                                 0x7FFF80FE00FF017Full, 0x0000000000000000ull};
  for (int at = 0; at < 8; ++at) words.push_back(0x1122334455667788ull | 0xFFull << (8 * at));
  for (const uint64_t word : words) {
    SCOPED_TRACE(word);
    Bytes want;
    for (int shift = 56; shift >= 0; shift -= 8) {
      want.push_back(static_cast<uint8_t>(word >> shift));
      if (want.back() == 0xFF) want.push_back(0x00);
    }
    Coder coder;
    jpeg_put_bits(coder.c, static_cast<uint32_t>(word >> 40), 24);
    jpeg_put_bits(coder.c, static_cast<uint32_t>(word >> 16) & 0xFFFFFF, 24);
    EXPECT_TRUE(coder.bytes().empty());
    jpeg_put_bits(coder.c, static_cast<uint32_t>(word >> 4) & 0xFFF, 12);
    EXPECT_TRUE(coder.bytes().empty());
    // The last 4 bits complete the word; 3 more wait behind it.
    jpeg_put_bits(coder.c, static_cast<uint32_t>(word & 0xF) << 3 | 0b101, 7);
    EXPECT_EQ(coder.bytes(), want);
    EXPECT_EQ(coder.c->put_bits, 3);
    EXPECT_EQ(coder.c->put_buffer & 7, 0b101u);
  }
}

// The 2 x 2 average and the decimation by 2 x 2 and 2 x 1, over plane widths
// around the vector steps: the truncated mean of every block or its first
// sample, written compactly over the plane.
TEST(JPEGEncoderSteps, DownsamplersEveryWidth) {
  struct Case {
    const char* name;
    JPEGResampler resampler;
    int v;
    std::function<int(const uint8_t*, uint32_t)> model;  // of a block and the stride
  };
  const Case cases[] = {
      {"average 2 x 2", &jpeg_average_block, 2,
       [](const uint8_t* s, uint32_t stride) {
         return (s[0] + s[1] + s[stride] + s[stride + 1]) >> 2;
       }},
      {"decimate 2 x 2", &jpeg_decimate, 2, [](const uint8_t* s, uint32_t) { return s[0]; }},
      {"decimate 2 x 1", &jpeg_decimate, 1, [](const uint8_t* s, uint32_t) { return s[0]; }},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    for (uint32_t width : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 65u, 100u, 1240u}) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      const uint32_t stride = 2 * width + 3, height = 3;
      Bytes plane(size_t{stride} * c.v * height);
      for (uint8_t& v : plane) v = static_cast<uint8_t>(rng());
      const Bytes source = plane;
      const JPEGPlaneDescriptor in{2 * width, c.v * height, stride, plane.data()};
      JPEGPlaneDescriptor out{};
      c.resampler(in, &out, 2, c.v, width, height);
      EXPECT_EQ(out.stride, width);
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          const uint8_t* s = &source[size_t{c.v * y} * stride + 2 * x];
          ASSERT_EQ(plane[size_t{y} * width + x], c.model(s, stride)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
