// JPEG pages of the TIFF writer (Compression 7, and old-style 6 in one
// strip), read back by libtiff's tools, djpeg and the TIFF page reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGWriteTesting.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstEncodeAndWriteTIFF.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/testing/TiffReadBack.h"

namespace {

using namespace jpeg_write_testing;

// Runs during static initialisation, before the tests; the comma expression gives the call a value
// that can initialise a constant.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

// TIFF tag numbers, used to look up fields in the directories that TiffReadBack parses.
constexpr uint32_t kCompression = 259, kPhotometric = 262, kFillOrder = 266, kStripOffsets = 273,
                   kRowsPerStrip = 278, kStripByteCounts = 279, kJPEGInterchangeFormat = 513,
                   kJPEGInterchangeFormatLength = 514, kJPEGRestartInterval = 515,
                   kYCbCrSubSampling = 530;

// Runs a writer to its end; its final status, or -1000 when create failed.
int run_writer(RstWrite* writer) {
  // RstEnd releases the writer when the function returns, after the status has been read.
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  if (!w) return -1000;
  // Only a result of 0 stops the loop, for a finished page as for a failed one, so the callers
  // tell the two apart by the status.
  while (w->write() != 0) {
  }
  return w->status();
}

}  // namespace

namespace {

// The two YCbCr kinds get the same samples from make_page and differ only in the chroma sampling
// asked of the encoder.
enum class Page { kGray, kRGB, kYCbCr420, kYCbCr422 };

// The switch has no default and names every enumerator; the empty string is reached only by a
// value outside the enum.
const char* name_of(Page p) {
  switch (p) {
    case Page::kGray:
      return "gray";
    case Page::kRGB:
      return "rgb";
    case Page::kYCbCr420:
      return "ycbcr420";
    case Page::kYCbCr422:
      return "ycbcr422";
  }
  return "";
}

// A test page with both sides of the comparison. The samples delivered and the samples expected
// differ where the page is YCbCr, or where a test inverts the grey.
struct JPEGPage {
  Page page;
  uint32_t width, height;
  Bytes expected;  // the page as a reader should give it back (grey or RGB)
  RstHeader header;
  Bytes pixels;  // what the source delivers
  uint32_t sampling_code;
};

// Takes the crop as the expected picture and derives the source samples from it. A YCbCr page
// converts only the copy in pixels, so expected stays RGB for readers that convert back.
JPEGPage make_page(Page p, uint32_t width, uint32_t height, uint32_t x = 900, uint32_t y = 1300) {
  JPEGPage page{p, width, height, {}, {}, {}, RstEncodeJPEGOption::kSampling11};
  const uint32_t channels = p == Page::kGray ? 1 : 3;
  page.expected = page_crop(x, y, width, height, channels);
  page.pixels = page.expected;
  const RstColorType* type = RstColorType::rgb();
  if (p == Page::kGray) type = RstColorType::gray();
  if (p == Page::kYCbCr420 || p == Page::kYCbCr422) {
    type = RstColorType::ycbcr();
    page.pixels = rgb_to_ycc(page.expected);
    // 4:2:0 halves the chroma in both directions (code 22), 4:2:2 only across the line (code 21).
    page.sampling_code =
        p == Page::kYCbCr420 ? RstEncodeJPEGOption::kSampling22 : RstEncodeJPEGOption::kSampling21;
  }
  page.header = RstHeader(width, height, 8, channels, RstEncodeType::kRaw, type);
  return page;
}

// The status starts at the same -1000 that run_writer gives for a failed create.
struct Written {
  int status = -1000;
  Bytes file;
};

// Writes one page into memory and returns status and bytes together. A rows_per_strip of 0 puts
// the whole page in one strip. The storage and the options are locals that outlive the writer,
// because run_writer ends it before returning.
Written write_page(const JPEGPage& page, uint32_t compression, uint32_t rows_per_strip,
                   uint32_t fill_order, int byte_order, int quality = 75) {
  const RstEncodeJPEGOption coding(quality, page.sampling_code);
  RstWriteTIFFOption option(300, 300, 4, rows_per_strip, &coding);
  option.set_compression(compression);
  option.fill_order = fill_order;
  option.byte_order = byte_order;
  MemoryOutputStorage out;
  Written w;
  RstRead* src = source(page.header, page.pixels);
  RstWrite* writer = RstWriteTIFF::create(src, &out, &option);
  if (writer == nullptr) src->end();  // a failed create leaves the link with us
  w.status = run_writer(writer);
  // Read only after run_writer has ended the writer, so whatever it does on release is in the
  // bytes. After a failure the bytes are those written so far.
  w.file = bytes_of(out);
  return w;
}

// The samples of a PNM file (after its four header fields).
Bytes pnm_samples(const Bytes& file) {
  // Starts behind the two magic characters and steps over width, height and maximum. For "P5",
  // "203 150" and "255" on lines of their own, the loop stops at 14 and the samples begin at 15.
  size_t at = 2;
  for (int field = 0; field < 3; ++field) {
    while (at < file.size() && std::isspace(file[at])) ++at;
    while (at < file.size() && std::isdigit(file[at])) ++at;
  }
  // Exactly one whitespace byte ends the header. Skipping more would swallow leading samples that
  // happen to have the value of a space or newline.
  ++at;
  // With a cut-off header the position can lie past the end: an empty file gives 3 against a size
  // of 0, and the result is empty.
  return at <= file.size() ? Bytes(file.begin() + static_cast<ptrdiff_t>(at), file.end()) : Bytes{};
}

// One combination of page kind, strip height, requested fill order and byte order.
struct MatrixCase {
  Page page;
  uint32_t rows_per_strip;
  uint32_t fill_order;
  int byte_order;
};

// gtest accepts only letters, digits and underscores in a parameter name and needs each name to be
// unique, so all four fields go in, as in gray_rows0_fill1_II.
std::string case_name(const testing::TestParamInfo<MatrixCase>& info) {
  const MatrixCase& c = info.param;
  return std::string(name_of(c.page)) + "_rows" + std::to_string(c.rows_per_strip) + "_fill" +
         std::to_string(c.fill_order) +
         (c.byte_order == RstTIFFTypes::kLittleEndian ? "_II" : "_MM");
}

// The full product: 4 page kinds, 3 strip heights, 2 fill orders and 2 byte orders make 48 cases.
std::vector<MatrixCase> matrix() {
  std::vector<MatrixCase> cases;
  for (Page p : {Page::kGray, Page::kRGB, Page::kYCbCr420, Page::kYCbCr422}) {
    // On the 150-row page, 0 gives one strip, 16 gives ten with 6 rows in the last, and 64 gives
    // three with 22 rows in the last.
    for (uint32_t rows : {0u, 16u, 64u}) {
      for (uint32_t fill : {1u, 2u}) {
        for (int order : {RstTIFFTypes::kLittleEndian, RstTIFFTypes::kBigEndian}) {
          cases.push_back({p, rows, fill, order});
        }
      }
    }
  }
  return cases;
}

class RstWriteTIFFJPEGMatrix : public testing::TestWithParam<MatrixCase> {};

// Writes one page and reads it by independent routes: libtiff's tools, the TIFF page reader, and
// djpeg on every strip. The directory fields are checked in between.
TEST_P(RstWriteTIFFJPEGMatrix, LibtiffAndDjpegReadThePage) {
  const MatrixCase& c = GetParam();
  // Neither side is a multiple of 8 or 16, so the right and bottom edges fall inside a JPEG block.
  const uint32_t width = 203, height = 150;
  const JPEGPage page = make_page(c.page, width, height);
  const Written w = write_page(page, 7, c.rows_per_strip, c.fill_order, c.byte_order);
  // Fatal, because every later step needs a complete file.
  ASSERT_EQ(w.status, 1);
  TempDir dir;
  const auto file = dir.path() / "page.tif";
  ASSERT_TRUE(jpeg_test_write_file(file, w.file));

  // With -D tiffinfo also reads and decompresses the image data, so damaged strips show up here
  // and not just bad tags.
  const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.err, "");

  // Decodes all strips once more into an uncompressed copy; only the exit code and messages count,
  // the copy is not compared.
  const ToolRun copy = run(
      "tiffcp -c none " + file.string() + " " + (dir.path() / "plain.tif").string(), dir.path());
  EXPECT_EQ(copy.exit_code, 0);
  EXPECT_EQ(copy.err, "");

  // tifftopnm gives grey or RGB samples; YCbCr pages go through tiff2rgba,
  // where libtiff converts them to RGB.
  std::string readable = file.string();
  if (page.header.color_type == RstColorType::ycbcr()) {
    readable = (dir.path() / "rgb.tif").string();
    // The -n option leaves out the alpha sample, so the result has three samples per pixel like
    // the expected picture.
    const ToolRun rgba = run("tiff2rgba -n -c none " + file.string() + " " + readable, dir.path());
    EXPECT_EQ(rgba.exit_code, 0);
    EXPECT_EQ(rgba.err, "");
  }
  const auto pnm = dir.path() / "page.pnm";
  const ToolRun topnm = run("tifftopnm " + readable + " > " + pnm.string(), dir.path());
  EXPECT_EQ(topnm.exit_code, 0) << topnm.err;
  const Bytes samples = pnm_samples(jpeg_test_read_file(pnm));
  // The sizes must agree before samples are compared: 203 x 150 is 30450 bytes for grey and 91350
  // for three channels.
  ASSERT_EQ(samples.size(), page.expected.size());
  // JPEG is lossy, so the samples are held to a signal-to-noise floor instead of equality.
  EXPECT_GE(jpeg_test_psnr(samples, page.expected), 30.0);

  // The TIFF page reader reads it back, YCbCr pages as YCbCr samples.
  {
    ByteArrayInputStorage storage(w.file.data(), static_cast<int64_t>(w.file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_TRUE(reader);
    EXPECT_EQ(RstHeader(*reader).color_type, page.header.color_type);
    Bytes ours;
    // Lines are joined without gaps to match the layout of the source samples; a line with padding
    // would fail the size check below.
    for (const Bytes& line : rst_test_read_all(reader.get())) {
      ours.insert(ours.end(), line.begin(), line.end());
    }
    ASSERT_EQ(ours.size(), page.pixels.size());
    EXPECT_GE(jpeg_test_psnr(ours, page.pixels), 30.0);
    EXPECT_TRUE(reports.errors().empty());
  }

  // Every strip is a JPEG stream of its own.
  TiffReadBack f;
  ASSERT_TRUE(f.parse(w.file));
  ASSERT_EQ(f.pages.size(), 1u);
  EXPECT_EQ(f.pages[0].value(kCompression), 7u);
  // Strips of JPEG data are never bit-reversed, so the page says FillOrder 1.
  EXPECT_EQ(f.pages[0].value(kFillOrder), 1u);
  if (page.header.color_type == RstColorType::ycbcr()) {
    // The field holds the horizontal factor first, then the vertical one.
    const std::vector<uint32_t> expected =
        c.page == Page::kYCbCr420 ? std::vector<uint32_t>{2, 2} : std::vector<uint32_t>{2, 1};
    EXPECT_EQ(f.pages[0].values(kYCbCrSubSampling), expected);
  } else {
    EXPECT_TRUE(f.pages[0].values(kYCbCrSubSampling).empty());
  }
  // A request for 0 rows means one strip as high as the page, which the division below needs as a
  // real, non-zero height.
  const uint32_t rows = c.rows_per_strip == 0 ? height : c.rows_per_strip;
  const auto strips = f.strips(0);
  // Rounds up, so a partial last strip counts: (150 + 15) / 16 is 10, and (150 + 63) / 64 is 3.
  ASSERT_EQ(strips.size(), (height + rows - 1) / rows);
  for (size_t i = 0; i < strips.size(); ++i) {
    SCOPED_TRACE(i);
    // djpeg sees nothing but the strip's bytes, so a strip that relied on tables kept elsewhere in
    // the file would fail to decode.
    const JPEGDjpegRun d = jpeg_test_djpeg_run(strips[i], "", dir);
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.width, width);
    // Every strip but the last has the full height. In strips of 16 rows, strip 9 starts at row
    // 144 and must code 6 rows, not 16 padded ones.
    EXPECT_EQ(d.height, std::min<uint32_t>(rows, height - rows * static_cast<uint32_t>(i)));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, RstWriteTIFFJPEGMatrix, testing::ValuesIn(matrix()), case_name);

}  // namespace

namespace {

// A JPEG stream's frame components' sampling factor bytes.
std::vector<uint8_t> frame_sampling(const Bytes& s) {
  // Starts behind the two-byte SOI marker and goes from segment to segment; anything that does not
  // begin with 0xFF ends the walk with an empty result.
  for (size_t i = 2; i + 4 <= s.size() && s[i] == 0xFF;) {
    // The big-endian length counts its own two bytes but not the marker, which is why the step to
    // the next segment adds 2.
    const size_t length = (size_t{s[i + 2]} << 8) | s[i + 3];
    // Only a baseline frame header (SOF0) is recognised; a stream with another frame type gives an
    // empty list, which fails the comparisons of the callers.
    if (s[i + 1] == 0xC0 && i + 2 + length <= s.size()) {
      std::vector<uint8_t> out;
      // The component count is at offset 9 from the marker, followed by three bytes per component:
      // id, sampling, table. Sampling bytes are therefore at offsets 11, 14 and 17, with the
      // horizontal factor in the high four bits.
      for (size_t k = 0; k < s[i + 9]; ++k) out.push_back(s[i + 11 + 3 * k]);
      return out;
    }
    i += 2 + length;
  }
  return {};
}

// The restart interval of a stream's DRI segment, or -1.
int restart_interval(const Bytes& s) {
  // Six bytes are needed because a DRI segment is marker, length and a two-byte interval: FF DD 00
  // 04 00 08 gives 8.
  for (size_t i = 2; i + 6 <= s.size() && s[i] == 0xFF;) {
    if (s[i + 1] == 0xDD) return (s[i + 4] << 8) | s[i + 5];
    // Entropy-coded data follows the scan header and cannot be walked as segments, so the search
    // ends there.
    if (s[i + 1] == 0xDA) break;
    i += 2 + ((size_t{s[i + 2]} << 8) | s[i + 3]);
  }
  return -1;
}

TEST(RstWriteTIFFJPEGTest, OnlyYCbCrPagesAreSubSampled) {
  // Whatever the coding option's code, grey and RGB strips are coded with
  // every component at full size, and no YCbCrSubSampling is written.
  TempDir dir;
  for (Page p : {Page::kGray, Page::kRGB}) {
    for (uint32_t code : {RstEncodeJPEGOption::kSampling22, RstEncodeJPEGOption::kSampling41}) {
      SCOPED_TRACE(testing::Message() << name_of(p) << " " << std::hex << code);
      // 40 rows in strips of 16 give three strips, the last with 8 rows, and each one's frame
      // header is checked.
      JPEGPage page = make_page(p, 96, 40);
      page.sampling_code = code;
      const Written w = write_page(page, 7, 16, 1, RstTIFFTypes::kLittleEndian);
      ASSERT_EQ(w.status, 1);
      TiffReadBack f;
      ASSERT_TRUE(f.parse(w.file));
      EXPECT_TRUE(f.pages[0].values(kYCbCrSubSampling).empty());
      // 0x11 is a factor of 1 in both directions: one such byte for grey, three for RGB.
      const std::vector<uint8_t> full =
          p == Page::kGray ? std::vector<uint8_t>{0x11} : std::vector<uint8_t>{0x11, 0x11, 0x11};
      for (const auto& strip : f.strips(0)) EXPECT_EQ(frame_sampling(strip), full);
      const auto file = dir.path() / "page.tif";
      ASSERT_TRUE(jpeg_test_write_file(file, w.file));
      const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
      EXPECT_EQ(info.exit_code, 0);
      EXPECT_EQ(info.err, "");
    }
  }
}

TEST(RstWriteTIFFJPEGTest, TheCodingOptionGivesQualityAndSampling) {
  // Quality 30 codes smaller strips than the default 75; a 4:2:2 option
  // gives 4:2:2 strips and YCbCrSubSampling (2, 1).
  const JPEGPage page = make_page(Page::kYCbCr422, 96, 48);
  // Both files code the same samples as a single strip, so quality is the only difference between
  // them.
  const Written low = write_page(page, 7, 0, 1, RstTIFFTypes::kLittleEndian, 30);
  const Written normal = write_page(page, 7, 0, 1, RstTIFFTypes::kLittleEndian, 75);
  ASSERT_EQ(low.status, 1);
  ASSERT_EQ(normal.status, 1);
  TiffReadBack a, b;
  ASSERT_TRUE(a.parse(low.file));
  ASSERT_TRUE(b.parse(normal.file));
  // Compares the coded strips, not the files, so directory bytes have no part in the result.
  EXPECT_LT(a.strips(0)[0].size(), b.strips(0)[0].size());
  // 0x21 gives luma twice the chroma resolution across and the same resolution down, the
  // counterpart of (2, 1) in the directory.
  EXPECT_EQ(frame_sampling(b.strips(0)[0]), (std::vector<uint8_t>{0x21, 0x11, 0x11}));
  EXPECT_EQ(b.pages[0].values(kYCbCrSubSampling), (std::vector<uint32_t>{2, 1}));

  // Without a coding option: quality 75 and 4:2:0 for YCbCr.
  RstWriteTIFFOption option(300, 300, 4);
  MemoryOutputStorage out;
  ASSERT_EQ(run_writer(RstWriteTIFF::create(source(page.header, page.pixels), &out, &option)), 1);
  TiffReadBack c;
  ASSERT_TRUE(c.parse(bytes_of(out)));
  EXPECT_EQ(frame_sampling(c.strips(0)[0]), (std::vector<uint8_t>{0x22, 0x11, 0x11}));
  EXPECT_EQ(c.pages[0].values(kYCbCrSubSampling), (std::vector<uint32_t>{2, 2}));
  // The default coding must be as long as an explicit quality 75 with 4:2:0. The lambda uses
  // EXPECT_TRUE because gtest's fatal assertions cannot be used in a function that returns a
  // value.
  EXPECT_EQ(c.strips(0)[0].size(), [&] {
    JPEGPage p420 = page;
    p420.sampling_code = RstEncodeJPEGOption::kSampling22;
    TiffReadBack d;
    EXPECT_TRUE(d.parse(write_page(p420, 7, 0, 1, RstTIFFTypes::kLittleEndian, 75).file));
    return d.strips(0)[0].size();
  }());
}

// One old-style page; gray_reverse asks for a source whose grey samples count 0 as white.
struct OldStyleCase {
  const char* name;
  Page page;
  bool gray_reverse;
};

// Checks that the strip fields and the interchange fields name the same bytes, and that those
// bytes alone form a decodable JPEG stream.
TEST(RstWriteTIFFJPEGTest, OldStylePagesHoldOneInterchangeStream) {
  TempDir dir;
  const OldStyleCase cases[] = {
      {"grey", Page::kGray, false},
      {"grey, 0 white", Page::kGray, true},
      {"RGB", Page::kRGB, false},
      {"YCbCr 4:2:0", Page::kYCbCr420, false},
  };
  for (const OldStyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t width = 120, height = 70;
    JPEGPage page = make_page(c.page, width, height);
    if (c.gray_reverse) {
      // The page is stored as grey with 0 black: the writer inverts it.
      page.header.color_type = RstColorType::gray_reverse();
      // The expected picture is left alone: a black pixel is delivered as 255 here and must come
      // back from the file as 0.
      for (uint8_t& v : page.pixels) v = static_cast<uint8_t>(255 - v);
    }
    // 0 rows per strip asks for a single strip, the one layout that Compression 6 accepts.
    const Written w = write_page(page, 6, 0, 1, RstTIFFTypes::kBigEndian);
    ASSERT_EQ(w.status, 1);
    TiffReadBack f;
    ASSERT_TRUE(f.parse(w.file));
    const TiffReadBack::Directory& d = f.pages[0];
    EXPECT_EQ(d.value(kCompression), 6u);
    // 1 is grey with 0 black, 2 is RGB and 6 is YCbCr. The inverted grey page must also say 1, as
    // its samples were turned round before coding.
    EXPECT_EQ(d.value(kPhotometric), c.page == Page::kGray ? 1u : c.page == Page::kRGB ? 2u : 6u);
    ASSERT_EQ(d.values(kStripOffsets).size(), 1u);
    const uint32_t offset = d.value(kStripOffsets);
    const uint32_t length = d.value(kStripByteCounts);
    EXPECT_EQ(d.value(kJPEGInterchangeFormat), offset);
    EXPECT_EQ(d.value(kJPEGInterchangeFormatLength), length);
    // The stream runs from SOI to EOI, exactly over the strip.
    ASSERT_LE(uint64_t{offset} + length, w.file.size());
    // The check above keeps both iterators inside the file; it adds in 64 bits, so a large offset
    // and length cannot wrap round.
    const Bytes stream(w.file.begin() + offset, w.file.begin() + offset + length);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);
    EXPECT_EQ(stream[stream.size() - 2], 0xFF);
    EXPECT_EQ(stream[stream.size() - 1], 0xD9);
    // The directory must repeat the interval that the stream's own DRI segment sets.
    EXPECT_EQ(static_cast<int>(d.value(kJPEGRestartInterval)), restart_interval(stream));
    const JPEGDjpegRun run_djpeg = jpeg_test_djpeg_run(stream, "", dir);
    ASSERT_EQ(run_djpeg.exit_code, 0);
    EXPECT_EQ(run_djpeg.err, "");
    ASSERT_EQ(run_djpeg.samples.size(), page.expected.size());
    // Grey and YCbCr streams are JFIF: djpeg gives grey or RGB. The RGB
    // page's stream holds RGB components as they are; read it as stored.
    Bytes decoded = run_djpeg.samples;
    // The first run still checks the unchanged RGB stream for errors and size; only the samples
    // for the comparison come from this second run.
    if (c.page == Page::kRGB) {
      decoded = jpeg_test_djpeg_run(jpeg_test_as_stored_components(stream), "", dir).samples;
    }
    EXPECT_GE(jpeg_test_psnr(decoded, page.expected), 30.0);
    // The TIFF page reader reads the one strip: the picture (YCbCr pages
    // as YCbCr samples).
    {
      ByteArrayInputStorage storage(w.file.data(), static_cast<int64_t>(w.file.size()));
      std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
      ASSERT_TRUE(reader);
      Bytes ours;
      for (const Bytes& line : rst_test_read_all(reader.get())) {
        ours.insert(ours.end(), line.begin(), line.end());
      }
      // The reversed grey page is compared with expected, not with its delivered samples, because
      // the file holds it with 0 black.
      const Bytes& want = c.page == Page::kYCbCr420 ? page.pixels : page.expected;
      ASSERT_EQ(ours.size(), want.size());
      EXPECT_GE(jpeg_test_psnr(ours, want), 30.0);
    }
    const auto file = dir.path() / "old.tif";
    ASSERT_TRUE(jpeg_test_write_file(file, w.file));
    // libtiff reads the page; it warns about every old-style JPEG page (and
    // guesses YCbCr for three components, as old writers mislabelled them).
    const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
    EXPECT_EQ(info.exit_code, 0);
    // Each line on the error output must be a warning, so a real libtiff error fails the test even
    // if the tool exits with 0.
    std::istringstream lines(info.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.find("Warning"), std::string::npos) << line;
    }
  }
}

TEST(RstWriteTIFFJPEGTest, OldStyleJPEGIsOneStrip) {
  RstTestReportScope reports;
  const JPEGPage page = make_page(Page::kGray, 40, 40);
  // 40 rows at 16 per strip would need three strips, which old-style JPEG refuses.
  const Written w = write_page(page, 6, 16, 1, RstTIFFTypes::kLittleEndian);
  EXPECT_TRUE(
      reports.has_error(-50,
                        "RstWriteTIFF::valid_option() - not supported multiple strips in JPEG "
                        "compression(Compression=6)."));
  // Only success is ruled out; the report above is what pins down the reason.
  EXPECT_NE(w.status, 1);
}

// Runs out of storage in the middle of a second page and checks that the file still parses with
// the first page as its only one.
TEST(RstWriteTIFFJPEGTest, AFailingStripFailsThePageAndKeepsTheFileBeforeIt) {
  TempDir dir;
  const JPEGPage first = make_page(Page::kYCbCr420, 80, 48);
  const JPEGPage second = make_page(Page::kRGB, 300, 200, 100, 100);
  const RstEncodeJPEGOption coding(75, RstEncodeJPEGOption::kSampling22);
  const RstWriteTIFFOption option(200, 200, 4, 16, &coding);
  // Room for the first page and part of the second.
  MemoryOutputStorage alone;
  // Writes the first page by itself only to learn its size, from which the short buffer below is
  // measured.
  ASSERT_EQ(run_writer(RstWriteTIFF::create(source(first.header, first.pixels), &alone, &option)),
            1);
  std::vector<uint8_t> buffer(static_cast<size_t>(alone.size()) + 3000);
  ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
  {
    RstTestReportScope reports;
    // Declared after the report scope and so destroyed before it: the manager finishes the IFD
    // chain when this block closes, ahead of the parsing below, and any report it makes is still
    // caught.
    std::unique_ptr<RstWriteTIFFMultiPageManager> m(
        RstWriteTIFFMultiPageManager::create(&out, 0, RstTIFFTypes::kLittleEndian));
    ASSERT_EQ(
        run_writer(RstWriteTIFF::create(source(first.header, first.pixels), m.get(), &option)), 1);
    const int status =
        run_writer(RstWriteTIFF::create(source(second.header, second.pixels), m.get(), &option));
    // The failure may surface at different points of the page, so any status of 0 or less will do.
    EXPECT_LE(status, 0);
    EXPECT_LE(reports.last_error(), 0);
  }
  // Cuts off the unused end of the buffer, leaving the bytes the storage counts as written.
  buffer.resize(static_cast<size_t>(out.size()));
  TiffReadBack f;
  ASSERT_TRUE(f.parse(buffer));
  // Counts the pages reachable through the IFD links, so a link left pointing at the failed page
  // would show here.
  EXPECT_EQ(f.pages.size(), 1u);
  const auto file = dir.path() / "kept.tif";
  ASSERT_TRUE(jpeg_test_write_file(file, buffer));
  const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.err, "");
}

}  // namespace

namespace {

TEST(RstWriteTIFFJPEGTest, AnInputThatEndsEarlyFailsThePage) {
  // With one strip the input ends inside it; with strips of 16 the first is complete and the
  // second gets 9 of its rows. Both must end in the same status.
  for (uint32_t rows : {0u, 16u}) {
    SCOPED_TRACE(rows);
    RstTestReportScope reports;
    const JPEGPage page = make_page(Page::kGray, 64, 40);
    RstTestSource::Config config;
    config.header = page.header;
    config.lines = lines_of(page.pixels, 64, 40, 1);
    // The header still promises 40 lines, but the source now delivers 25.
    config.lines.resize(25);
    const RstEncodeJPEGOption coding(75, RstEncodeJPEGOption::kSampling11);
    const RstWriteTIFFOption option(200, 200, 4, rows, &coding);
    MemoryOutputStorage out;
    const int status =
        run_writer(RstWriteTIFF::create(RstTestSource::create(std::move(config)), &out, &option));
    EXPECT_EQ(status, -12);
    EXPECT_TRUE(reports.has_error(-12, "RstPushWriteJPEG::input_ended() - input ended early."));
  }
}

}  // namespace

namespace {

TEST(RstWriteTIFFJPEGTest, LayoutsTheEncoderCannotCodeAreRefusedAtCreate) {
  // Each header has one property the encoder cannot take: four CMYK channels, 12-bit samples, or
  // 8-bit indexes into a colormap.
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"CMYK", RstHeader(16, 8, 8, 4, RstEncodeType::kRaw, RstColorType::cmyk())},
      {"12 bits", RstHeader(16, 8, 12, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"palette", RstHeader(16, 8, 8, 1, RstEncodeType::kRaw, RstColorType::rgb(),
                            make_counted<RstColormap>(8, 3, 256))},
  };
  for (uint32_t compression : {6u, 7u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " " << compression);
      RstTestReportScope reports;
      RstTestLog log;
      // The log records what happens to the source, so the test can see who released it.
      RstRead* src = RstTestSource::create(c.header, &log);
      RstWriteTIFFOption option(200, 200, 4);
      option.set_compression(compression);
      MemoryOutputStorage out;
      EXPECT_EQ(RstWriteTIFF::create(src, &out, &option), nullptr);
      EXPECT_TRUE(reports.has_error(-3, "RstEncodeAndWriteTIFF::create()"));
      // A refused create leaves the source with the caller. It must still be alive here, and end()
      // below is the one release.
      EXPECT_EQ(log.count("source", "deleted"), 0);
      src->end();
    }
  }
}

}  // namespace
