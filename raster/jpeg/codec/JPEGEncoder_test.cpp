// The encoder against libjpeg-turbo: every stream it writes decodes in djpeg
// without a warning and walks through jpegtran, our decoder agrees with
// djpeg on it, its quality on a photo page stays close to cjpeg's at the same
// settings; the byte layout of the header, restart markers, open heights and
// the refusals of bad headers and failed writes.
#include "raster/jpeg/codec/JPEGEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "raster/codec/TamselObject.h"
#include "raster/jpeg/codec/testing/JPEGTestPages.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"

namespace {

struct Sampling {
  const char* name;
  int h, v;
};
constexpr Sampling kSamplings[] = {{"none", 1, 1}, {"2x1", 2, 1}, {"2x2", 2, 2}, {"4x1", 4, 1}};

struct Colour {
  const char* name;
  uint32_t channels;
  uint32_t code;
  uint64_t kind;
};
constexpr Colour kColours[] = {{"grey", 1, 0x48, kJPEGKindJFIF},
                               {"ycbcr", 3, 0x28, kJPEGKindJFIF},
                               {"faxlab", 3, 0x27, kJPEGKindFax}};

struct Size {
  uint32_t width, height;
};
constexpr Size kSizes[] = {{1, 1}, {7, 9}, {101, 51}};

// Checks one stream with the oracles: djpeg decodes it silently to the
// expected size, jpegtran walks its markers silently, and our decoder's
// samples equal djpeg's (as coded, fast transform, plain upsampling) within
// 1 on 99.9% of the samples and within 4 on all. Returns djpeg's samples as
// coded.
Bytes check_with_oracles(const Bytes& stream, uint32_t width, uint32_t height, uint32_t channels,
                         const TempDir& dir) {
  const JPEGDjpegRun plain = jpeg_test_djpeg_run(stream, "", dir);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.width, width);
  EXPECT_EQ(plain.height, height);
  const ToolRun walk = jpeg_test_jpegtran_walk(stream, dir);
  EXPECT_EQ(walk.exit_code, 0);
  EXPECT_EQ(walk.err, "");
  const JPEGDjpegRun coded =
      jpeg_test_djpeg_run(jpeg_test_as_stored_components(stream), "-dct fast -nosmooth", dir);
  EXPECT_EQ(coded.exit_code, 0);
  const JPEGDecodeResult ours = jpeg_test_decode(stream);
  EXPECT_GT(ours.create_status, 0);
  EXPECT_EQ(ours.header.width, width);
  EXPECT_EQ(ours.header.height, height);
  EXPECT_EQ(ours.pixels.size(), size_t{width} * height * channels);
  EXPECT_EQ(coded.samples.size(), ours.pixels.size());
  const JPEGDiff d = jpeg_test_diff(ours.pixels, coded.samples);
  EXPECT_GE(d.within1, d.samples - d.samples / 1000);
  EXPECT_LE(d.max, 4);
  return coded.samples;
}

struct SmallCase {
  Size size;
  Colour colour;
};

std::vector<SmallCase> small_cases() {
  std::vector<SmallCase> out;
  for (const Size& size : kSizes) {
    for (const Colour& colour : kColours) out.push_back({size, colour});
  }
  return out;
}

std::string small_name(const testing::TestParamInfo<SmallCase>& info) {
  const SmallCase& c = info.param;
  return std::string(c.colour.name) + "_" + std::to_string(c.size.width) + "x" +
         std::to_string(c.size.height);
}

class JPEGEncoderOracle : public testing::TestWithParam<SmallCase> {};

// Every quality and sampling on small images of each colour.
TEST_P(JPEGEncoderOracle, DecodesSilently) {
  TempDir dir;
  const Size& size = GetParam().size;
  const Colour& colour = GetParam().colour;
  const Bytes pixels = jpeg_test_samples(
      jpeg_test_photo(size.width, size.height, colour.channels, size.width + colour.code));
  for (const Sampling& sampling : kSamplings) {
    for (int quality : {0, 50, 75, 100}) {
      SCOPED_TRACE(std::string(sampling.name) + " q" + std::to_string(quality));
      JPEGEncodeOptions o;
      o.color_code = colour.code;
      o.kind = colour.kind;
      o.quality = quality;
      jpeg_test_sampling(&o, sampling.h, sampling.v);
      const JPEGEncodeResult r =
          jpeg_test_encode(pixels, size.width, size.height, colour.channels, o);
      ASSERT_GT(r.header_status, 0);
      for (int32_t s : r.line_status) ASSERT_EQ(s, 1);
      EXPECT_EQ(r.destroy_status, 1);
      const Bytes decoded =
          check_with_oracles(r.stream, size.width, size.height, colour.channels, dir);
      // The picture survives even the coarsest tables.
      if (size.width > 1) {
        const double floor_db = quality == 0                              ? 18
                                : quality < 100                           ? 26
                                : sampling.h == 1 || colour.channels == 1 ? 40
                                                                          : 28;
        EXPECT_GT(jpeg_test_psnr(decoded, pixels), floor_db);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Small, JPEGEncoderOracle, testing::ValuesIn(small_cases()), small_name);

// A 1024 x 768 part of the seeded A4 page at 300 dpi: ours against cjpeg
// -dct int at the same quality and sampling, both decoded by djpeg to RGB and
// compared with the source (ours codes the part's YCbCr conversion); sizes are
// printed beside cjpeg's. One of the streams also goes through the oracles.
TEST(JPEGEncoderQuality, PhotoPageNearCjpeg) {
  TempDir dir;
  const bench_pages::RgbPage page = jpeg_test_page_window(600, 1200, 1024, 768);
  const Bytes& rgb = page.pixels;
  const Bytes ycc = jpeg_test_rgb_to_ycc(rgb);
  const std::string source = (dir.path() / "page.ppm").string();
  {
    const std::string head =
        "P6\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
    Bytes file(head.begin(), head.end());
    file.insert(file.end(), rgb.begin(), rgb.end());
    ASSERT_TRUE(jpeg_test_write_file(source, file));
  }
  struct Case {
    const Sampling& sampling;
    int quality;
  };
  const Case cases[] = {{kSamplings[2], 50},
                        {kSamplings[2], 75},
                        {kSamplings[2], 83},
                        {kSamplings[2], 95},
                        {kSamplings[0], 83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sampling.name) + " q" + std::to_string(c.quality));
    JPEGEncodeOptions o;
    o.quality = c.quality;
    jpeg_test_sampling(&o, c.sampling.h, c.sampling.v);
    const JPEGEncodeResult ours = jpeg_test_encode(ycc, page.width, page.height, 3, o);
    ASSERT_GT(ours.header_status, 0);
    const std::string theirs_file = (dir.path() / "cjpeg.jpg").string();
    const ToolRun cj = run("cjpeg -dct int -quality " + std::to_string(c.quality) + " -sample " +
                               std::to_string(c.sampling.h) + "x" + std::to_string(c.sampling.v) +
                               " -outfile " + theirs_file + " " + source,
                           dir.path());
    ASSERT_EQ(cj.exit_code, 0);
    const Bytes theirs = jpeg_test_read_file(theirs_file);
    const JPEGDjpegRun a = jpeg_test_djpeg_run(ours.stream, "-dct int", dir);
    const JPEGDjpegRun b = jpeg_test_djpeg_run(theirs, "-dct int", dir);
    EXPECT_EQ(a.err, "");
    ASSERT_EQ(a.samples.size(), rgb.size());
    ASSERT_EQ(b.samples.size(), rgb.size());
    const double ours_db = jpeg_test_psnr(a.samples, rgb);
    const double theirs_db = jpeg_test_psnr(b.samples, rgb);
    std::printf("300 dpi part %s q%d: ours %.2f dB %zu bytes, cjpeg %.2f dB %zu bytes\n",
                c.sampling.name, c.quality, ours_db, ours.stream.size(), theirs_db, theirs.size());
    if (c.quality != 95) {
      EXPECT_GE(ours_db, theirs_db - 0.5);
    }
    if (c.quality == 75) check_with_oracles(ours.stream, page.width, page.height, 3, dir);
  }
}

// Offset of the first marker `code` at or after `from`; npos when none.
size_t find_marker(const Bytes& s, uint8_t code, size_t from = 0) {
  for (size_t i = from; i + 1 < s.size(); ++i) {
    if (s[i] == 0xFF && s[i + 1] == code) return i;
  }
  return std::string::npos;
}

uint32_t be16(const Bytes& s, size_t at) { return uint32_t{s[at]} << 8 | s[at + 1]; }

void expect_bytes(const Bytes& s, size_t at, std::initializer_list<int> want) {
  ASSERT_LE(at + want.size(), s.size());
  size_t i = at;
  for (int b : want) {
    EXPECT_EQ(s[i], b) << "at offset " << i;
    ++i;
  }
}

// Three components at 200 dpi, quality 75, 4:2:0, 50 MCUs a row: the header
// byte for byte, and the table positions the record receives.
// RGB lines converted by the encoder (the direct-conversion flag) code to
// the very stream of the same lines converted beforehand with JFIF's
// fixed-point formulas, at widths that end in whole and partial groups of
// the vectorised conversion, with saturated colours and with sweeps through
// every sample value.
TEST(JPEGEncoderRGB, ConversionEqualsJfifFormulas) {
  // T.871's conversion in 16-bit fixed point, rounded.
  auto to_ycc = [](const Bytes& rgb) {
    Bytes out(rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
      out[i] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
      out[i + 1] =
          static_cast<uint8_t>((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16);
      out[i + 2] =
          static_cast<uint8_t>((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16);
    }
    return out;
  };
  for (const uint32_t width : {16u, 37u, 101u, 256u}) {
    SCOPED_TRACE(width);
    Bytes rgb = jpeg_test_samples(jpeg_test_photo(width, 19, 3, width));
    // Pure and extreme colours in the first line.
    const uint8_t extremes[][3] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
                                   {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    for (size_t i = 0; i < 8; ++i) std::copy(extremes[i], extremes[i] + 3, rgb.begin() + 3 * i);
    // Lines 1 and 2 sweep each channel through every value (at width 256)
    // in three different orders, so that each lane of the conversion meets
    // all of them in many combinations.
    for (uint32_t line = 1; line <= 2; ++line) {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* p = rgb.data() + 3 * (size_t{line} * width + x);
        p[0] = static_cast<uint8_t>(x * 53 * line);
        p[1] = static_cast<uint8_t>(x * 101 + 17 * line);
        p[2] = static_cast<uint8_t>(x * 197 + 89);
      }
    }
    JPEGEncodeOptions direct;
    direct.color_code = 0x08;
    direct.convert_rgb = 1;
    jpeg_test_sampling(&direct, 2, 2);
    JPEGEncodeOptions plain;
    jpeg_test_sampling(&plain, 2, 2);
    const JPEGEncodeResult a = jpeg_test_encode(rgb, width, 19, 3, direct);
    const JPEGEncodeResult b = jpeg_test_encode(to_ycc(rgb), width, 19, 3, plain);
    ASSERT_EQ(a.header_status, 1);
    ASSERT_EQ(b.header_status, 1);
    // The frame and scan data agree; only the colour code in the record differs.
    EXPECT_EQ(a.stream, b.stream);
  }
}

TEST(JPEGEncoderMarkers, ThreeComponentHeader) {
  const uint32_t width = 800, height = 16;
  JPEGEncodeOptions o;
  jpeg_test_sampling(&o, 2, 2);
  const JPEGEncodeResult r = jpeg_test_encode(
      jpeg_test_samples(jpeg_test_photo(width, height, 3, 1)), width, height, 3, o);
  ASSERT_EQ(r.header_status, 1);
  const Bytes& s = r.stream;
  expect_bytes(s, 0, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                      0x00, 0x01, 0x02, 0x01, 0x00, 0xC8, 0x00, 0xC8, 0x00, 0x00});
  expect_bytes(s, 20, {0xFF, 0xC4, 0x01, 0xA2});
  const size_t dqt = 20 + 2 + 0x1A2;
  expect_bytes(s, dqt, {0xFF, 0xDB, 0x00, 0x84});
  const size_t dri = dqt + 2 + 0x84;
  expect_bytes(s, dri, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x32});
  expect_bytes(s, dri + 6,
               {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x03, 0x20, 0x03, 0x00, 0x22, 0x00, 0x01,
                0x11, 0x01, 0x02, 0x11, 0x01});
  expect_bytes(
      s, dri + 25,
      {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00});
  EXPECT_EQ(r.record.restart_interval, 50);

  // DHT positions point at the BITS counts after each class-and-index byte.
  const JPEGEncoderHeader& h = r.record;
  const struct {
    uint32_t at;
    int class_index;
    const std::array<uint8_t, 16>& bits;
  } tables[] = {{h.dc_position[0], 0x00, kJPEGDCLuminanceBits},
                {h.ac_position[0], 0x10, kJPEGACLuminanceBits},
                {h.dc_position[1], 0x01, kJPEGDCChrominanceBits},
                {h.dc_position[2], 0x01, kJPEGDCChrominanceBits},
                {h.ac_position[1], 0x11, kJPEGACChrominanceBits},
                {h.ac_position[2], 0x11, kJPEGACChrominanceBits}};
  for (const auto& t : tables) {
    ASSERT_GT(t.at, 0u);
    EXPECT_EQ(s[t.at - 1], t.class_index);
    EXPECT_TRUE(std::equal(t.bits.begin(), t.bits.end(), s.begin() + t.at));
  }
  // DQT positions point at the precision-and-index byte of each entry;
  // quality 75 halves the Annex K values.
  EXPECT_EQ(h.quant_position[0], dqt + 4);
  EXPECT_EQ(s[h.quant_position[0]], 0);
  EXPECT_EQ(s[h.quant_position[0] + 1], 8);  // 16 x 0.5
  EXPECT_EQ(h.quant_position[1], dqt + 4 + 65);
  EXPECT_EQ(h.quant_position[2], h.quant_position[1]);
  EXPECT_EQ(s[h.quant_position[1]], 1);
  EXPECT_EQ(s[h.quant_position[1] + 1], 9);  // 17 x 0.5 + 0.5
}

// One component: DHT of 210 bytes, DQT of 67, a one-component frame and scan.
TEST(JPEGEncoderMarkers, OneComponentSegments) {
  const JPEGEncodeResult r = jpeg_test_encode(Bytes(64, 100), 8, 8, 1);
  ASSERT_EQ(r.header_status, 1);
  const Bytes& s = r.stream;
  const size_t dht = find_marker(s, 0xC4), dqt = find_marker(s, 0xDB);
  const size_t sof = find_marker(s, 0xC0), sos = find_marker(s, 0xDA);
  ASSERT_NE(sos, std::string::npos);
  EXPECT_EQ(be16(s, dht + 2), 210u);
  EXPECT_EQ(be16(s, dqt + 2), 67u);
  expect_bytes(s, sof,
               {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x00, 0x11, 0x00});
  expect_bytes(s, sos, {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00});
  EXPECT_EQ(r.record.dc_position[1], 0u);  // no chrominance tables
  EXPECT_EQ(s.size() - 2, find_marker(s, 0xD9));
}

// Restart markers count RST0 to RST7 and wrap: the tenth is RST1; none
// follows the image's last interval, also when an interval ends inside a row.
TEST(JPEGEncoderMarkers, RestartMarkersCycle) {
  TempDir dir;
  const struct {
    uint32_t width, height;
    int32_t interval;
    std::vector<int> markers;
  } cases[] = {
      {8, 88, 1, {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0, 0xD1}},
      {40, 16, 2, {0xD0, 0xD1, 0xD2, 0xD3}},  // 10 MCUs, 5 a row
      {24, 24, 2, {0xD0, 0xD1, 0xD2, 0xD3}},  // 9 MCUs, 3 a row: the last interval is short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    JPEGEncodeOptions o;
    o.restart_interval = c.interval;
    const Bytes pixels = jpeg_test_samples(jpeg_test_photo(c.width, c.height, 1, 5));
    const JPEGEncodeResult r = jpeg_test_encode(pixels, c.width, c.height, 1, o);
    ASSERT_EQ(r.destroy_status, 1);
    std::vector<int> seen;
    for (size_t i = find_marker(r.stream, 0xDA); i + 1 < r.stream.size(); ++i) {
      if (r.stream[i] == 0xFF && r.stream[i + 1] >= 0xD0 && r.stream[i + 1] <= 0xD7) {
        seen.push_back(r.stream[i + 1]);
      }
    }
    EXPECT_EQ(seen, c.markers);
    check_with_oracles(r.stream, c.width, c.height, 1, dir);
  }
}

// An open height: 20 lines in MCU rows of 16 patch the frame to 20 (the last
// row, known to be last, is followed by EOI); 32 lines end RSTn, EOI, as the
// second row was coded before the end was known. Both decode silently.
TEST(JPEGEncoderOpenHeight, PatchesFrameHeight) {
  TempDir dir;
  for (uint32_t lines : {20u, 32u}) {
    SCOPED_TRACE(lines);
    JPEGEncodeOptions o;
    o.open_height = true;
    jpeg_test_sampling(&o, 2, 2);
    const Bytes pixels = jpeg_test_samples(jpeg_test_photo(40, lines, 3, 9));
    const JPEGEncodeResult r = jpeg_test_encode(pixels, 40, lines, 3, o);
    ASSERT_EQ(r.header_status, 1);
    for (int32_t s : r.line_status) EXPECT_EQ(s, 1);
    EXPECT_EQ(r.destroy_status, 1);
    const size_t sof = find_marker(r.stream, 0xC0);
    EXPECT_EQ(be16(r.stream, sof + 5), lines);
    const size_t n = r.stream.size();
    EXPECT_EQ(be16(r.stream, n - 2), 0xFFD9u);
    const bool ends_restart = r.stream[n - 4] == 0xFF && r.stream[n - 3] == 0xD1;
    EXPECT_EQ(ends_restart, lines == 32);
    check_with_oracles(r.stream, 40, lines, 3, dir);
  }
}

// With an open height the 65535th line completes the stream, the frame keeps
// 65535, a further line is refused and destroy writes nothing more.
TEST(JPEGEncoderOpenHeight, LastPossibleLineCompletes) {
  JPEGBufferEncoder e(1 << 20, kJPEGKindNone);
  JPEGEncoderHeader h;
  h.width = 1;
  h.height = 0;
  h.format = 0x00080048;
  ASSERT_EQ(e.header(&h), 1);
  const uint8_t line[1] = {77};
  int32_t worst = 1;
  for (uint32_t y = 0; y < 65535; ++y) worst = std::min(worst, e.line(line));
  EXPECT_EQ(worst, 1);
  const Bytes stream = e.bytes();
  EXPECT_EQ(be16(stream, stream.size() - 2), 0xFFD9u);
  EXPECT_EQ(e.line(line), -3);
  EXPECT_EQ(e.destroy(), 1);
  EXPECT_EQ(e.size(), stream.size());
  // djpeg stops at 65500 lines; our decoder takes the whole stream.
  EXPECT_EQ(be16(stream, find_marker(stream, 0xC0) + 5), 65535u);
  const JPEGDecodeResult d = jpeg_test_decode(stream);
  EXPECT_EQ(d.header.height, 65535u);
  EXPECT_EQ(d.pixels, Bytes(65535, 77));
}

// A known height of 16 with MCU rows of 16: the 16th line writes EOI, a 17th
// is refused, destroy writes nothing.
TEST(JPEGEncoderLines, KnownHeightCompletesAtLastLine) {
  JPEGBufferEncoder e(1 << 16);
  JPEGEncoderHeader h;
  h.width = 16;
  h.height = 16;
  h.format = 0x00180028;
  h.h_ratio[1] = h.h_ratio[2] = h.v_ratio[1] = h.v_ratio[2] = 2;
  ASSERT_EQ(e.header(&h), 1);
  const std::vector<uint8_t> line(48, 90);
  for (int y = 0; y < 15; ++y) ASSERT_EQ(e.line(line.data()), 1);
  const size_t before = e.size();
  EXPECT_EQ(e.line(line.data()), 1);
  const Bytes stream = e.bytes();
  EXPECT_GT(stream.size(), before);
  EXPECT_EQ(be16(stream, stream.size() - 2), 0xFFD9u);
  EXPECT_EQ(e.line(line.data()), -3);
  EXPECT_EQ(e.destroy(), 1);
  EXPECT_EQ(e.size(), stream.size());
}

// Header records the encoder refuses, each with -2 and nothing written; the
// finish step after the failure writes nothing either.
TEST(JPEGEncoderHeaderCheck, RefusesBadRecords) {
  const struct {
    const char* name;
    void (*change)(JPEGEncoderHeader*);
  } cases[] = {
      {"width 65536", [](JPEGEncoderHeader* h) { h->width = 65536; }},
      {"width 0", [](JPEGEncoderHeader* h) { h->width = 0; }},
      {"height 65536", [](JPEGEncoderHeader* h) { h->height = 65536; }},
      {"ratio 3", [](JPEGEncoderHeader* h) { h->h_ratio[1] = 3; }},
      {"ratio 0", [](JPEGEncoderHeader* h) { h->v_ratio[2] = 0; }},
      {"16 bits", [](JPEGEncoderHeader* h) { h->format = 0x00100048; }},
      {"32 bits", [](JPEGEncoderHeader* h) { h->format = 0x00200060; }},
      {"18 blocks an MCU",
       [](JPEGEncoderHeader* h) {
         h->h_ratio[1] = h->h_ratio[2] = h->v_ratio[1] = h->v_ratio[2] = 4;
       }},
      {"negative restart", [](JPEGEncoderHeader* h) { h->restart_interval = -1; }},
      {"restart 65536", [](JPEGEncoderHeader* h) { h->restart_interval = 65536; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JPEGBufferEncoder e(4096);
    JPEGEncoderHeader h;
    h.width = 64;
    h.height = 16;
    h.format = 0x00180028;
    c.change(&h);
    EXPECT_EQ(e.header(&h), -2);
    EXPECT_EQ(rst_jpeg_encoder_context(e.encoder), nullptr);
    const uint8_t line[256] = {};
    EXPECT_EQ(e.line(line), -2);
    EXPECT_EQ(e.destroy(), 1);
    EXPECT_EQ(e.size(), 0u);
  }
}

// A one-component record with sub-sampling ratios codes the image at its
// full size (the ratios of components 1 and 2 follow component 0's).
TEST(JPEGEncoderHeaderCheck, OneComponentIsNeverSubsampled) {
  TempDir dir;
  JPEGEncodeOptions o;
  o.h[0] = 2;
  o.v[0] = 2;
  const Bytes pixels = jpeg_test_samples(jpeg_test_photo(37, 21, 1, 4));
  const JPEGEncodeResult r = jpeg_test_encode(pixels, 37, 21, 1, o);
  ASSERT_EQ(r.header_status, 1);
  EXPECT_EQ(r.record.h_ratio[1], 2);
  EXPECT_EQ(r.record.v_ratio[2], 2);
  const Bytes decoded = check_with_oracles(r.stream, 37, 21, 1, dir);
  EXPECT_GT(jpeg_test_psnr(decoded, pixels), 30);
}

// Ratios that sub-sample every component in one direction are taken
// relative to the smallest: the image keeps its size.
TEST(JPEGEncoderHeaderCheck, AllSubsampledKeepsSize) {
  TempDir dir;
  JPEGEncodeOptions o;
  o.h[0] = 2;
  o.h[1] = o.h[2] = 4;
  o.v[0] = o.v[1] = o.v[2] = 2;
  const Bytes pixels = jpeg_test_samples(jpeg_test_photo(50, 30, 3, 4));
  const JPEGEncodeResult r = jpeg_test_encode(pixels, 50, 30, 3, o);
  ASSERT_EQ(r.header_status, 1);
  const size_t sof = find_marker(r.stream, 0xC0);
  expect_bytes(r.stream, sof + 10, {0x00, 0x21, 0x00, 0x01, 0x11, 0x01, 0x02, 0x11, 0x01});
  const Bytes decoded = check_with_oracles(r.stream, 50, 30, 3, dir);
  EXPECT_GT(jpeg_test_psnr(decoded, pixels), 26);
}

// A failed write gives -11 where it happens and every later step reports it:
// the header, a line, or the finish step of an open height.
TEST(JPEGEncoderWrites, FailedWriteIsReported) {
  const Bytes pixels = jpeg_test_samples(jpeg_test_photo(101, 51, 3, 2));
  {
    SCOPED_TRACE("header");
    JPEGEncodeOptions o;
    o.capacity = 100;
    const JPEGEncodeResult r = jpeg_test_encode(pixels, 101, 51, 3, o);
    EXPECT_EQ(r.header_status, -11);
    EXPECT_EQ(r.destroy_status, 1);
    EXPECT_LE(r.stream.size(), 100u);
  }
  {
    SCOPED_TRACE("line");
    JPEGEncodeOptions o;
    o.capacity = 1200;
    const JPEGEncodeResult r = jpeg_test_encode(pixels, 101, 51, 3, o);
    ASSERT_EQ(r.header_status, 1);
    const auto first = std::find(r.line_status.begin(), r.line_status.end(), -11);
    ASSERT_NE(first, r.line_status.end());
    for (auto it = first; it != r.line_status.end(); ++it) EXPECT_EQ(*it, -11);
  }
  {
    SCOPED_TRACE("finish");
    JPEGEncodeOptions o;
    o.capacity = 700;
    o.open_height = true;
    o.lines = 4;  // nothing is coded before destroy
    const JPEGEncodeResult r = jpeg_test_encode(pixels, 101, 51, 3, o);
    ASSERT_EQ(r.header_status, 1);
    for (int32_t s : r.line_status) EXPECT_EQ(s, 1);
    EXPECT_EQ(r.destroy_status, -11);
  }
}

// An open height with no line at all holds no image: destroy reports it.
TEST(JPEGEncoderWrites, NoLinesIsAnError) {
  JPEGEncodeOptions o;
  o.open_height = true;
  o.lines = 0;
  const JPEGEncodeResult r = jpeg_test_encode(Bytes(64), 8, 8, 1, o);
  ASSERT_EQ(r.header_status, 1);
  EXPECT_EQ(r.destroy_status, -3);
}

// A caller's APP1 writer replaces the application segment; its length is
// patched in; a failing writer gives -11, an oversized payload -3.
TEST(JPEGEncoderMarkers, CallerApp1Segment) {
  const struct {
    const char* name;
    uint64_t payload;
    int32_t result;
    int32_t want;
  } cases[] = {{"twelve bytes", 12, 1, 1},
               {"failing writer", 12, 0, -11},
               {"largest", 65532, 1, 1},
               {"too long", 65533, 1, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument carries the payload size and the writer's result.
    const uint64_t argument = c.payload | (uint64_t(c.result) << 32);
    auto writer = [](uint64_t arg, LiranoStream* stream, int32_t) -> int32_t {
      const Bytes payload(arg & 0xFFFFFFFF, 0x5A);
      stream->write(payload.data(), 1, payload.size(), stream->storage);
      return static_cast<int32_t>(arg >> 32);
    };
    JPEGBufferEncoder e(1 << 18, argument, 1, writer);
    JPEGEncoderHeader h;
    h.width = 8;
    h.height = 8;
    h.format = 0x00080048;
    EXPECT_EQ(e.header(&h), c.want);
    if (c.want == 1) {
      const uint8_t line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      for (int y = 0; y < 8; ++y) EXPECT_EQ(e.line(line), 1);
    }
    EXPECT_EQ(e.destroy(), 1);
    const Bytes stream = e.bytes();
    expect_bytes(stream, 0, {0xFF, 0xD8, 0xFF, 0xE1});
    if (c.want == 1) {
      EXPECT_EQ(be16(stream, 4), c.payload + 2);
      EXPECT_EQ(stream[6 + c.payload], 0xFF);
      EXPECT_EQ(stream[7 + c.payload], 0xC4);
      TempDir dir;
      check_with_oracles(stream, 8, 8, 1, dir);
    }
  }
}

// The application segment by kind, and by colour code for other kinds.
TEST(JPEGEncoderMarkers, ApplicationSegmentChoice) {
  const struct {
    uint64_t kind;
    uint32_t code;
    uint32_t channels;
    int marker;  // 0: none
  } cases[] = {{kJPEGKindJFIF, 0x48, 1, 0xE0},
               {kJPEGKindFax, 0x28, 3, 0xE1},
               {kJPEGKindNone, 0x28, 3, 0},
               {0, 0x27, 3, 0xE1},
               {0, 0x47, 1, 0xE1},
               {0, 0x28, 3, 0xE0},
               {0, 0x48, 1, 0},
               {2, 0x08, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.code));
    JPEGEncodeOptions o;
    o.kind = c.kind;
    o.color_code = c.code;
    o.resolution = 300;
    const JPEGEncodeResult r = jpeg_test_encode(Bytes(8 * 8 * c.channels, 50), 8, 8, c.channels, o);
    ASSERT_EQ(r.header_status, 1);
    if (c.marker == 0) {
      expect_bytes(r.stream, 2, {0xFF, 0xC4});
    } else if (c.marker == 0xE0) {
      expect_bytes(
          r.stream, 2,
          {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0});
    } else {
      expect_bytes(r.stream, 2,
                   {0xFF, 0xE1, 0x00, 0x0C, 'G', '3', 'F', 'A', 'X', 0, 0x07, 0xCA, 0x01, 0x2C});
    }
  }
}

// The base quantisation tables belong to each header record: setting one
// record's tables changes its stream only, also while two writers work on
// two threads at once.
TEST(JPEGEncoderTables, BaseTablesBelongToTheRecord) {
  JPEGEncoderHeader h;
  std::array<int32_t, 64> twos;
  twos.fill(2);
  rstSetJPEGQuantTables(&h, twos.data(), nullptr);
  EXPECT_EQ(h.luminance, twos);
  EXPECT_EQ(h.chrominance, kJPEGAnnexKChrominance);
  rstSetJPEGQuantTables(&h, nullptr, twos.data());
  EXPECT_EQ(h.chrominance, twos);
  rstResetJPEGQuantTables(&h);
  EXPECT_EQ(h.luminance, kJPEGAnnexKLuminance);
  EXPECT_EQ(h.chrominance, kJPEGAnnexKChrominance);

  const Bytes pixels = jpeg_test_samples(jpeg_test_photo(64, 32, 3, 8));
  auto encode = [&](int32_t value, std::vector<Bytes>* out) {
    for (int i = 0; i < 20; ++i) {
      JPEGBufferEncoder e(1 << 16);
      JPEGEncoderHeader record;
      record.width = 64;
      record.height = 32;
      record.format = 0x00180028;
      record.quality = 8;  // the base tables as they are
      std::array<int32_t, 64> t;
      t.fill(value);
      rstSetJPEGQuantTables(&record, t.data(), t.data());
      e.header(&record);
      for (int y = 0; y < 32; ++y) e.line(pixels.data() + y * 192);
      e.destroy();
      out->push_back(e.bytes());
    }
  };
  std::vector<Bytes> a, b;
  std::thread ta(encode, 3, &a), tb(encode, 40, &b);
  ta.join();
  tb.join();
  for (const auto& [streams, value] : {std::pair{&a, 3}, std::pair{&b, 40}}) {
    for (const Bytes& s : *streams) {
      const size_t dqt = find_marker(s, 0xDB);
      ASSERT_NE(dqt, std::string::npos);
      for (int k = 0; k < 64; ++k) {
        ASSERT_EQ(s[dqt + 5 + k], value);
        ASSERT_EQ(s[dqt + 5 + 65 + k], value);
      }
    }
  }
}

}  // namespace
