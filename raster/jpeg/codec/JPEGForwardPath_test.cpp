// The encoder's steps on the small numeric examples its design gives, as one
// table: quantisation table scaling, the forward DCT, quantisation, DC and AC
// coding against the T.81 Annex K codes, the flush and byte stuffing, and
// the down-samplers; then the forward DCT against the exact transform.
#include "raster/jpeg/codec/JPEGForwardPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "raster/codec/RstJPEGQTable.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "raster/jpeg/codec/JPEGEntropyEncode.h"
#include "raster/jpeg/codec/testing/JPEGWrittenSteps.h"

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

// A block of DCT coefficients whose quantised value at zigzag index i is
// values[i] with quality 50's luminance table (the Annex K values).
std::vector<int32_t> coefficients(std::initializer_list<std::pair<int, int>> at) {
  std::vector<int32_t> block(64, 0);
  for (auto [zz, q] : at) block[kZigzag[zz]] = q * kJPEGAnnexKLuminance[kZigzag[zz]];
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
      {"a flat block of 129 gives 8 at position 0",
       [] {
         const Bytes flat(64, 129);
         int32_t block[64];
         jpeg_extract_block(flat.data(), 8, block);
         jpeg_forward_dct(block);
         return std::to_string(block[0]) + " " +
                std::to_string(std::count(block + 1, block + 64, 0));
       },
       "8 63"},
      {"-700 with Q 16 gives -44",
       [] {
         const UniformTables sixteen(16);
         if (!sixteen.ok) return std::string("no tables");
         return std::to_string(jpeg_quantise(sixteen.division(), 0, -700)) + " " +
                std::to_string(jpeg_quantise(sixteen.division(), 5, -300));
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
         big[1] = 5000;
         limit[1] = 1023;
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

namespace written = jpeg_written_steps;

struct LanesCase {
  const char* name;
  JPEGLanes lanes;
};
void PrintTo(const LanesCase& lanes, std::ostream* os) { *os << lanes.name; }
const LanesCase kLanes[] = {
    {"plain", JPEGLanes::kPlain},
    {"SSE2", JPEGLanes::kSse2},
    {"AVX2", JPEGLanes::kAvx2},
};

// Quantising by multiplication equals the written division for every table
// value and every coefficient magnitude up to the limit, which lies beyond
// what a transform gives.
TEST(JPEGEncoderSteps, QuantisationEqualsDivision) {
  for (int32_t q = 1; q <= 255; ++q) {
    SCOPED_TRACE(q);
    const UniformTables tables(q);
    ASSERT_TRUE(tables.ok);
    const int32_t* division = tables.division();
    for (int32_t v = -kJPEGCoefficientLimit; v <= kJPEGCoefficientLimit; ++v) {
      ASSERT_EQ(jpeg_quantise(division, 7, v), written::quantise(v, q)) << v;
    }
  }
}

// The quantiser of one build, on its own: the division table's lane words
// give the written division for every table value and coefficient (AC
// values above 1023, which only tables of 1 leave, stop at 1023).
class QuantiserLanes : public ::testing::TestWithParam<LanesCase> {};

TEST_P(QuantiserLanes, EqualsDivision) {
  const LanesCase& path = GetParam();
  if (!jpeg_lanes_available(path.lanes)) {
    GTEST_SKIP() << "this processor lacks the " << path.name << " lanes";
  }
  for (int32_t q = 1; q <= 255; ++q) {
    SCOPED_TRACE(q);
    const UniformTables tables(q);
    ASSERT_TRUE(tables.ok);
    int16_t coefficients[64], got[64];
    for (int32_t first = -kJPEGCoefficientLimit; first <= kJPEGCoefficientLimit; first += 64) {
      for (int i = 0; i < 64; ++i) {
        coefficients[i] = static_cast<int16_t>(std::min(first + i, kJPEGCoefficientLimit));
      }
      const uint64_t mask =
          jpeg_quantise_block_on(path.lanes, coefficients, tables.division(), got);
      for (int i = 0; i < 64; ++i) {
        const int32_t want = written::quantise(coefficients[i], q);
        ASSERT_EQ(got[i], i == 0 ? want : std::clamp(want, -kJPEGMaxAC, kJPEGMaxAC))
            << coefficients[i];
        ASSERT_EQ(mask >> i & 1, uint64_t{got[i] != 0}) << coefficients[i];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, QuantiserLanes, ::testing::ValuesIn(kLanes),
                         [](const auto& info) { return std::string(info.param.name); });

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

// The integer transform stays close to the exact DCT of T.81 A.3.3 on
// random blocks and on the blocks that reach its extremes (where a 16-bit
// step that overflowed would show as a gross error).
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
        const double e = std::abs(f - block[u * 8 + v]);
        worst = std::max(worst, e);
        total += e;
      }
    }
  }
  // The worst errors are on the extreme blocks, where the 10-bit constants'
  // own error grows with the magnitude and the row pass's rounding (up to
  // one half per row result) carries into the columns: 2.9 at most; the
  // mean is 0.26.
  EXPECT_LT(worst, 3.0);
  EXPECT_LT(total / (blocks.size() * 64), 0.3);
}

// The written forward DCT of 8 x 8 samples, level-shifted here.
std::array<int32_t, 64> written_fdct(const Bytes& samples) {
  std::array<int32_t, 64> x;
  for (int i = 0; i < 64; ++i) x[i] = samples[i] - 128;
  return written::fdct(x);
}

// The block kinds the builds meet: the extremes (flat 0, 128 and 255, a
// checkerboard, and 0 / 255 by the sign of each basis function), stripes
// and other sharp edges, and random samples.
std::vector<Bytes> striped_blocks() {
  std::vector<Bytes> blocks;
  for (int pattern = 0; pattern < 6; ++pattern) {
    Bytes b(64);
    for (int i = 0; i < 64; ++i) {
      const int x = i % 8, y = i / 8;
      const bool on = pattern == 0   ? x % 2
                      : pattern == 1 ? y % 2
                      : pattern == 2 ? (x / 2) % 2
                      : pattern == 3 ? y < 4
                      : pattern == 4 ? x < y
                                     : (x + 2 * y) % 3 == 0;
      b[i] = on ? 255 : 0;
    }
    blocks.push_back(b);
  }
  return blocks;
}

std::vector<Bytes> random_blocks(size_t count) {
  std::mt19937 rng(11);
  std::vector<Bytes> blocks;
  for (size_t n = 0; n < count; ++n) {
    Bytes b(64);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    blocks.push_back(b);
  }
  return blocks;
}

std::vector<Bytes> extreme_and_checkerboard_blocks() {
  std::vector<Bytes> blocks = extreme_blocks();
  Bytes checkerboard(64);
  for (int i = 0; i < 64; ++i) checkerboard[i] = ((i % 8 + i / 8) % 2) ? 255 : 0;
  blocks.push_back(checkerboard);
  return blocks;
}

struct BlockKind {
  const char* name;
  std::function<std::vector<Bytes>()> blocks;
};
void PrintTo(const BlockKind& kind, std::ostream* os) { *os << kind.name; }
const BlockKind kBlockKinds[] = {
    {"extreme", extreme_and_checkerboard_blocks},
    {"striped", striped_blocks},
    {"random", [] { return random_blocks(300); }},
};

// The ways a block becomes quantised values: the scalar steps
// (jpeg_forward_dct() and jpeg_quantise_block()), the one-step transform the
// encoder chooses, and the one-step transform of each build.
struct TransformPath {
  enum Way { kScalarSteps, kChosen, kBuild };
  const char* name;
  Way way;
  JPEGLanes lanes;
};
void PrintTo(const TransformPath& path, std::ostream* os) { *os << path.name; }
const TransformPath kTransformPaths[] = {
    {"ScalarSteps", TransformPath::kScalarSteps, JPEGLanes::kPlain},
    {"Chosen", TransformPath::kChosen, JPEGLanes::kPlain},
    {"Plain", TransformPath::kBuild, JPEGLanes::kPlain},
    {"SSE2", TransformPath::kBuild, JPEGLanes::kSse2},
    {"AVX2", TransformPath::kBuild, JPEGLanes::kAvx2},
};

uint64_t run_path(const TransformPath& path, const uint8_t* at, uint32_t stride,
                  const int32_t* division, int16_t* natural) {
  if (path.way == TransformPath::kBuild) {
    return jpeg_transform_block_on(path.lanes, at, stride, division, natural);
  }
  if (path.way == TransformPath::kChosen)
    return jpeg_transform_block(at, stride, division, natural);
  int32_t block[64];
  jpeg_extract_block(at, stride, block);
  jpeg_forward_dct(block);
  return jpeg_quantise_block(block, division, natural);
}

// Every path against the written steps of the test kit: each coefficient of
// the written transform quantised by the written division, and the mask of
// the non-zero values, with the quality 75 and 50 tables, with tables of 1
// (no quantisation hides a difference) and with tables of every value from
// 1 to 255.
class TransformPaths : public ::testing::TestWithParam<std::tuple<BlockKind, TransformPath>> {};

TEST_P(TransformPaths, EqualWrittenSteps) {
  const BlockKind& kind = std::get<0>(GetParam());
  const TransformPath& path = std::get<1>(GetParam());
  if (!jpeg_lanes_available(path.lanes)) {
    GTEST_SKIP() << "this processor lacks the " << path.name << " lanes";
  }
  const std::vector<Bytes> blocks = kind.blocks();
  const auto compare = [&](const JPEGQuantTable& table, size_t count) {
    for (size_t b = 0; b < count && b < blocks.size(); ++b) {
      // Samples 8 apart in a wider plane: the stride is honoured.
      Bytes plane(8 * 24, 7);
      for (int y = 0; y < 8; ++y) std::copy_n(&blocks[b][8 * y], 8, &plane[24 * y + 8]);
      const std::array<int32_t, 64> coefficients = written_fdct(blocks[b]);
      int16_t got[64];
      const uint64_t mask = run_path(path, &plane[8], 24, table.division, got);
      for (int k = 0; k < 64; ++k) {
        ASSERT_EQ(got[k], written::quantise(coefficients[k], table.values[k]))
            << "block " << b << ", position " << k << ", coefficient " << coefficients[k];
        ASSERT_EQ(mask >> k & 1, uint64_t{got[k] != 0}) << "block " << b << ", position " << k;
      }
    }
  };
  for (int32_t quality : {-75, -50, -100}) {
    SCOPED_TRACE(quality);
    Coder coder(quality);
    compare(coder.c->quant_tables[0], blocks.size());
  }
  for (int32_t q = 1; q <= 255; ++q) {
    SCOPED_TRACE(q);
    const UniformTables tables(q);
    ASSERT_TRUE(tables.ok);
    compare(tables.c->quant_tables[0], 40);
  }
}

INSTANTIATE_TEST_SUITE_P(KindsAndPaths, TransformPaths,
                         ::testing::Combine(::testing::ValuesIn(kBlockKinds),
                                            ::testing::ValuesIn(kTransformPaths)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The coder's faster build writes the same bits as the plain one for the
// quantised blocks of every kind, one block after another (so that DC
// differences and every bit position of the writer occur).
class CoderBuilds : public ::testing::TestWithParam<BlockKind> {};

TEST_P(CoderBuilds, Bmi2EqualsPlain) {
  if (!jpeg_coder_build_available(JPEGCoderBuild::kBmi2)) {
    GTEST_SKIP() << "this processor lacks BMI1 and BMI2";
  }
  const std::vector<Bytes> blocks = GetParam().blocks();
  for (int32_t quality : {-75, -100}) {
    SCOPED_TRACE(quality);
    Coder plain(quality), bmi2(quality);
    const uint8_t component = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      alignas(32) int16_t natural[64];
      const uint64_t mask = jpeg_transform_block_on(JPEGLanes::kPlain, blocks[b].data(), 8,
                                                    plain.c->quant_tables[0].division, natural);
      const auto* one = reinterpret_cast<const int16_t(*)[64]>(natural);
      ASSERT_EQ(jpeg_code_blocks_with(JPEGCoderBuild::kPlain, plain.c, one, &mask, &component, 1),
                1);
      ASSERT_EQ(jpeg_code_blocks_with(JPEGCoderBuild::kBmi2, bmi2.c, one, &mask, &component, 1), 1);
      // The bytes written and the bits waiting.
      ASSERT_EQ(bmi2.bytes(), plain.bytes()) << "block " << b;
      ASSERT_EQ(bmi2.c->put_bits, plain.c->put_bits) << "block " << b;
      ASSERT_EQ(bmi2.c->put_buffer, plain.c->put_buffer) << "block " << b;
      ASSERT_TRUE(plain.c->output_fill > 0 || plain.c->put_bits > 0);
      // Room for the next block: both buffers start again at the same point.
      if (plain.c->output_fill > 16384) plain.c->output_fill = bmi2.c->output_fill = 0;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CoderBuilds, ::testing::ValuesIn(kBlockKinds),
                         [](const auto& info) { return std::string(info.param.name); });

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
