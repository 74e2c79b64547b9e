// The JPEG encoder checked with the libjpeg-turbo tools: djpeg decodes what
// it writes and traces its markers; cjpeg, given the same picture and
// settings, writes the same stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/render/BandCompress.h"
#include "driver/render/testing/BandCompressTestSupport.h"
#include "tests/interop/ToolRun.h"

namespace {

using band_compress_test::Bytes;
using band_compress_test::QueuedImage;

struct Picture {
  int width = 0, height = 0, channels = 0;
  Bytes samples;  // RGB or grey, upright
};

// A P5 or P6 file as djpeg writes it; an empty picture when it is not one.
Picture ParsePnm(const std::string& text) {
  Picture p;
  int maxval = 0, consumed = 0;
  char magic[3] = {};
  // The %n count is not among the 4 conversions that sscanf reports. It ends right after maxval,
  // so one more byte, the single whitespace, is skipped before the samples: for a header of P6,
  // 160 96 and 255 on three lines it is 13, and the samples start at 14.
  if (std::sscanf(text.c_str(), "%2s %d %d %d%n", magic, &p.width, &p.height, &maxval, &consumed) !=
          4 ||
      maxval != 255)
    return {};
  p.channels = std::string(magic) == "P6" ? 3 : 1;
  const std::size_t size = std::size_t(p.width) * p.height * p.channels;
  if (text.size() < consumed + 1 + size) return {};
  p.samples.assign(text.begin() + consumed + 1, text.begin() + consumed + 1 + size);
  return p;
}

// The size is given apart from the bytes because a compressed image keeps its raw-sized vector, of
// which only the first length bytes are the stream.
void WriteFile(const std::filesystem::path& path, const std::string& header, const Bytes& bytes,
               std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << header;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

// Peak signal-to-noise ratio in decibels, higher being closer. Sizes that differ and empty input
// give 0, and equal pictures give 100 in place of a division by zero. A constant error of 1 gives
// about 48.
double Psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 100;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// A colour picture whose red and blue differ everywhere: red grows to the
// right, blue downwards, with a little texture.
Picture ColourPicture(int width, int height) {
  // Both sides must be at least 2, since the ramps divide by width - 1 and height - 1. Green
  // alternates between 100 and 140 in cells of 8 by 8 pixels.
  Picture p{width, height, 3, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      p.samples.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
      p.samples.push_back(static_cast<std::uint8_t>(100 + ((x / 8 + y / 8) % 2) * 40));
      p.samples.push_back(static_cast<std::uint8_t>(255 - y * 255 / (height - 1)));
    }
  return p;
}

Picture GreyPicture(int width, int height) {
  Picture p{width, height, 1, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.samples.push_back(static_cast<std::uint8_t>((x * 3 + y * 2) % 256));
  return p;
}

// Swapping twice restores the input, so the same function makes the stored order from RGB and the
// wrongly coloured picture that a comparison must reject.
Bytes SwapRedBlue(Bytes rgb) {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return rgb;
}

// The standard luminance and chrominance tables in natural order, scaled to
// a quality the way the IJG scaling does it (quality 83: 34 percent).
std::vector<int> ScaledTable(bool chroma, int quality) {
  static const int kLuma[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
  static const int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  // At quality 83 the scale is 200 - 166 = 34, so the first luminance step 16 becomes (16 * 34 +
  // 50) / 100 = 5 and a chrominance step of 99 becomes 34.
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::vector<int> out;
  for (int v : chroma ? kChroma : kLuma) {
    // A step of 0 could not be divided by, and baseline tables hold one byte per step, hence the
    // range 1 to 255.
    int q = (v * scale + 50) / 100;
    out.push_back(q < 1 ? 1 : q > 255 ? 255 : q);
  }
  return out;
}

// Holds the one image under test, its grey map and a directory for the tools' files. Compress only
// prepares the image and its request; the tests call the encoder themselves.
class BandCompressJpegTest : public band_compress_test::WorkFileTest {
 protected:
  // Compresses the picture in format 4 (stored blue, green, red), 3 (stored
  // inverted) or 10 (indices through an inverting grey map).
  void Compress(const Picture& picture, BYTE format, QueuedImage** out) {
    Bytes stored = picture.samples;
    if (format == kBandFormatDirect) stored = SwapRedBlue(stored);
    if (format == kBandFormatGrey)
      for (auto& v : stored) v = static_cast<std::uint8_t>(255 - v);
    // The XOR makes each index differ from its grey, and the map undoes it. Grey 100 is stored as
    // 62, greyMap_[62] is 155, and the encoder inverts that back to 100.
    if (format == kBandFormatGreyIndex)
      for (auto& v : stored) v = static_cast<std::uint8_t>(v ^ 0x5A);
    // Replacing image_ frees the image of the previous call, so a pointer handed out earlier must
    // not be used after this.
    image_ =
        std::make_unique<QueuedImage>(stored, format, picture.channels == 3 ? 24 : 8, picture.width,
                                      picture.height, kBandEncodingJpeg, &work_);
    for (int i = 0; i < 256; ++i) greyMap_[i] = static_cast<BYTE>(255 - (i ^ 0x5A));
    image_->request.greyMap = greyMap_;
    *out = image_.get();
  }
  std::filesystem::path SaveJpeg(const QueuedImage& image) {
    const std::filesystem::path path = dir_.path() / "ours.jpg";
    WriteFile(path, "", image.data, image.length);
    return path;
  }

  TempDir dir_;
  std::unique_ptr<QueuedImage> image_;
  BYTE greyMap_[256] = {};
};

TEST_F(BandCompressJpegTest, DjpegDecodesEveryFormatCloseToTheSourceWithRedAndBlueInPlace) {
  struct Case {
    const char* name;
    BYTE format;
    Picture picture;
  };
  const Case cases[] = {{"colour", kBandFormatDirect, ColourPicture(160, 96)},
                        {"inverted grey", kBandFormatGrey, GreyPicture(200, 40)},
                        {"grey-map indices", kBandFormatGreyIndex, GreyPicture(64, 64)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueuedImage* image = nullptr;
    Compress(c.picture, c.format, &image);
    ASSERT_EQ(BandImageCompress(&image->request, image->data.data()), kBandCompressed);
    // The dispatcher also answers kBandCompressed after the lossless coder, so the format and
    // encoding are what show that JPEG was chosen.
    EXPECT_EQ(image->format, kBandFormatJpeg);
    EXPECT_EQ(image->encoding, kBandEncodingJpeg);
    const ToolRun run = ::run("djpeg -pnm " + SaveJpeg(*image).string(), dir_.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // djpeg writes its warnings about damaged data to the error stream, so a sound stream leaves
    // it empty.
    EXPECT_EQ(run.err, "");
    const Picture decoded = ParsePnm(run.out);
    ASSERT_EQ(decoded.width, c.picture.width);
    ASSERT_EQ(decoded.height, c.picture.height);
    ASSERT_EQ(decoded.channels, c.picture.channels);
    const double psnr = Psnr(decoded.samples, c.picture.samples);
    // A ratio of 30 decibels stands for a mean squared error of about 65, or some 8 levels per
    // sample.
    EXPECT_GT(psnr, 30) << psnr;
    if (c.picture.channels == 3) {
      // The same check fails when red and blue are exchanged.
      EXPECT_LT(Psnr(decoded.samples, SwapRedBlue(c.picture.samples)), 20);
    }
  }
}

TEST_F(BandCompressJpegTest, StreamIsBaselineQuality83WithOptimisedTablesAsCjpegWritesIt) {
  struct Case {
    const char* name;
    BYTE format;
    Picture picture;
    int tables;  // quantisation tables; Huffman tables are twice as many
  };
  const Case cases[] = {{"colour", kBandFormatDirect, ColourPicture(160, 96), 2},
                        {"grey", kBandFormatGrey, GreyPicture(200, 40), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueuedImage* image = nullptr;
    Compress(c.picture, c.format, &image);
    ASSERT_EQ(BandImageCompress(&image->request, image->data.data()), kBandCompressed);
    const std::filesystem::path ours = SaveJpeg(*image);
    // Giving -verbose twice makes djpeg print the table contents as well as the markers, on the
    // error stream; the decoded picture is thrown away.
    const ToolRun trace =
        ::run("djpeg -verbose -verbose -outfile /dev/null " + ours.string(), dir_.path());
    ASSERT_EQ(trace.exit_code, 0) << trace.err;
    const std::string& t = trace.err;
    // Frame marker 0xc0 is baseline; 0xc1 would be extended sequential and 0xc2 progressive
    // coding.
    EXPECT_NE(t.find("Start Of Frame 0xc0"), std::string::npos) << t;
    EXPECT_EQ(t.find("Start Of Frame 0xc2"), std::string::npos);
    EXPECT_EQ(t.find("Start Of Frame 0xc1"), std::string::npos);

    // Quantisation tables: the standard ones at quality 83, in the trace's
    // rows of eight.
    for (int table = 0; table < c.tables; ++table) {
      const std::string head =
          "Define Quantization Table " + std::to_string(table) + "  precision 0";
      const std::size_t at = t.find(head);
      ASSERT_NE(at, std::string::npos) << t;
      std::vector<int> values;
      // Parsing starts on the line after the heading. Each of the eight lines is read until its
      // numbers run out, and a wrong count of values fails the comparison below.
      std::size_t line = t.find('\n', at) + 1;
      for (int row = 0; row < 8; ++row) {
        const std::size_t end = t.find('\n', line);
        std::istringstream in(t.substr(line, end - line));
        int v = 0;
        while (in >> v) values.push_back(v);
        line = end + 1;
      }
      EXPECT_EQ(values, ScaledTable(table == 1, 83)) << "table " << table;
    }
    // Tables are numbered from 0, so the next number must not appear: a grey picture has no table
    // 1, a colour picture no table 2.
    EXPECT_EQ(t.find("Define Quantization Table " + std::to_string(c.tables)), std::string::npos);

    // Huffman tables: a DC and an AC table per quantisation table, fitted to
    // this picture, so not the standard ones (whose DC luminance counts are
    // 0 1 5 1 1 1 1 1 1 0 0 0 0 0 0 0).
    int huffman = 0;
    for (std::size_t at = t.find("Define Huffman Table"); at != std::string::npos;
         at = t.find("Define Huffman Table", at + 1))
      ++huffman;
    EXPECT_EQ(huffman, 2 * c.tables);
    EXPECT_EQ(t.find("0   1   5   1   1   1   1   1"), std::string::npos) << t;

    // cjpeg with the same settings on the same picture writes the same bytes.
    const std::filesystem::path source =
        dir_.path() / (c.picture.channels == 3 ? "in.ppm" : "in.pgm");
    // cjpeg gets the upright RGB or grey samples, not the stored form, so equal output also shows
    // that the encoder restored the channel order and the grey.
    WriteFile(source,
              std::string(c.picture.channels == 3 ? "P6\n" : "P5\n") +
                  std::to_string(c.picture.width) + " " + std::to_string(c.picture.height) +
                  "\n255\n",
              c.picture.samples, c.picture.samples.size());
    const ToolRun reference =
        ::run("cjpeg -quality 83 -baseline -optimize " + source.string(), dir_.path());
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    // Only the first length bytes are the stream. Equality to the byte needs the cjpeg tool and
    // the linked libjpeg to compute alike and share their defaults.
    EXPECT_EQ(reference.out, std::string(image->data.begin(), image->data.begin() + image->length));
  }
}

TEST_F(BandCompressJpegTest, LibjpegErrorsLeaveTheImageAsItWasAndSayNothing) {
  struct Case {
    const char* name;
    BYTE format;
    Picture picture;
    bool refusingFile;
    int status;
  };
  // The limit in libjpeg is 65500 pixels a side, so 65501 is the first width refused. The colour
  // picture has two rows because ColourPicture divides by height - 1.
  const Case cases[] = {
      {"colour, work file takes no write", kBandFormatDirect, ColourPicture(160, 96), true,
       kBandStatusWorkFile},
      {"inverted grey, work file takes no write", kBandFormatGrey, GreyPicture(200, 40), true,
       kBandStatusWorkFile},
      {"grey-map indices, work file takes no write", kBandFormatGreyIndex, GreyPicture(64, 64),
       true, kBandStatusWorkFile},
      // Wider than a JPEG frame may be: libjpeg refuses to start.
      {"colour, too wide", kBandFormatDirect, ColourPicture(65501, 2), false, kBandStatusNoFit},
      {"grey, too wide", kBandFormatGrey, GreyPicture(65501, 1), false, kBandStatusNoFit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmpFileDelete(&work_);
    if (c.refusingFile) {
      // A descriptor open only for reading refuses writes, which the destination manager turns
      // into a libjpeg file-write error.
      Redirect("/dev/zero", O_RDONLY);
      GiveUpOnWriteErrors();
    }
    QueuedImage* image = nullptr;
    Compress(c.picture, c.format, &image);
    const Bytes before = image->data;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Calls the encoder directly, because the dispatcher would turn both expected statuses, work
    // file and no fit, into kBandNotCompressed.
    EXPECT_EQ(BandCompressJpeg(&work_, &image->format, image->request.bitsPerPixel,
                               image->request.width, image->request.height, &image->encoding,
                               &image->length, image->data.data(), greyMap_),
              c.status);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(image->data, before);
    EXPECT_EQ(image->format, c.format);
    // The encoding byte holds 0xEE before the call; finding it still there shows that no encoding
    // was stored.
    EXPECT_EQ(image->encoding, 0xEE);
    EXPECT_EQ(image->length, before.size());
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
  }
  // The process goes on, and the next image compresses.
  TmpFileDelete(&work_);
  QueuedImage* image = nullptr;
  Compress(GreyPicture(200, 40), kBandFormatGrey, &image);
  EXPECT_EQ(BandImageCompress(&image->request, image->data.data()), kBandCompressed);
}

TEST_F(BandCompressJpegTest, ResultNotSmallerThanTheRawImageLeavesItRaw) {
  // A column of noise: every 8x8 block holds 8 pixels of it, and codes
  // them in more bytes than they take raw.
  Picture noise{1, 1024, 1, {}};
  std::mt19937 rng(9);
  for (int i = 0; i < 1024; ++i) noise.samples.push_back(static_cast<std::uint8_t>(rng()));
  QueuedImage* image = nullptr;
  Compress(noise, kBandFormatGrey, &image);
  const Bytes before = image->data;
  // The stream is coded into the work file in full, found to be no shorter than the 1024 raw
  // bytes, and not read back over the image.
  EXPECT_EQ(BandCompressJpeg(&work_, &image->format, 8, 1, 1024, &image->encoding, &image->length,
                             image->data.data(), greyMap_),
            kBandStatusNoFit);
  EXPECT_EQ(image->data, before);
  EXPECT_EQ(image->format, kBandFormatGrey);
  EXPECT_EQ(image->length, before.size());
}

TEST_F(BandCompressJpegTest, RefusesBadArguments) {
  QueuedImage* image = nullptr;
  Compress(GreyPicture(64, 64), kBandFormatGreyIndex, &image);
  DWORD length = image->length;
  BYTE format = kBandFormatGreyIndex;
  struct Case {
    const char* name;
    BYTE format, bits;
    DWORD width, height;
    const BYTE* greyMap;
  };
  // The image has 4096 bytes, so 65 rows of 64 need 4160 and are refused; the other cases fail on
  // the format, depth, map or empty width.
  const Case cases[] = {
      {"grey-map indices without a map", kBandFormatGreyIndex, 8, 64, 64, nullptr},
      {"palette indices", kBandFormatIndex, 8, 64, 64, greyMap_},
      {"8-bit direct", kBandFormatDirect, 8, 64, 64, greyMap_},
      {"more rows than data", kBandFormatGrey, 8, 64, 65, greyMap_},
      {"empty", kBandFormatGrey, 8, 0, 64, greyMap_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    format = c.format;
    EXPECT_EQ(BandCompressJpeg(&work_, &format, c.bits, c.width, c.height, &image->encoding,
                               &length, image->data.data(), c.greyMap),
              kBandStatusBadArgument);
  }
  // The loop leaves format as kBandFormatGrey, so these arguments are valid apart from the null
  // work file, which has its own status.
  EXPECT_EQ(BandCompressJpeg(nullptr, &format, 8, 64, 64, &image->encoding, &length,
                             image->data.data(), greyMap_),
            kBandStatusWorkFile);
  EXPECT_EQ(length, image->length);
  EXPECT_EQ(image->encoding, 0xEE);
}

}  // namespace
