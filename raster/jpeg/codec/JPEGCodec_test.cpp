// Marker parsing, tables, transforms and decoder modes on small streams:
// cjpeg streams with segments added, changed or cut in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGCodecTables.h"
#include "raster/jpeg/codec/JPEGEntropyDecode.h"
#include "raster/jpeg/codec/JPEGInverseDCT.h"
#include "raster/jpeg/codec/JPEGMarkerParse.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"

namespace {

// A stream as its SOI, segments (marker and payload, the length not
// included) up to and including SOS, and the rest (scan data to the end).
struct Segments {
  std::vector<std::pair<uint8_t, Bytes>> list;
  Bytes rest;
};

Segments split(const Bytes& s) {
  Segments out;
  size_t i = 2;
  while (i + 4 <= s.size() && s[i] == 0xFF) {
    const uint8_t m = s[i + 1];
    const size_t len = (s[i + 2] << 8) | s[i + 3];
    out.list.emplace_back(m, Bytes(s.begin() + i + 4, s.begin() + i + 2 + len));
    i += 2 + len;
    if (m == 0xDA) break;
  }
  out.rest.assign(s.begin() + i, s.end());
  return out;
}

Bytes segment(uint8_t marker, const Bytes& payload) {
  Bytes b = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
             static_cast<uint8_t>(payload.size() + 2)};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes join(const Segments& s) {
  Bytes b = {0xFF, 0xD8};
  for (const auto& [m, p] : s.list) {
    const Bytes seg = segment(m, p);
    b.insert(b.end(), seg.begin(), seg.end());
  }
  b.insert(b.end(), s.rest.begin(), s.rest.end());
  return b;
}

// Inserts segments after SOI.
Bytes with_front(const Bytes& stream, const Bytes& front) {
  Bytes b(stream.begin(), stream.begin() + 2);
  b.insert(b.end(), front.begin(), front.end());
  b.insert(b.end(), stream.begin() + 2, stream.end());
  return b;
}

Bytes without_app0(const Bytes& stream) {
  Segments s = split(stream);
  std::erase_if(s.list, [](const auto& e) { return e.first == 0xE0; });
  return join(s);
}

// The header parse of a stream, on a context the test owns.
struct Parsed {
  std::unique_ptr<ByteArrayInputStorage> storage;
  LiranoStream* stream = nullptr;
  JPEGCodecContext* c = nullptr;
  int32_t status = 0;
  explicit Parsed(const Bytes& bytes) {
    storage = std::make_unique<ByteArrayInputStorage>(bytes.data(), bytes.size());
    stream = rstCreateStreamByLiranoInputStorage(storage.get());
    c = rstNewJPEGCodecContext();
    c->stream = stream;
    c->check_tables = 1;
    status = jpeg_parse_header(c);
  }
  ~Parsed() {
    rstFreeJPEGCodecContext(c);
    stream->close(stream);
  }
};

class JPEGCodecTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    grey_ = jpeg_test_cjpeg(jpeg_test_photo(48, 40, 1, 1), "-grayscale", dir);
    colour_ = jpeg_test_cjpeg(jpeg_test_photo(101, 51, 3, 2), "-sample 2x2", dir);
    restart_ = jpeg_test_cjpeg(jpeg_test_photo(101, 51, 3, 2), "-sample 2x2 -restart 1", dir);
    progressive_ = jpeg_test_cjpeg(jpeg_test_photo(101, 51, 3, 2), "-progressive", dir);
  }
  static Bytes grey_, colour_, restart_, progressive_;
};
Bytes JPEGCodecTest::grey_, JPEGCodecTest::colour_, JPEGCodecTest::restart_,
    JPEGCodecTest::progressive_;

Bytes dqt(int count, int precision_index_base, int extra) {
  Bytes p;
  for (int t = 0; t < count; ++t) {
    p.push_back(static_cast<uint8_t>(precision_index_base + t));
    for (int k = 0; k < 64; ++k) p.push_back(static_cast<uint8_t>(t * 64 + k + 1));
  }
  for (int i = 0; i < extra; ++i) p.push_back(0x11);
  return segment(0xDB, p);
}

// The segment examples: what each reader stores or refuses.
TEST_F(JPEGCodecTest, SegmentExamples) {
  struct Example {
    std::string name;
    std::function<Bytes()> make;
    std::function<void(const Parsed&)> check;
  };
  const Bytes plain_grey = without_app0(grey_);
  const Bytes plain_colour = without_app0(colour_);
  int64_t scan_data_at = 0;
  const std::vector<Example> examples = {
      {"DQT of 132 bytes defines two tables",
       [&] {
         Segments s = split(plain_grey);
         std::erase_if(s.list, [](const auto& e) { return e.first == 0xDB; });
         const Bytes d = dqt(2, 0, 0);
         return with_front(join(s), d);
       },
       [](const Parsed& p) {
         EXPECT_EQ(p.status, kJPEGNoResolution);
         ASSERT_EQ(p.c->quant_table_count, 2);
         EXPECT_EQ(p.c->quant_tables[0].values[kZigzag[5]], 6);
         EXPECT_EQ(p.c->quant_tables[1].values[kZigzag[63]], 128);
       }},
      {"DQT of 70 bytes defines one table and passes over 3",
       [&] { return with_front(plain_grey, dqt(1, 2, 3)); },
       [](const Parsed& p) {
         EXPECT_EQ(p.status, kJPEGNoResolution);
         ASSERT_GE(p.c->quant_table_count, 3);
         EXPECT_EQ(p.c->quant_tables[2].values[0], 1);
       }},
      {"16-bit DQT", [&] { return with_front(plain_grey, dqt(1, 0x10, 0)); },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"COM joined with CR LF",
       [&] {
         Bytes f = segment(0xFE, {'a'});
         const Bytes b = segment(0xFE, {'b'});
         f.insert(f.end(), b.begin(), b.end());
         return with_front(plain_grey, f);
       },
       [](const Parsed& p) {
         ASSERT_NE(p.c->comment, nullptr);
         EXPECT_EQ(std::string(p.c->comment), "a\r\nb");
       }},
      {"G3FAX 1994",
       [&] {
         return with_front(plain_colour,
                           segment(0xE1, {'G', '3', 'F', 'A', 'X', 0, 0x07, 0xCA, 0x00, 0xC8}));
       },
       [](const Parsed& p) {
         EXPECT_EQ(p.status, 1);
         EXPECT_EQ(p.c->format, 0x00180027u);
         EXPECT_EQ(p.c->x_resolution, 200u);
         EXPECT_EQ(p.c->y_resolution, 200u);
       }},
      {"G3FAX 1993",
       [&] {
         return with_front(plain_colour,
                           segment(0xE1, {'G', '3', 'F', 'A', 'X', 0, 0x07, 0xC9, 0x00, 0xC8}));
       },
       [](const Parsed& p) {
         EXPECT_EQ(p.c->application_kind, 0);
         EXPECT_EQ(p.c->format, 0x0018FFFFu);
       }},
      {"JFIF units 2 density 118",
       [&] {
         return with_front(plain_grey,
                           segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 2, 0, 118, 0, 118, 0, 0}));
       },
       [](const Parsed& p) {
         EXPECT_EQ(p.status, 1);
         EXPECT_EQ(p.c->x_resolution, 300u);
         EXPECT_EQ(p.c->format, 0x00080048u);
       }},
      {"JFIF units 0",
       [&] {
         return with_front(plain_grey,
                           segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
       },
       [](const Parsed& p) {
         EXPECT_EQ(p.status, kJPEGNoResolution);
         EXPECT_EQ(p.c->x_resolution, 0u);
       }},
      {"DNL of 480 lines",
       [&] {
         Segments s = split(plain_grey);
         for (auto& [m, pl] : s.list) {
           if (m == 0xC0) pl[1] = pl[2] = 0;
         }
         const Bytes dnl = segment(0xDC, {0x01, 0xE0});
         s.rest.insert(s.rest.end() - 2, dnl.begin(), dnl.end());
         const Bytes b = join(s);
         scan_data_at = static_cast<int64_t>(b.size() - s.rest.size());
         return b;
       },
       [&](const Parsed& p) {
         EXPECT_EQ(p.c->height, 480);
         // The position stays right after the scan header.
         EXPECT_EQ(p.stream->tell(p.stream->storage), scan_data_at);
       }},
      {"DNL missing before EOI",
       [&] {
         Segments s = split(plain_grey);
         for (auto& [m, pl] : s.list) {
           if (m == 0xC0) pl[1] = pl[2] = 0;
         }
         return join(s);
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"DRI of length 5",
       [&] {
         return with_front(plain_grey, segment(0xDD, {0, 1, 0}));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"APP1 shorter than its identifier",
       [&] {
         return with_front(plain_grey, segment(0xE1, {'G', '3'}));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"DHT counts overflowing their length",
       [&] {
         Bytes p = {0x00, 3};
         p.resize(17);
         p.insert(p.end(), {0, 1, 2});
         return with_front(plain_grey, segment(0xC4, p));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"DHT DC value 16",
       [&] {
         Bytes p = {0x00, 1};
         p.resize(17);
         p.push_back(16);
         return with_front(plain_grey, segment(0xC4, p));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"DHT values beyond the segment",
       [&] {
         Bytes p = {0x10, 0, 4};
         p.resize(17);
         p.insert(p.end(), {1, 2});
         return with_front(plain_grey, segment(0xC4, p));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"DHT class 2",
       [&] {
         Bytes p = {0x20, 1};
         p.resize(17);
         p.push_back(0);
         return with_front(plain_grey, segment(0xC4, p));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"SOF shorter than its components",
       [&] {
         Segments s = split(plain_colour);
         for (auto& [m, pl] : s.list) {
           if (m == 0xC0) pl.resize(pl.size() - 3);
         }
         return join(s);
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"four components",
       [&] {
         Segments s = split(plain_colour);
         for (auto& [m, pl] : s.list) {
           if (m == 0xC0) {
             pl[5] = 4;
             pl.insert(pl.end(), {4, 0x11, 0});
           }
         }
         return join(s);
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGUnsupported); }},
      {"scan naming an undefined AC table",
       [&] {
         Segments s = split(plain_grey);
         for (auto& [m, pl] : s.list) {
           if (m == 0xDA) pl[2] = 0x03;
         }
         return join(s);
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGBadData); }},
      {"arithmetic coding",
       [&] {
         return with_front(plain_grey, segment(0xC9, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}));
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGUnsupported); }},
      {"garbage between segments",
       [&] {
         Bytes b = segment(0xFE, {'x'});
         b.insert(b.end(), {0x12, 0x34});
         return with_front(plain_grey, b);
       },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGNoResolution); }},
      {"no SOI", [&] { return Bytes(plain_grey.begin() + 2, plain_grey.end()); },
       [](const Parsed& p) { EXPECT_EQ(p.status, kJPEGNotAccepted); }},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    const Bytes bytes = e.make();
    Parsed p(bytes);
    e.check(p);
  }
}

TEST(JPEGCodecTables, DCOnlyBlockAndRangeLimit) {
  // Quantised DC 16 with Q 8: the multiplier (8 x 16384 + 2048) >> 12 = 32.
  int16_t coef[64] = {16};
  int32_t mult[64] = {32};
  uint8_t out[64];
  jpeg_idct_8x8(coef, mult, 1, out, 8);
  for (uint8_t v : out) EXPECT_EQ(v, 144);
  jpeg_idct_8x8(coef, mult, 64, out, 8);
  for (uint8_t v : out) EXPECT_EQ(v, 144);
  EXPECT_EQ(jpeg_range_limit(700), 0);
  EXPECT_EQ(jpeg_range_limit(600), 255);
  EXPECT_EQ(jpeg_range_limit(-200), 0);
  EXPECT_EQ(jpeg_range_limit(127), 255);
  EXPECT_EQ(jpeg_range_limit(-128), 0);
  EXPECT_EQ(jpeg_range_limit(int64_t{1} << 40), 0);
  EXPECT_EQ(kJPEGAanScale[0], 16384);
  EXPECT_EQ(kJPEGAanScale[1], 22725);
  EXPECT_EQ(kJPEGAanScale[63], 1247);
}

// The block transform against the 64-bit reference of prepared
// coefficients: whichever path the processor takes, a conforming block's
// samples are the same; damaged blocks with huge values still give samples.
TEST(JPEGInverseDCT, FullBlocksMatchThe64BitTransform) {
  std::mt19937 rng(17);
  struct Case {
    const char* name;
    int max_coef;
    int max_mult;
    bool exact;
  } cases[] = {
      {"typical magnitudes", 60, 200, true},
      {"largest of a conforming stream", 2047, 7, true},
      {"16-bit table multipliers", 300, 60000, true},
      {"damaged: huge coefficients", 32767, 4095, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 200; ++trial) {
      int16_t coef[64];
      int32_t mult[64];
      int64_t prepared[64];
      const int nonzero = 1 + int(rng() % 64);
      // Blocks with non-zero coefficients in rows 0 to 3 or columns 0 to 3
      // only, or both, which the lanes transform in fewer steps, and others.
      const int region = trial % 4;
      for (int k = 0; k < 64; ++k) {
        const int span = 2 * c.max_coef + 1;
        const bool used =
            k < nonzero && ((region & 1) == 0 || k / 8 < 4) && ((region & 2) == 0 || k % 8 < 4);
        coef[k] = used || k == 0 ? int16_t(int(rng() % span) - c.max_coef) : 0;
        mult[k] = 1 + int(rng() % c.max_mult);
        prepared[k] = int64_t{coef[k]} * mult[k];
      }
      uint8_t got[8 * 11];
      std::memset(got, 0xEE, sizeof got);
      jpeg_idct_8x8(coef, mult, 64, got, 11);
      for (int r = 0; r < 8; ++r) {
        for (int i = 8; i < 11; ++i) ASSERT_EQ(got[11 * r + i], 0xEE) << "outside the block";
      }
      if (!c.exact) continue;
      int32_t want[64];
      jpeg_idct_8x8_prepared(prepared, want);
      for (int k = 0; k < 64; ++k) {
        ASSERT_EQ(got[11 * (k / 8) + k % 8], jpeg_range_limit(want[k])) << k;
      }
    }
  }
}

// Direct RGB against the coefficient-domain conversion written out with the
// 64-bit transform: whichever path the processor takes (multipliers of
// 16-bit tables take the 64-bit one), conforming blocks give the same
// samples, for 1:1:1 blocks and for 4:2:0 and 4:2:2 MCUs.
TEST(JPEGInverseDCT, DirectRGBMatchesThe64BitConversion) {
  std::mt19937 rng(23);
  auto q512 = [](int64_t x) -> int64_t {
    return x > 0 ? (x + 256) >> 9 : x < 0 ? -((256 - x) >> 9) : 0;
  };
  auto clamp255 = [](int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  struct Case {
    const char* name;
    int max_coef;
    int max_mult;
  } cases[] = {
      {"typical magnitudes", 60, 200},
      {"large coefficients", 1023, 8},
      {"16-bit table multipliers", 300, 60000},
  };
  constexpr uint32_t kStride = 19;  // room beyond the MCU shows stray writes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 60; ++trial) {
      int16_t coef[6][64];
      int32_t mult[3][64];
      for (auto& block : coef) {
        const int nonzero = 1 + int(rng() % 64);
        // Blocks with non-zero coefficients in rows 0 to 3 or columns 0 to 3
        // only, or both, or the first only (shorter lane transforms), mixed
        // with others.
        const int region = static_cast<int>(rng() % 5);
        for (int k = 0; k < 64; ++k) {
          const bool used = region == 4 ? k == 0
                                        : k < nonzero && ((region & 1) == 0 || k / 8 < 4) &&
                                              ((region & 2) == 0 || k % 8 < 4);
          block[k] = used ? int16_t(int(rng() % (2 * c.max_coef + 1)) - c.max_coef) : 0;
        }
      }
      for (auto& m : mult) {
        for (int k = 0; k < 64; ++k) m[k] = 1 + int(rng() % c.max_mult);
      }
      const int16_t* cb = coef[4];
      const int16_t* cr = coef[5];
      int64_t pr[64], pg[64], pb[64];
      int32_t vr[64], vg[64], vb[64];
      {
        SCOPED_TRACE("1:1:1");
        for (int k = 0; k < 64; ++k) {
          const int64_t y = 512 * (int64_t{coef[0][k]} * mult[0][k]);
          const int64_t pcb = int64_t{cb[k]} * mult[1][k], pcr = int64_t{cr[k]} * mult[2][k];
          pr[k] = q512(y + 718 * pcr);
          pg[k] = q512(y - 176 * pcb - 365 * pcr);
          pb[k] = q512(y + 906 * pcb);
        }
        jpeg_idct_8x8_prepared(pr, vr);
        jpeg_idct_8x8_prepared(pg, vg);
        jpeg_idct_8x8_prepared(pb, vb);
        uint8_t out[3][8 * kStride];
        std::memset(out, 0xEE, sizeof out);
        jpeg_rgb_block_111(coef[0], cb, cr, mult[0], mult[1], mult[2], out[0], out[1], out[2],
                           kStride);
        for (int k = 0; k < 64; ++k) {
          const size_t at = kStride * (k / 8) + k % 8;
          ASSERT_EQ(out[0][at], jpeg_range_limit(vr[k])) << k;
          ASSERT_EQ(out[1][at], jpeg_range_limit(vg[k])) << k;
          ASSERT_EQ(out[2][at], jpeg_range_limit(vb[k])) << k;
        }
        for (int r = 0; r < 8; ++r) ASSERT_EQ(out[0][kStride * r + 8], 0xEE);
      }
      for (int k = 0; k < 64; ++k) {
        const int64_t pcb = int64_t{cb[k]} * mult[1][k], pcr = int64_t{cr[k]} * mult[2][k];
        pr[k] = q512(718 * pcr);
        pg[k] = q512(-176 * pcb - 365 * pcr);
        pb[k] = q512(906 * pcb);
      }
      jpeg_idct_8x8_prepared(pr, vr);
      jpeg_idct_8x8_prepared(pg, vg);
      jpeg_idct_8x8_prepared(pb, vb);
      for (int v : {1, 2}) {
        SCOPED_TRACE(v == 2 ? "4:2:0" : "4:2:2");
        const int16_t* ys[4] = {coef[0], coef[1], coef[2], coef[3]};
        int32_t lum[4][64];
        for (int i = 0; i < 2 * v; ++i) {
          int64_t p[64];
          for (int k = 0; k < 64; ++k) p[k] = int64_t{ys[i][k]} * mult[0][k];
          jpeg_idct_8x8_prepared(p, lum[i]);
        }
        uint8_t out[3][16 * kStride];
        std::memset(out, 0xEE, sizeof out);
        jpeg_rgb_mcu_subsampled(ys, cb, cr, mult[0], mult[1], mult[2], 2, v, out[0], out[1], out[2],
                                kStride);
        for (int row = 0; row < 8 * v; ++row) {
          for (int col = 0; col < 16; ++col) {
            const int64_t y = lum[(row / 8) * 2 + col / 8][(row % 8) * 8 + col % 8] + 128;
            const int ci = (v == 2 ? row / 2 : row) * 8 + col / 2;
            const size_t at = size_t{kStride} * row + col;
            ASSERT_EQ(out[0][at], clamp255(y + vr[ci])) << row << "," << col;
            ASSERT_EQ(out[1][at], clamp255(y + vg[ci])) << row << "," << col;
            ASSERT_EQ(out[2][at], clamp255(y + vb[ci])) << row << "," << col;
          }
          ASSERT_EQ(out[2][size_t{kStride} * row + 16], 0xEE);
        }
      }
    }
  }
}

TEST(JPEGCodecTables, HuffmanBuilder) {
  JPEGHuffmanTable t{};
  uint8_t bits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1};
  uint8_t values[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(rstBuildJPEGHuffmanTable(&t, bits, values, 16), 1);
  EXPECT_EQ(t.code_table[2 * 0], 2);  // value 0: length 2, code 00
  EXPECT_EQ(t.code_table[2 * 1 + 0], 3);
  EXPECT_EQ(t.code_table[2 * 1 + 1], 2);  // 010
  // Building again frees the old arrays first (the leak check sees it).
  EXPECT_EQ(rstBuildJPEGHuffmanTable(&t, bits, values, 16), 1);
  uint8_t seventeen[16] = {0, 0, 0, 0, 17};
  EXPECT_EQ(rstBuildJPEGHuffmanTable(&t, seventeen, values, 16), -2);
  // Two codes of length 1 use the whole code space: a third code is refused.
  uint8_t overflow[16] = {2, 1};
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(rstBuildJPEGHuffmanTable(&t, overflow, all, 256), -3);
  // 256 AC values over lengths 8 to 16.
  uint8_t fits[16] = {0, 0, 0, 0, 0, 0, 0, 240, 8, 4, 2, 1, 0, 0, 0, 1};
  EXPECT_EQ(rstBuildJPEGHuffmanTable(&t, fits, all, 256), 1);
  EXPECT_EQ(rstBuildJPEGLookahead(&t, 8), 1);
  rstFreeJPEGHuffmanTable(&t);
}

// An end-of-band run of 2^14 - 1 (R 13 with all 13 bits set) passes over the
// 16382 blocks after the current one without reading a bit.
TEST(JPEGCodecEntropy, EndOfBandRun) {
  Bytes data = {0x7F, 0xFC};  // code 0 (R 13), then 13 ones, then zeros
  data.resize(64, 0);
  ByteArrayInputStorage storage(data.data(), static_cast<int64_t>(data.size()));
  LiranoStream* s = rstCreateStreamByLiranoInputStorage(&storage);
  JPEGCodecContext* c = rstNewJPEGCodecContext();
  c->stream = s;
  c->progressive = 1;
  c->ss = 1;
  c->se = 63;
  c->bytes_left = data.size();
  c->ac_tables = new JPEGHuffmanTable[1]();
  c->ac_table_count = 1;
  uint8_t bits[16] = {1};
  uint8_t values[1] = {0xD0};
  ASSERT_EQ(rstBuildJPEGHuffmanTable(&c->ac_tables[0], bits, values, 256), 1);
  c->huffman_changed = 1;
  ASSERT_EQ(jpeg_entropy_setup(c, 8), 1);
  JPEGBlock block{};
  EXPECT_EQ(jpeg_decode_block_ac_first(c, &block, 0), 1);
  EXPECT_EQ(c->eob_run, (1 << 14) - 2);
  const int32_t bits_before = c->bit_count;
  for (int i = 0; i < (1 << 14) - 2; ++i) ASSERT_EQ(jpeg_decode_block_ac_first(c, &block, 0), 1);
  EXPECT_EQ(c->bit_count, bits_before);
  EXPECT_EQ(c->eob_run, 0);
  rstFreeJPEGCodecContext(c);
  s->close(s);
}

// Lookahead widths of 10 bits and fewer decode short AC codes with their
// magnitude bits in one look-up; wider ones never do. Every width gives the
// same lines and line results, for whole, damaged and cut streams.
TEST_F(JPEGCodecTest, AcShortCutsDecodeAsCodeByCode) {
  TempDir dir;
  const Bytes fine = jpeg_test_cjpeg(jpeg_test_photo(101, 51, 3, 7), "-quality 98", dir);
  Bytes damaged = colour_;
  for (size_t i = damaged.size() / 2; i < damaged.size() - 8; i += 97) damaged[i] ^= 0x5A;
  const Bytes cut(colour_.begin(),
                  colour_.begin() + static_cast<std::ptrdiff_t>(colour_.size() / 2));
  const struct {
    const char* name;
    const Bytes* stream;
  } cases[] = {{"4:2:0", &colour_},   {"restarts", &restart_}, {"grey", &grey_},
               {"quality 98", &fine}, {"damaged", &damaged},   {"cut", &cut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JPEGDecodeOptions wide;
    wide.lookahead_bits = 16;
    const JPEGDecodeResult want = jpeg_test_decode(*c.stream, wide);
    ASSERT_GT(want.create_status, 0);
    for (const int width : {1, 6, 8, 10, 11}) {
      SCOPED_TRACE(width);
      JPEGDecodeOptions o;
      o.lookahead_bits = width;
      const JPEGDecodeResult got = jpeg_test_decode(*c.stream, o);
      EXPECT_EQ(got.line_status, want.line_status);
      EXPECT_EQ(got.pixels, want.pixels);
    }
  }
}

// The blocks of a component decoded in one run (all coefficients, or the DC
// coefficient only) equal the blocks decoded one at a time: coefficients,
// counts, the bit reader and, where the data is bad or cut, the failing
// block and its result.
TEST_F(JPEGCodecTest, BlockRunsDecodeAsSingleBlocks) {
  Bytes damaged = colour_;
  for (size_t i = damaged.size() / 3; i < damaged.size() - 8; i += 61) damaged[i] ^= 0x3C;
  const Bytes cut(colour_.begin(),
                  colour_.begin() + static_cast<std::ptrdiff_t>(colour_.size() * 2 / 3));
  const struct {
    const char* name;
    const Bytes* stream;
  } cases[] = {{"4:2:0", &colour_},
               {"restarts", &restart_},
               {"grey", &grey_},
               {"damaged", &damaged},
               {"cut", &cut}};
  for (const auto& t : cases) {
    for (const bool dc_only : {false, true}) {
      for (const int width : {8, 16}) {
        SCOPED_TRACE(std::string(t.name) + (dc_only ? " dc only" : "") + " width " +
                     std::to_string(width));
        auto open = [&](ByteArrayInputStorage& storage, LiranoStream*& s) {
          s = rstCreateStreamByLiranoInputStorage(&storage);
          return rstCreateJPEGDecoder(s, 0, 0, 0x7FFFFFFF, nullptr, 0xFFFF, 0xFFFF, 0, 0, width,
                                      t.stream->size(), 0, 1, 0);
        };
        ByteArrayInputStorage sa(t.stream->data(), static_cast<int64_t>(t.stream->size()));
        ByteArrayInputStorage sb(t.stream->data(), static_cast<int64_t>(t.stream->size()));
        LiranoStream* la = nullptr;
        LiranoStream* lb = nullptr;
        TamselObject* da = open(sa, la);
        TamselObject* db = open(sb, lb);
        ASSERT_GT(da->status, 0);
        ASSERT_GT(db->status, 0);
        JPEGCodecContext* a = rst_jpeg_decoder_context(da);
        JPEGCodecContext* b = rst_jpeg_decoder_context(db);
        bool failed = false;
        int runs = 0;
        for (int mcu = 0; !failed && mcu < a->mcu_rows * a->mcus_per_row; ++mcu) {
          for (int i = 0; !failed && i < a->scan_component_count; ++i) {
            const int k = a->scan_components[i];
            const int n = a->component_blocks[k];
            JPEGBlock one[kJPEGMaxBlocksPerMCU];
            JPEGBlock run[kJPEGMaxBlocksPerMCU];
            int32_t one_counts[kJPEGMaxBlocksPerMCU];
            int32_t run_counts[kJPEGMaxBlocksPerMCU];
            int good = 0;
            int32_t status = 1;
            for (; good < n; ++good) {
              status = jpeg_decode_block_baseline(a, &one[good], k);
              one_counts[good] = a->last_block_count;
              if (status != 1) break;
            }
            std::memset(run, 0, sizeof run);
            ASSERT_EQ(jpeg_decode_blocks_baseline(b, run, run_counts, n, k, dc_only), good);
            ++runs;
            for (int j = 0; j < good; ++j) {
              EXPECT_EQ(run[j].coef[0], one[j].coef[0]);
              if (!dc_only) {
                EXPECT_EQ(0, std::memcmp(run[j].coef, one[j].coef, sizeof run[j].coef));
              }
              EXPECT_EQ(run_counts[j], one_counts[j]);
            }
            if (good < n) {
              EXPECT_EQ(b->entropy_status, status);
              failed = true;
            }
            ASSERT_EQ(b->bit_buffer, a->bit_buffer);
            ASSERT_EQ(b->bit_count, a->bit_count);
            ASSERT_EQ(b->filler_bits, a->filler_bits);
            ASSERT_EQ(b->buffer_position, a->buffer_position);
            ASSERT_EQ(b->dc_prediction[k], a->dc_prediction[k]);
          }
        }
        // Every stream here ends in bad data or a marker before its last MCU
        // or runs through all of them.
        EXPECT_GT(runs, 1);
        if (t.stream != &colour_ && t.stream != &grey_) {
          EXPECT_TRUE(failed);
        }
        rst_tamsel_destroy(da);
        rst_tamsel_destroy(db);
        la->close(la);
        lb->close(lb);
      }
    }
  }
}

// Full-size 4:2:0 lines take each decoded chrominance sample for 2 x 2
// samples, with the luminance of a luminance-only decode. The chrominance is
// that of the half-size decode (which hands the chrominance out as decoded);
// progressive frames, which have no reduced sizes, are checked for the
// repetition.
TEST_F(JPEGCodecTest, FullSize420RepeatsTheDecodedChrominance) {
  for (const Bytes* stream : {&colour_, &restart_, &progressive_}) {
    const bool progressive = stream == &progressive_;
    SCOPED_TRACE(stream == &colour_ ? "sequential" : progressive ? "progressive" : "restarts");
    const JPEGDecodeResult full = jpeg_test_decode(*stream);
    JPEGDecodeOptions l;
    l.luminance_only = 1;
    const JPEGDecodeResult y = jpeg_test_decode(*stream, l);
    ASSERT_GT(full.create_status, 0);
    ASSERT_GT(y.create_status, 0);
    const uint32_t w = full.header.width;
    ASSERT_EQ(w, 101u);
    ASSERT_EQ(full.pixels.size(), size_t{w} * full.header.height * 3);
    JPEGDecodeResult half;
    if (!progressive) {
      JPEGDecodeOptions o;
      o.scale = 2;
      half = jpeg_test_decode(*stream, o);
      ASSERT_GT(half.create_status, 0);
      ASSERT_EQ(half.header.width, 51u);
    }
    for (uint32_t r = 0; r < full.header.height; ++r) {
      for (uint32_t x = 0; x < w; ++x) {
        const size_t at = 3 * (size_t{r} * w + x);
        ASSERT_EQ(full.pixels[at], y.pixels[size_t{r} * w + x]) << r << " " << x;
        const size_t corner = 3 * (size_t{r & ~1u} * w + (x & ~1u));
        ASSERT_EQ(full.pixels[at + 1], full.pixels[corner + 1]) << r << " " << x;
        ASSERT_EQ(full.pixels[at + 2], full.pixels[corner + 2]) << r << " " << x;
        if (progressive) continue;
        const size_t from = 3 * (size_t{r / 2} * half.header.width + x / 2);
        ASSERT_EQ(full.pixels[at + 1], half.pixels[from + 1]) << r << " " << x;
        ASSERT_EQ(full.pixels[at + 2], half.pixels[from + 2]) << r << " " << x;
      }
    }
  }
}

TEST_F(JPEGCodecTest, FillBytesBeforeRestartMarkers) {
  Bytes filled;
  for (size_t i = 0; i < restart_.size(); ++i) {
    if (i + 1 < restart_.size() && restart_[i] == 0xFF && restart_[i + 1] >= 0xD0 &&
        restart_[i + 1] <= 0xD7) {
      filled.insert(filled.end(), {0xFF, 0xFF});
    }
    filled.push_back(restart_[i]);
  }
  const JPEGDecodeResult a = jpeg_test_decode(restart_);
  const JPEGDecodeResult b = jpeg_test_decode(filled);
  ASSERT_GT(b.create_status, 0);
  EXPECT_EQ(a.pixels, b.pixels);
}

// Old-style strip-wise data: the restart markers and DRI taken out leave
// strips of 16 lines that each restart on a byte boundary.
TEST_F(JPEGCodecTest, StripResetsEvery16Lines) {
  Segments s = split(restart_);
  std::erase_if(s.list, [](const auto& e) { return e.first == 0xDD; });
  Bytes data;
  for (size_t i = 0; i < s.rest.size(); ++i) {
    if (i + 1 < s.rest.size() && s.rest[i] == 0xFF && s.rest[i + 1] >= 0xD0 &&
        s.rest[i + 1] <= 0xD7) {
      ++i;
      continue;
    }
    data.push_back(s.rest[i]);
  }
  s.rest = data;
  const Bytes strips = join(s);
  JPEGDecodeOptions o;
  o.strip_lines = 16;
  const JPEGDecodeResult ours = jpeg_test_decode(strips, o);
  const JPEGDecodeResult reference = jpeg_test_decode(restart_);
  ASSERT_GT(ours.create_status, 0);
  EXPECT_EQ(ours.pixels, reference.pixels);
  for (int32_t st : ours.line_status) EXPECT_EQ(st, 1);
  // Without the resets the second strip decodes wrongly.
  const JPEGDecodeResult plain = jpeg_test_decode(strips);
  EXPECT_NE(plain.pixels, reference.pixels);
}

TEST_F(JPEGCodecTest, ModesAndArguments) {
  const JPEGDecodeResult full = jpeg_test_decode(colour_);
  ASSERT_GT(full.create_status, 0);
  const uint32_t w = full.header.width;
  {
    SCOPED_TRACE("luminance only equals the Y plane");
    JPEGDecodeOptions o;
    o.luminance_only = 1;
    const JPEGDecodeResult y = jpeg_test_decode(colour_, o);
    EXPECT_EQ(y.header.format, 0x00080048u);
    ASSERT_EQ(y.pixels.size(), full.pixels.size() / 3);
    for (size_t i = 0; i < y.pixels.size(); ++i) ASSERT_EQ(y.pixels[i], full.pixels[3 * i]);
    const JPEGDecodeResult py = jpeg_test_decode(progressive_, o);
    const JPEGDecodeResult pfull = jpeg_test_decode(progressive_);
    ASSERT_EQ(py.pixels.size(), pfull.pixels.size() / 3);
    for (size_t i = 0; i < py.pixels.size(); ++i) ASSERT_EQ(py.pixels[i], pfull.pixels[3 * i]);
  }
  for (int k : {1, 5, 16, 17, 50}) {
    SCOPED_TRACE("first line " + std::to_string(k));
    for (const Bytes* stream : {&colour_, &progressive_}) {
      JPEGDecodeOptions o;
      o.first_line = k;
      const JPEGDecodeResult part = jpeg_test_decode(*stream, o);
      const JPEGDecodeResult whole = jpeg_test_decode(*stream);
      EXPECT_EQ(part.header.height, 51u - k);
      EXPECT_EQ(Bytes(whole.pixels.begin() + size_t{w} * 3 * k, whole.pixels.end()), part.pixels);
    }
  }
  struct Refusal {
    std::string name;
    const Bytes* stream;
    JPEGDecodeOptions options;
    int32_t status;
  };
  JPEGDecodeOptions first_eq_height, rgb, scale2, scale3, no_data, fax_only, grey_code, lookahead;
  first_eq_height.first_line = 51;
  rgb.rgb = 1;
  scale2.scale = 2;
  scale3.scale = 3;
  no_data.data_size = 0;
  fax_only.accepted_kinds = 4;
  grey_code.color_code = 0x48;
  lookahead.lookahead_bits = 17;
  const std::vector<Refusal> refusals = {
      {"first line = height", &colour_, first_eq_height, kJPEGBadArgument},
      {"progressive with RGB", &progressive_, rgb, kJPEGBadArgument},
      {"progressive with scale 2", &progressive_, scale2, kJPEGBadArgument},
      {"scale 3", &colour_, scale3, kJPEGBadArgument},
      {"data size 0", &colour_, no_data, kJPEGBadArgument},
      {"JFIF not accepted", &colour_, fax_only, kJPEGNotAccepted},
      {"lookahead of 17 bits", &colour_, lookahead, kJPEGBadArgument},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(jpeg_test_decode(*r.stream, r.options).create_status, r.status);
  }
  // A plain three-component stream with a one-channel colour code does not
  // fit: refused.
  EXPECT_EQ(jpeg_test_decode(without_app0(colour_), grey_code).create_status, kJPEGUnsupported);
  EXPECT_EQ(jpeg_test_decode(without_app0(grey_), grey_code).header.format, 0x00080048u);
  JPEGDecodeOptions reverse;
  reverse.color_code = 0x49;
  EXPECT_EQ(jpeg_test_decode(without_app0(grey_), reverse).header.format, 0x00080049u);
}

// Segments between progressive scans are read or passed over: a comment, a
// stray restart marker and a repeated DQT leave the image as it was.
TEST_F(JPEGCodecTest, SegmentsBetweenProgressiveScans) {
  Bytes extra = segment(0xFE, {'x', 'y'});
  extra.insert(extra.end(), {0xFF, 0xD3});
  Segments head = split(progressive_);
  for (const auto& [m, p] : head.list) {
    if (m == 0xDB) {
      const Bytes d = segment(m, p);
      extra.insert(extra.end(), d.begin(), d.end());
    }
  }
  // Before every scan header after the first.
  Bytes changed(progressive_.begin(),
                progressive_.end() - static_cast<ptrdiff_t>(head.rest.size()));
  for (size_t i = 0; i < head.rest.size(); ++i) {
    if (i + 1 < head.rest.size() && head.rest[i] == 0xFF && head.rest[i + 1] == 0xDA) {
      changed.insert(changed.end(), extra.begin(), extra.end());
    }
    changed.push_back(head.rest[i]);
  }
  const JPEGDecodeResult a = jpeg_test_decode(progressive_);
  const JPEGDecodeResult b = jpeg_test_decode(changed);
  ASSERT_GT(b.create_status, 0);
  EXPECT_EQ(a.pixels, b.pixels);
  for (int32_t st : b.line_status) EXPECT_EQ(st, 1);
}

// The blocks of an MCU come in the order of the scan header, which need not
// be the frame's.
TEST_F(JPEGCodecTest, ScanComponentOrder) {
  TempDir dir;
  const Bytes ordered = jpeg_test_cjpeg(jpeg_test_photo(40, 24, 3, 4), "-sample 1x1", dir);
  // The same blocks with the frame's components listed in another order.
  Segments s = split(ordered);
  for (auto& [m, p] : s.list) {
    if (m == 0xC0) {
      Bytes spec(p.begin() + 6, p.end());
      std::copy(spec.begin() + 6, spec.begin() + 9, p.begin() + 6);
      std::copy(spec.begin() + 0, spec.begin() + 6, p.begin() + 9);
    }
  }
  const JPEGDecodeResult a = jpeg_test_decode(ordered);
  const JPEGDecodeResult b = jpeg_test_decode(join(s));
  ASSERT_GT(b.create_status, 0);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  for (size_t i = 0; i < a.pixels.size(); i += 3) {
    // Frame component 0 is now the scan's third (Cr), 1 is Y, 2 is Cb.
    ASSERT_EQ(b.pixels[i], a.pixels[i + 2]);
    ASSERT_EQ(b.pixels[i + 1], a.pixels[i]);
    ASSERT_EQ(b.pixels[i + 2], a.pixels[i + 1]);
  }
}

// A stream cut inside its data still delivers every line: those before the
// MCU row in which the data ran out as the whole stream's, and the first
// line of that row and of every later row with the warning 3 (the rows
// continue from what the data held, blocks past its end from zero
// coefficients), the MCU rows being 16 lines high with 2 x 2 sampling and 8
// in grey. A progressive stream builds its rows from the scans it holds,
// warning once on its first line. A stream that lacks only its EOI delivers
// every line.
TEST_F(JPEGCodecTest, CutStreamDeliversEveryLine) {
  struct Case {
    const Bytes* stream;
    bool progressive;
    size_t mcu_height;
  };
  for (const Case& c : {Case{&colour_, false, 16}, Case{&restart_, false, 16},
                        Case{&grey_, false, 8}, Case{&progressive_, true, 0}}) {
    const Bytes& stream = *c.stream;
    const JPEGDecodeResult whole = jpeg_test_decode(stream);
    const size_t header = stream.size() - split(stream).rest.size();
    const size_t data = stream.size() - header;
    for (size_t keep : {header + data * 3 / 5, stream.size() - 2, header + data / 3}) {
      SCOPED_TRACE(keep);
      const Bytes cut(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(keep));
      const JPEGDecodeResult r = jpeg_test_decode(cut);
      ASSERT_GT(r.create_status, 0);
      ASSERT_EQ(r.line_status.size(), r.header.height);
      std::vector<size_t> warned;
      for (size_t y = 0; y < r.line_status.size(); ++y) {
        EXPECT_TRUE(r.line_status[y] == 1 || r.line_status[y] == kJPEGRowEndedEarly) << y;
        if (r.line_status[y] == kJPEGRowEndedEarly) warned.push_back(y);
      }
      if (keep == stream.size() - 2) continue;
      ASSERT_FALSE(warned.empty());
      if (c.progressive) {
        EXPECT_EQ(warned, std::vector<size_t>{0});
        continue;
      }
      // The lines before the row where the data ran out, as the whole
      // stream gives them.
      const size_t line = r.pixels.size() / r.header.height;
      ASSERT_EQ(r.pixels.size(), whole.pixels.size());
      EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.begin() + long(warned[0] * line),
                             whole.pixels.begin()));
      // From there on, every MCU row's first line warns, to the last row.
      EXPECT_EQ(warned[0] % c.mcu_height, 0u);
      std::vector<size_t> rows;
      for (size_t y = warned[0]; y < r.header.height; y += c.mcu_height) rows.push_back(y);
      EXPECT_EQ(warned, rows);
    }
  }
}

// Every MCU costs at least one bit: a frame that states more MCUs than its
// data has bits is refused before a line is decoded (65535 x 65535 grey has
// 8192 x 8192 MCUs, needing 8 MB). Told it has more data than it holds, the
// decoder lets the frame pass and goes on row by row once the data runs out,
// the first line of every row after the real image's data with warning 3.
TEST_F(JPEGCodecTest, StatedSizeBeyondItsDataIsRefusedOrWarnsPastTheData) {
  Segments s = split(grey_);
  for (auto& [m, pl] : s.list) {
    if (m == 0xC0) pl[1] = pl[2] = pl[3] = pl[4] = 0xFF;
  }
  const Bytes huge = join(s);
  EXPECT_EQ(jpeg_test_decode(huge).create_status, kJPEGBadData);
  // Told the stream is 1 GB, the decoder is let through; 100 of its lines
  // are read.
  ByteArrayInputStorage storage(huge.data(), static_cast<int64_t>(huge.size()));
  LiranoStream* stream = rstCreateStreamByLiranoInputStorage(&storage);
  TamselObject* d = rstCreateJPEGDecoder(stream, 0, 0, 0x7FFFFFFF, nullptr, 0xFFFF, 0xFFFF, 0, 0, 8,
                                         uint64_t{1} << 30, 0, 1, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_GT(d->status, 0);
  TamselImageHeader header{};
  d->header(d, &header);
  EXPECT_EQ(header.height, 65535u);
  Bytes line(65535);
  std::vector<int32_t> statuses;
  for (int y = 0; y < 100; ++y) statuses.push_back(d->line(d, line.data()));
  rst_tamsel_destroy(d);
  stream->close(stream);
  // The 48 x 40 image's data spread over rows of 65535 pixels ends in the
  // first MCU row of 8 lines: each row's first line warns, the others not.
  for (size_t y = 0; y < statuses.size(); ++y) {
    EXPECT_EQ(statuses[y], y % 8 == 0 ? kJPEGRowEndedEarly : 1) << y;
  }
}

// The stream probe: image record, thumbnail record, position kept.
TEST_F(JPEGCodecTest, ImageInfoProbe) {
  const Bytes thumb = with_front(
      without_app0(colour_),
      segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 100, 0, 100, 2, 1, 1, 2, 3, 4, 5, 6}));
  ByteArrayInputStorage storage(thumb.data(), static_cast<int64_t>(thumb.size()));
  LiranoStream* s = rstCreateStreamByLiranoInputStorage(&storage);
  JPEGImageInfo* info = rstReadJPEGImageInfo(s);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->status, 1);
  EXPECT_EQ(info->width, 101u);
  EXPECT_EQ(info->height, 51u);
  EXPECT_EQ(info->format, 0x00180028u);
  ASSERT_NE(info->next, nullptr);
  EXPECT_EQ(info->next->kind, 2);
  EXPECT_EQ(info->next->width, 2u);
  EXPECT_EQ(info->next->x_resolution, 1u);  // 2 x 100 / 101
  EXPECT_EQ(s->tell(s->storage), 0);
  rstFreeJPEGImageInfo(info);
  s->close(s);
}

// A JFXX JPEG thumbnail is probed within its segment, one level deep; its
// size is taken only when the probe succeeds.
TEST_F(JPEGCodecTest, JfxxThumbnailProbe) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken thumbnail" : "thumbnail");
    Bytes payload = {'J', 'F', 'X', 'X', 0, 0x10};
    Bytes embedded = grey_;
    if (broken) embedded.resize(40);
    payload.insert(payload.end(), embedded.begin(), embedded.end());
    const Bytes stream =
        with_front(with_front(without_app0(colour_), segment(0xE0, payload)),
                   segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 100, 0, 100, 0, 0}));
    ByteArrayInputStorage storage(stream.data(), static_cast<int64_t>(stream.size()));
    LiranoStream* s = rstCreateStreamByLiranoInputStorage(&storage);
    JPEGImageInfo* info = rstReadJPEGImageInfo(s);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, 1);
    if (broken) {
      EXPECT_EQ(info->next, nullptr);
    } else {
      ASSERT_NE(info->next, nullptr);
      EXPECT_EQ(info->next->width, 48u);
      EXPECT_EQ(info->next->height, 40u);
      EXPECT_EQ(info->next->coding, 0x20u);
    }
    rstFreeJPEGImageInfo(info);
    s->close(s);
  }
}

}  // namespace
