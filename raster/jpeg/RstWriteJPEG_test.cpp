/*
 * Writes small images through RstWriteJPEG into memory and checks the resulting stream at three
 * levels. The marker segments are parsed here to inspect application segments, quantisation tables
 * and sampling factors; the pixels are decoded again by the project's decoder or djpeg and
 * compared by PSNR; and the test source's log shows how the input was read and who still owns it.
 * Most tests go through write_jpeg, which runs a writer to its end and collects what it produced.
 * The remaining ones cover refusals, option copying and an input that ends early.
 */
#include "raster/jpeg/RstWriteJPEG.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "raster/codec/RstJPEGTables.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/jpeg/RstPushWriteJPEG.h"
#include "raster/jpeg/RstWriteJPEGOption.h"
#include "raster/jpeg/codec/JPEGEncoderTables.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGWriteTesting.h"
#include "raster/readers/RstReadCode.h"

namespace {

using namespace jpeg_write_testing;

// Grey types get one channel, others three. The L* cases rely on is_gray() holding for that type
// too, since they expect a single 8-bit channel.
RstHeader image(uint32_t width, uint32_t height, const RstColorType* type) {
  const uint32_t channels = type->is_gray() || type->is_gray_reverse() ? 1 : 3;
  return RstHeader(width, height, 8, channels, RstEncodeType::kRaw, type);
}

// What a JPEG write produced: the stream, whether the bridge reads the
// source directly (no stage between them), and the bridge's header.
struct Written {
  bool made = false;
  // True when the bridge's link is the source object itself, which shows that neither a conversion
  // nor a low-pass was put in between.
  bool reads_source = false;
  RstHeader header;
  int status = 0;
  Bytes stream;
};

Written write_jpeg(const RstHeader& h, const Bytes& pixels, const RstWriteJPEGOption* option,
                   RstTestLog* log = nullptr) {
  Written w;
  MemoryOutputStorage out;
  RstRead* src = source(h, pixels, log);
  std::unique_ptr<RstWrite, RstEnd> writer(RstWriteJPEG::create(src, &out, option));
  // A failed create leaves the source with the caller, so it has to be ended here. After a
  // successful one the writer has it.
  if (!writer) {
    src->end();
    return w;
  }
  w.made = true;
  // The link, the header and the status are taken while the writer is alive; after the reset below
  // neither the writer nor `src` may be touched.
  w.reads_source = writer->link() == src;
  writer->header(w.header);
  while (writer->write() != 0) {
  }
  w.status = writer->status();
  writer.reset();
  w.stream = bytes_of(out);
  return w;
}

// The marker segments before the scan: marker and payload.
struct Segment {
  uint8_t marker;
  Bytes payload;
};

std::vector<Segment> segments(const Bytes& s) {
  std::vector<Segment> out;
  // Starts behind the two bytes of SOI. A segment's length is big-endian and counts its own two
  // bytes but not the marker: length 67 means 65 payload bytes, and the next marker is 69 bytes
  // further on.
  size_t i = 2;
  while (i + 4 <= s.size() && s[i] == 0xFF) {
    const uint8_t marker = s[i + 1];
    const size_t length = (size_t{s[i + 2]} << 8) | s[i + 3];
    // A segment that runs past the end of the stream stops the walk; what was found before it is
    // still returned.
    if (i + 2 + length > s.size()) break;
    out.push_back({marker, Bytes(s.begin() + static_cast<ptrdiff_t>(i + 4),
                                 s.begin() + static_cast<ptrdiff_t>(i + 2 + length))});
    // Entropy-coded data without a length follows the scan header, so the walk cannot go on. The
    // scan header itself is in the list.
    if (marker == 0xDA) break;
    i += 2 + length;
  }
  return out;
}

// Gives the first match, and as a copy: callers pass the temporary list that segments() returns,
// so a pointer into it would dangle.
std::optional<Segment> find(const std::vector<Segment>& all, uint8_t marker) {
  for (const Segment& s : all) {
    if (s.marker == marker) return s;
  }
  return std::nullopt;
}

// The quantisation tables of a stream in natural order, by id.
std::vector<std::array<int32_t, 64>> quant_tables(const Bytes& stream) {
  std::vector<std::array<int32_t, 64>> tables;
  for (const Segment& s : segments(stream)) {
    if (s.marker != 0xDB) continue;
    // One DQT segment may hold several tables. With 8-bit values each takes 65 bytes, one for
    // precision and id and 64 for the values.
    for (size_t at = 0; at + 65 <= s.payload.size(); at += 65) {
      const size_t id = s.payload[at] & 0x0F;
      // Ids need not come in order; a skipped id is left as a table of zeros.
      if (tables.size() <= id) tables.resize(id + 1);
      // The stream stores the values in zigzag order, and kZigzag[k] is the natural position of
      // the k-th one.
      for (int k = 0; k < 64; ++k) tables[id][kZigzag[k]] = s.payload[at + 1 + k];
    }
  }
  return tables;
}

// The sampling factor bytes of the frame header's components.
std::vector<uint8_t> sampling_factors(const Bytes& stream) {
  std::vector<uint8_t> out;
  const std::optional<Segment> sof = find(segments(stream), 0xC0);
  if (!sof) return out;
  // The frame payload is precision (1 byte), height (2), width (2) and the component count at
  // index 5. Then come 3 bytes per component, the second being its factors: index 7 for the first
  // component, 10 for the next. 0x11 stands for 1 x 1.
  for (size_t k = 0; k < sof->payload[5]; ++k) out.push_back(sof->payload[6 + 3 * k + 1]);
  return out;
}

Bytes photo(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed = 3) {
  return jpeg_test_samples(jpeg_test_photo(width, height, channels, seed));
}

TEST(RstWriteJPEGTest, WithoutOptionTheStandardPresetIsUsed) {
  TempDir dir;
  const uint32_t w = 48, h = 40;
  // Grey: a JFIF segment with 200 dpi, the quantisation table of quality 75.
  const Bytes grey = photo(w, h, 1);
  const Written g = write_jpeg(image(w, h, RstColorType::gray()), grey, nullptr);
  ASSERT_TRUE(g.made);
  EXPECT_EQ(g.status, 1);
  const std::optional<Segment> app0 = find(segments(g.stream), 0xE0);
  ASSERT_TRUE(app0);
  ASSERT_GE(app0->payload.size(), 12u);
  // The length is given explicitly so that the identifier's closing zero is compared too.
  EXPECT_EQ(std::string(app0->payload.begin(), app0->payload.begin() + 5),
            std::string("JFIF\0", 5));
  EXPECT_EQ(app0->payload[7], 1);  // dots per inch
  EXPECT_EQ((app0->payload[8] << 8) | app0->payload[9], 200);
  EXPECT_EQ((app0->payload[10] << 8) | app0->payload[11], 200);
  // Codes the same picture, as seed 3 is also the default of photo(). Equal tables show that the
  // preset's quality 75 scales as cjpeg's does.
  const auto pgm = jpeg_test_cjpeg(jpeg_test_photo(w, h, 1, 3), "-quality 75 -grayscale", dir);
  ASSERT_FALSE(pgm.empty());
  EXPECT_EQ(quant_tables(g.stream), quant_tables(pgm));
  // RGB: no sub-sampling.
  const Written c = write_jpeg(image(w, h, RstColorType::rgb()), photo(w, h, 3), nullptr);
  ASSERT_TRUE(c.made);
  EXPECT_EQ(sampling_factors(c.stream), (std::vector<uint8_t>{0x11, 0x11, 0x11}));
  EXPECT_EQ(c.header.encode_type, RstEncodeType::kJPEG);
}

struct KindCase {
  const char* name;
  const RstColorType* (*type)();
  bool flag;
  uint8_t marker;  // 0: no application segment
  const char* id;
};

TEST(RstWriteJPEGTest, TheApplicationSegmentFollowsTheInputAndTheFlag) {
  // RGB and the reversed grey get no segment even with the flag on, since neither JFIF nor the fax
  // segment describes them. With the flag off, the types that would have one lose it.
  const KindCase cases[] = {
      {"grey", &RstColorType::gray, true, 0xE0, "JFIF"},
      {"YCbCr", &RstColorType::ycbcr, true, 0xE0, "JFIF"},
      {"RGB", &RstColorType::rgb, true, 0, ""},
      {"grey, 0 white", &RstColorType::gray_reverse, true, 0, ""},
      {"ITU Lab", &RstColorType::itu_lab, true, 0xE1, "G3FAX"},
      {"L*", &RstColorType::lstar, true, 0xE1, "G3FAX"},
      {"grey, flag off", &RstColorType::gray, false, 0, ""},
      {"YCbCr, flag off", &RstColorType::ycbcr, false, 0, ""},
      {"ITU Lab, flag off", &RstColorType::itu_lab, false, 0, ""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RstHeader h = image(32, 16, c.type());
    RstWriteJPEGOption option(200, 200, 75, RstEncodeJPEGOption::kSampling11);
    option.application_header = c.flag;
    const Written w = write_jpeg(h, photo(32, 16, h.samples_per_pixel), &option);
    ASSERT_TRUE(w.made);
    const std::vector<Segment> all = segments(w.stream);
    EXPECT_EQ(find(all, 0xE0).has_value(), c.marker == 0xE0);
    EXPECT_EQ(find(all, 0xE1).has_value(), c.marker == 0xE1);
    if (c.marker != 0) {
      const std::optional<Segment> s = find(all, c.marker);
      ASSERT_TRUE(s);
      // The string is built up to the first zero of the payload, which is the end of the
      // identifier.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->payload.data())), c.id);
    }
  }
}

TEST(RstWriteJPEGTest, LabAndLstarDecodeAsLabAndLstar) {
  struct Case {
    const RstColorType* (*type)();
    uint32_t bits;
    uint32_t code;
  };
  for (const Case& c :
       {Case{&RstColorType::itu_lab, 24, 0x27}, Case{&RstColorType::lstar, 8, 0x47}}) {
    SCOPED_TRACE(c.code);
    const RstHeader h = image(40, 24, c.type());
    const Bytes pixels = photo(40, 24, h.samples_per_pixel);
    // Without an option the preset applies, and its application segment is on. For these types
    // that is the G3FAX segment tested above.
    const Written w = write_jpeg(h, pixels, nullptr);
    ASSERT_TRUE(w.made);
    const JPEGDecodeResult d = jpeg_test_decode(w.stream);
    ASSERT_GT(d.create_status, 0);
    // The format word carries the bits per pixel in its upper half and the colour code in its
    // lower half: 24 for three 8-bit channels, 8 for one.
    EXPECT_EQ(d.header.format >> 16, c.bits);
    EXPECT_EQ(d.header.format & 0xFFFF, c.code);
    EXPECT_GT(jpeg_test_psnr(d.pixels, pixels), 30);
  }
}

struct ConversionCase {
  const char* name;
  uint32_t sampling;
  bool permitted;
  const RstColorType* (*target)();
  bool stage;  // a conversion stage between source and writer
};

TEST(RstWriteJPEGTest, RGBToYCbCrIsLeftToTheEncoderWhenPermitted) {
  TempDir dir;
  const uint32_t w = 64, h = 48;
  const Bytes rgb = page_crop(700, 1500, w, h);
  // The encoder converts by itself only if that is permitted and the sub-sampling is not 4x1; the
  // other two YCbCr cases need a stage in front. Without a target nothing is converted, so there
  // is no stage either.
  const ConversionCase cases[] = {
      {"2x2, permitted", RstEncodeJPEGOption::kSampling22, true, &RstColorType::ycbcr, false},
      {"none, permitted", RstEncodeJPEGOption::kSampling11, true, &RstColorType::ycbcr, false},
      {"4x1, permitted", RstEncodeJPEGOption::kSampling41, true, &RstColorType::ycbcr, true},
      {"2x2, not permitted", RstEncodeJPEGOption::kSampling22, false, &RstColorType::ycbcr, true},
      {"no target", RstEncodeJPEGOption::kSampling11, true, &RstColorType::unknown, false},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    RstWriteJPEGOptionEx option(200, 200, 90, c.sampling);
    option.direct_conversion = c.permitted;
    option.target_color_type = c.target();
    const Written out = write_jpeg(image(w, h, RstColorType::rgb()), rgb, &option);
    ASSERT_TRUE(out.made);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.reads_source, !c.stage);
    const bool converted = c.target() != RstColorType::unknown();
    // The header names the colour type of the stream, so it says YCbCr even where the encoder
    // converts and the source still delivers RGB.
    EXPECT_EQ(out.header.color_type, converted ? RstColorType::ycbcr() : RstColorType::rgb());
    // An unconverted stream holds RGB without an application segment, so the JFIF checks below do
    // not apply to it.
    if (!converted) continue;
    // The stream holds YCbCr, marked as JFIF: djpeg gives the RGB back.
    EXPECT_TRUE(find(segments(out.stream), 0xE0));
    const JPEGDjpegRun d = jpeg_test_djpeg_run(out.stream, "", dir);
    ASSERT_EQ(d.exit_code, 0);
    EXPECT_EQ(d.err, "");
    ASSERT_EQ(d.samples.size(), rgb.size());
    EXPECT_GT(jpeg_test_psnr(d.samples, rgb), 30);
  }
}

TEST(RstWriteJPEGTest, TheEncodersConversionMatchesJFIF) {
  // Lossless enough at quality 100 without sub-sampling: the luma decoded by
  // our decoder is JFIF's Y of the RGB input.
  const uint32_t w = 40, h = 24;
  const Bytes rgb = photo(w, h, 3, 5);
  RstWriteJPEGOptionEx option(200, 200, 100, RstEncodeJPEGOption::kSampling11);
  option.target_color_type = RstColorType::ycbcr();
  const Written out = write_jpeg(image(w, h, RstColorType::rgb()), rgb, &option);
  ASSERT_TRUE(out.made);
  const JPEGDecodeResult d = jpeg_test_decode(out.stream);
  ASSERT_GT(d.create_status, 0);
  ASSERT_EQ(d.pixels.size(), rgb.size());
  // The comparison takes in the chroma as well as the luma. The limit can be 45 here, against 30
  // in the test above, because little is lost at quality 100 without sub-sampling.
  const Bytes expected = rgb_to_ycc(rgb);
  EXPECT_GT(jpeg_test_psnr(d.pixels, expected), 45);
}

// The chroma low-pass reference: channel k of the YCbCr pixels convolved
// with the 3 x 3 cross (edges repeated, rounded half up).
Bytes cross_filtered(const Bytes& ycc, uint32_t w, uint32_t h, int k) {
  // The same weights as the writer's kernel. They add up to 4 * 682 + 1365 = 4093, not 4096, but
  // rounding absorbs the difference on flat areas: 200 * 4093 + 2048 = 820648, and shifted right
  // by 12 that is 200 again.
  static constexpr int32_t kWeights[3][3] = {{0, 682, 0}, {682, 1365, 682}, {0, 682, 0}};
  Bytes out(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      int64_t sum = 0;
      for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
          const int64_t yy = std::clamp<int64_t>(int64_t{y} + j, 0, h - 1);
          const int64_t xx = std::clamp<int64_t>(int64_t{x} + i, 0, w - 1);
          sum += kWeights[j + 1][i + 1] * ycc[(yy * w + xx) * 3 + k];
        }
      }
      out[size_t{y} * w + x] =
          static_cast<uint8_t>(std::clamp<int64_t>((sum + 2048) >> 12, 0, 255));
    }
  }
  return out;
}

// The mean difference of decoded channel k at the sub-sampled positions
// (every second sample of every second line) from `reference`.
double chroma_error(const Bytes& decoded, const Bytes& reference, uint32_t w, uint32_t h, int k) {
  double sum = 0;
  size_t n = 0;
  for (uint32_t y = 0; y < h; y += 2) {
    for (uint32_t x = 0; x < w; x += 2, ++n) {
      // `decoded` is interleaved with three channels, while `reference` is a single plane; hence
      // the different indexing.
      sum +=
          std::abs(int{decoded[(size_t{y} * w + x) * 3 + k]} - int{reference[size_t{y} * w + x]});
    }
  }
  return sum / static_cast<double>(n);
}

TEST(RstWriteJPEGTest, ModeTwoLowPassesTheChromaBeforeDecimating) {
  const uint32_t w = 64, h = 48;
  const Bytes ycc = photo(w, h, 3, 21);
  struct Case {
    const char* name;
    int mode;
    uint32_t sampling;
    bool filtered;
  };
  const Case cases[] = {
      {"mode 2, 2x2", 2, RstEncodeJPEGOption::kSampling22, true},
      {"mode 1, 2x2", 1, RstEncodeJPEGOption::kSampling22, false},
      {"mode 2, none", 2, RstEncodeJPEGOption::kSampling11, false},
      // 1x2 vertical chroma halving has no kernel: coded as mode 1.
      {"mode 2, no kernel", 2, 0x12201440, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Quality 100 keeps the quantisation noise small, so that the remaining chroma difference
    // comes from the filter and the decimation.
    RstWriteJPEGOption option(200, 200, 100, c.sampling);
    option.mode = c.mode;
    RstTestLog log;
    const Written out = write_jpeg(image(w, h, RstColorType::ycbcr()), ycc, &option, &log);
    ASSERT_TRUE(out.made);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.reads_source, !c.filtered);
    // The filtered channels read ahead of the plain one within the tee's
    // window: the source is read once, never rewound.
    EXPECT_EQ(log.count("source", "reset"), 0);
    EXPECT_EQ(log.count("source", "skip"), 0);
    const JPEGDecodeResult d = jpeg_test_decode(out.stream);
    ASSERT_GT(d.create_status, 0);
    ASSERT_EQ(d.pixels.size(), ycc.size());
    // The error limits below are meant for 2x2 decimation; the other codes are checked only for
    // the missing stage and for a stream that decodes.
    if (c.sampling != RstEncodeJPEGOption::kSampling22) continue;
    for (int k = 1; k < 3; ++k) {
      SCOPED_TRACE(k);
      const Bytes reference = cross_filtered(ycc, w, h, k);
      Bytes plain(size_t{w} * h);
      for (size_t i = 0; i < plain.size(); ++i) plain[i] = ycc[i * 3 + k];
      const double against_filtered = chroma_error(d.pixels, reference, w, h, k);
      const double against_plain = chroma_error(d.pixels, plain, w, h, k);
      if (c.filtered) {
        EXPECT_LT(against_filtered, 1.5);
        // A small error alone would prove little on a smooth picture, where filtered and plain
        // chroma are alike. The result must also be at least twice as close to the filtered
        // reference.
        EXPECT_LT(2 * against_filtered, against_plain);
      } else {
        // The counterpart for mode 1: without the filter the result has to be clearly off the
        // filtered reference, otherwise the test could not tell the modes apart.
        EXPECT_GT(against_filtered, 2.5);
      }
    }
    // Luma is never filtered.
    Bytes luma_in, luma_out;
    for (size_t i = 0; i < ycc.size(); i += 3) {
      luma_in.push_back(ycc[i]);
      luma_out.push_back(d.pixels[i]);
    }
    EXPECT_GT(jpeg_test_psnr(luma_in, luma_out), 40);
  }
}

TEST(RstWriteJPEGTest, InputThePushWriterCannotCodeIsRefused) {
  struct Case {
    const char* name;
    RstHeader header;
  };
  CountedPointer<RstColormap> map = make_counted<RstColormap>(8, 3, 256);
  const Case cases[] = {
      {"16 bits", RstHeader(8, 4, 16, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"palette", RstHeader(8, 4, 8, 1, RstEncodeType::kRaw, RstColorType::rgb(), map)},
      {"two samples", RstHeader(8, 4, 8, 2, RstEncodeType::kRaw, RstColorType::gray())},
      {"4 bits", RstHeader(8, 4, 4, 1, RstEncodeType::kRaw, RstColorType::gray())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The push writer is asked directly first, then through the sink. The inner block ends this
      // scope, so the second report must be made anew and cannot be satisfied by the first.
      RstTestReportScope reports;
      MemoryOutputStorage out;
      EXPECT_EQ(RstPushWriteJPEG::create(&out, c.header, nullptr, false), nullptr);
      EXPECT_TRUE(reports.has_error(-3, "RstPushWriteJPEG::create()"));
    }
    RstTestReportScope reports;
    RstTestLog log;
    MemoryOutputStorage out;
    RstRead* src = RstTestSource::create(c.header, &log);
    EXPECT_EQ(RstWriteJPEG::create(src, &out, nullptr), nullptr);
    // The sink adds no refusal of its own: the report still names the push writer, which sees the
    // header after the optional stages.
    EXPECT_TRUE(reports.has_error(-3, "RstPushWriteJPEG::create()"));
    EXPECT_EQ(log.count("source", "deleted"), 0);  // still the caller's
    src->end();
  }
}

TEST(RstWriteJPEGTest, BadArgumentsAndCodedInputAreRefused) {
  RstTestReportScope reports;
  MemoryOutputStorage out;
  EXPECT_EQ(RstWriteJPEG::create(nullptr, &out, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstWriteJPEG::create()"));
  RstTestLog log;
  RstRead* src = source(image(8, 2, RstColorType::gray()), Bytes(16), &log);
  // A null storage is refused before the input is taken over, so the source is still undeleted and
  // is ended by the test.
  EXPECT_EQ(RstWriteJPEG::create(src, nullptr, nullptr), nullptr);
  EXPECT_EQ(reports.last_error(), -2);
  EXPECT_EQ(log.count("source", "deleted"), 0);
  src->end();
  const uint8_t data[16] = {};
  ByteArrayInputStorage in(data, sizeof data);
  // The header looks like ordinary 8-bit grey. It is the reader's kind that leads to -5, not
  // anything in the header.
  RstRead* coded = RstReadCode::create(&in, image(8, 2, RstColorType::gray()), false);
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(RstWriteJPEG::create(coded, &out, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-5, "RstWriteJPEG::create()"));
  coded->end();
}

// An option carrying a table set of one quantisation table.
RstWriteJPEGOption option_with_luminance(uint8_t value) {
  // Only slot 0 is filled. There is no chrominance table in the set, so the writer falls back to
  // the one of Annex K for it.
  RstJPEGQTableArray slots(1);
  slots[0] = make_counted<RstJPEGQTable>(std::vector<uint8_t>(64, value));
  const RstJPEGTables tables(slots, RstHuffmanTableArray(), RstHuffmanTableArray());
  const RstJPEGOption carrier(&tables);
  RstWriteJPEGOption option(200, 200, 50, RstEncodeJPEGOption::kSampling11);
  option.assign_tables(carrier);
  return option;
}

std::array<int32_t, 64> flat(int32_t v) {
  std::array<int32_t, 64> a;
  a.fill(v);
  return a;
}

TEST(RstWriteJPEGTest, AnOptionsTablesReachOnlyItsOwnWriter) {
  const uint32_t w = 24, h = 16;
  const Bytes rgb = photo(w, h, 3);
  const RstWriteJPEGOption with = option_with_luminance(3);
  const RstWriteJPEGOption without(200, 200, 50, RstEncodeJPEGOption::kSampling11);
  // At quality 50 the base tables are coded as they are.
  const auto given = quant_tables(write_jpeg(image(w, h, RstColorType::rgb()), rgb, &with).stream);
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0], flat(3));
  EXPECT_EQ(given[1], kJPEGAnnexKChrominance);
  // Written after the stream with its own tables: had these gone into state shared between
  // writers, they would show up here.
  const auto next =
      quant_tables(write_jpeg(image(w, h, RstColorType::rgb()), rgb, &without).stream);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0], kJPEGAnnexKLuminance);
  EXPECT_EQ(next[1], kJPEGAnnexKChrominance);
  // Writers on several threads at once keep their own tables.
  std::vector<std::thread> threads;
  // One counter per thread, so that the threads never write to the same element; the sums are read
  // only after the joins.
  std::array<int, 4> wrong{};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) {
        // Each thread alternates between the two options, and neighbouring threads start with
        // different ones: thread 0 begins with its own tables, thread 1 without. Writers of both
        // kinds can therefore overlap in time.
        const bool own = (t + i) % 2 == 0;
        const auto tables = quant_tables(
            write_jpeg(image(w, h, RstColorType::rgb()), rgb, own ? &with : &without).stream);
        if (tables.size() != 2 || tables[0] != (own ? flat(3) : kJPEGAnnexKLuminance)) ++wrong[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, (std::array<int, 4>{}));
}

TEST(RstWriteJPEGOptionTest, PresetAndClones) {
  const RstWriteJPEGOptionEx preset = RstWriteJPEGOptionEx::standard();
  EXPECT_EQ(preset.x_resolution, 200);
  EXPECT_EQ(preset.y_resolution, 200);
  EXPECT_EQ(preset.quality, 75);
  EXPECT_EQ(preset.sampling_code, RstEncodeJPEGOption::kSampling11);
  EXPECT_EQ(preset.mode, 1);
  EXPECT_TRUE(preset.application_header);
  EXPECT_FALSE(preset.bit_reverse);
  EXPECT_TRUE(preset.direct_conversion);
  EXPECT_FALSE(preset.has_target());
  EXPECT_EQ(preset.type(), 4);

  RstWriteJPEGOptionEx ex(300, 150, 60, RstEncodeJPEGOption::kSampling21);
  ex.mode = 2;
  ex.target_color_type = RstColorType::ycbcr();
  ex.assign_tables(option_with_luminance(7));
  std::unique_ptr<RstCodingOption> copy(ex.clone());
  ASSERT_NE(copy, nullptr);
  // The exact type is compared: the clone has the coding fields only and is no longer a writer
  // option, so resolution and target are gone.
  EXPECT_EQ(typeid(*copy), typeid(RstEncodeJPEGOption));
  const auto& coding = static_cast<const RstEncodeJPEGOption&>(*copy);
  EXPECT_EQ(coding.quality, 60);
  EXPECT_EQ(coding.sampling_code, RstEncodeJPEGOption::kSampling21);
  EXPECT_EQ(coding.mode, 2);
  EXPECT_EQ(coding.tables(), ex.tables());

  // assign takes the extended fields only from an extended option.
  RstWriteJPEGOptionEx target = RstWriteJPEGOptionEx::standard();
  target.assign(ex);
  EXPECT_EQ(target.x_resolution, 300);
  EXPECT_EQ(target.target_color_type, RstColorType::ycbcr());
  RstWriteJPEGOptionEx plain_target = RstWriteJPEGOptionEx::standard();
  // Set against its default first, so that an assign which reset the extended fields would be
  // noticed.
  plain_target.bit_reverse = true;
  plain_target.assign(static_cast<const RstWriteJPEGOption&>(RstWriteJPEGOption(100, 100, 20, 0)));
  EXPECT_TRUE(plain_target.bit_reverse);
  EXPECT_EQ(plain_target.quality, 20);
}

}  // namespace

namespace {

TEST(RstWriteJPEGTest, AnInputShorterThanItsHeaderFailsTheStream) {
  RstTestReportScope reports;
  const RstHeader h = image(32, 24, RstColorType::gray());
  RstTestSource::Config config;
  config.header = h;
  config.lines = jpeg_write_testing::lines_of(photo(32, 24, 1), 32, 24, 1);
  // The header promises 24 lines but the source has only 10. Creation looks at the header alone
  // and succeeds; the shortage appears while writing.
  config.lines.resize(10);
  MemoryOutputStorage out;
  std::unique_ptr<RstWrite, RstEnd> writer(
      RstWriteJPEG::create(RstTestSource::create(std::move(config)), &out, nullptr));
  ASSERT_NE(writer, nullptr);
  // The loop must end on failure as well: write() returns 0 then too, and only the status tells
  // the two apart.
  while (writer->write() != 0) {
  }
  EXPECT_EQ(writer->status(), -12);
  EXPECT_TRUE(reports.has_error(-12, "RstPushWriteJPEG::input_ended() - input ended early."));
}

}  // namespace
