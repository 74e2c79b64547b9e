// The image information over files made by the independent tools (libtiff,
// ImageMagick, libjpeg-turbo, exiftool, netpbm) and the EDMICS files built
// here: format, names, image header and resolution of each, the page walk
// of a multi-page TIFF, and the storage's position on every way out.
#include "preview/pivlen/RstImageInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/jpeg/codec/testing/JPEGTestSupport.h"
#include "raster/jpeg/testing/JPEGSegments.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/testing/RstBilevelTestFiles.h"
#include "raster/tiff/testing/TiffTestFile.h"

namespace {

// Registers the formats during static initialisation, before a test runs. The comma operator
// discards the call's result and leaves true as the value.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Info = std::unique_ptr<RstImageInfo>;

// A small PBM page and colour and grey pictures for the tools.
RstTestPnm bilevel() { return rst_bilevel_test::page(64, 40, 7); }
// 24 x 16 with three samples, and 20 x 12 with one for the grey picture below; the sizes expected
// in kFiles repeat these numbers.
RstTestPnm color() { return jpeg_test_photo(24, 16, 3, 5); }
RstTestPnm gray() { return jpeg_test_photo(20, 12, 1, 6); }
// Four colours only, so that the tools write a colour map.
RstTestPnm four_colors() {
  // Ten rows of 36 bytes: 12 pixels of three samples each.
  std::vector<RstTestPnm::Row> rows(10, RstTestPnm::Row(3 * 12));
  const uint8_t colors[4][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 0}};
  // The colour changes every three pixels and shifts by one on each row. Pixel x = 7, y = 3 takes
  // (2 + 3) % 4 = 1, the green.
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 12; ++x)
      for (uint32_t c = 0; c < 3; ++c) rows[y][3 * x + c] = colors[(x / 3 + y) % 4][c];
  return RstTestPnm::ppm(12, std::move(rows));
}

// One file of the table: how it is made, and what the information says.
struct FileCase {
  // Also the key of the made file in files_, so it has to be unique; other tests ask for files by
  // this text.
  const char* name;
  const char* source;   // "bilevel", "color", "gray", "four", or "" (built in code)
  // The steps are separated by "&&". A step with an upper-case word such as STRIP_APP0 is carried
  // out in SetUpTestSuite instead of by a tool.
  const char* command;  // {in} is the source file, {out} the file made
  int32_t format;
  const char* format_name;
  const char* compression;
  const char* color_space;
  uint32_t width, height, bits, samples;
  // The expected dots per inch, with 0 where the file states no usable resolution.
  int32_t x, y;
};

// Densities per centimetre are expected times 2.54 and rounded: 118 gives 299.72, so 300, and 59
// gives 149.86, so 150. Those per metre go times 0.0254: 5906 gives 150.01, so 150. The JPEG
// without JFIF expects 0 x 0, as its probe takes no resolution.
const FileCase kFiles[] = {
    {"tiffcp G4", "bilevel",
     "pnmtotiff -none -miniswhite {in} > {out}.raw.tif && tiffcp -c g4 {out}.raw.tif {out}", 0,
     "TIFF", "MMR", "default_gray_reverse", 64, 40, 1, 1, 0, 0},
    {"tiffcp LZW colour", "color",
     "pnmtotiff -none {in} > {out}.raw.tif && tiffcp -c lzw {out}.raw.tif {out}", 0, "TIFF", "LZW",
     "default_rgb", 24, 16, 8, 3, 0, 0},
    {"ImageMagick 300/1 per inch", "color",
     "convert-im6.q16 {in} -density 300 -units PixelsPerInch -compress None tiff:{out}", 0, "TIFF",
     "Raw", "default_rgb", 24, 16, 8, 3, 300, 300},
    {"ImageMagick 118.11 per centimetre", "gray",
     "convert-im6.q16 {in} -density 118.11 -units PixelsPerCentimeter -compress RLE tiff:{out}", 0,
     "TIFF", "PackBits", "default_gray", 20, 12, 8, 1, 300, 300},
    {"ImageMagick, unit 1", "gray",
     "convert-im6.q16 {in} -density 300 -units PixelsPerInch tiff:{out} && tiffset -s 296 1 {out}",
     0, "TIFF", "Raw", "default_gray", 20, 12, 8, 1, 0, 0},
    {"cjpeg JFIF per inch", "color",
     "cjpeg -outfile {out} {in} && exiftool -q -overwrite_original -JFIF:XResolution=300 "
     "-JFIF:YResolution=300 -JFIF:ResolutionUnit=inches {out}",
     1, "JFIF", "JPEG", "default_ycbcr", 24, 16, 8, 3, 300, 300},
    {"cjpeg JFIF grey per centimetre", "gray",
     "cjpeg -outfile {out} {in} && exiftool -q -overwrite_original -JFIF:XResolution=118 "
     "-JFIF:YResolution=59 -JFIF:ResolutionUnit=cm {out}",
     1, "JFIF", "JPEG", "default_gray", 20, 12, 8, 1, 300, 150},
    {"cjpeg without JFIF", "color", "cjpeg -outfile {out} {in} && STRIP_APP0 {out}", 1, "JFIF",
     "JPEG", "Unknown", 24, 16, 8, 3, 0, 0},
    {"exiftool Exif JPEG", "color",
     "cjpeg -outfile {out} {in} && STRIP_APP0 {out} && exiftool -q -overwrite_original "
     "-IFD0:XResolution=200 -IFD0:YResolution=100 -IFD0:ResolutionUnit=inches "
     "-ExifIFD:DateTimeOriginal='2021:02:03 04:05:06' {out}",
     9, "EXIF", "JPEG", "default_ycbcr", 24, 16, 8, 3, 200, 100},
    {"ppmtobmp, 11811 per metre", "color", "ppmtobmp {in} > {out} && BMP_DENSITY {out}", 4,
     "WindowsBitmap", "Raw", "default_rgb", 24, 16, 8, 3, 300, 300},
    {"cjpeg with a fax segment", "gray", "cjpeg -outfile {out} {in} && ADD_G3FAX {out}", 2,
     "JPEG_FAX", "JPEG", "icc_lstar", 20, 12, 8, 1, 200, 200},
    {"ppmtobmp", "color", "ppmtobmp {in} > {out}", 4, "WindowsBitmap", "Raw", "default_rgb", 24, 16,
     8, 3, 0, 0},
    {"ImageMagick BMP, 11811 per metre", "four",
     "convert-im6.q16 {in} -density 300 -units PixelsPerInch -type Palette bmp3:{out}", 4,
     "WindowsBitmap", "Raw", "Index Color", 12, 10, 4, 1, 300, 300},
    {"pnmtopng, metre unit", "gray", "pnmtopng -size '11811 5906 1' {in} > {out}", 6, "PNG",
     "FLATE", "default_gray", 20, 12, 8, 1, 300, 150},
    {"pnmtopng, no unit", "gray", "pnmtopng -size '300 300 0' {in} > {out}", 6, "PNG", "FLATE",
     "default_gray", 20, 12, 8, 1, 0, 0},
    {"pnmtorast colour", "color", "pnmtorast -standard {in} > {out}", 3, "SunRaster", "Raw",
     "default_rgb", 24, 16, 8, 3, 0, 0},
    {"pnmtorast run-length, colour map", "four", "pnmtorast -rle {in} > {out}", 3, "SunRaster",
     "ByteEncode", "Index Color", 12, 10, 8, 1, 0, 0},
    {"ppmtogif", "four", "ppmtogif {in} > {out}", 7, "GIF", "LZW", "Index Color", 12, 10, 8, 1, 0,
     0},
    {"ImageMagick CALS", "bilevel",
     "convert-im6.q16 {in} -density 200 -units PixelsPerInch cals:{out}", 5, "CALSRasterType1",
     "MMR", "default_gray_reverse", 64, 40, 1, 1, 200, 200},
    {"EDMICS MMR", "", "", 8, "EDMICS-MMR", "MMR", "default_gray_reverse", 96, 40, 1, 1, 0, 0},
    {"EDMICS RLC", "", "", 13, "EDMICS-RLC", "RLC", "default_gray_reverse", 301, 47, 1, 1, 0, 0},
};

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again and the loop ends.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The files of kFiles, made once for the whole suite.
class RstImageInfoTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite: saves the source pictures, then makes each file
  // of the table and keeps its bytes in memory. A failed step does not stop the suite here; the
  // file is just not recorded.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    files_ = new std::map<std::string, Bytes>;
    const std::map<std::string, RstTestPnm> sources = {
        {"bilevel", bilevel()}, {"color", color()}, {"gray", gray()}, {"four", four_colors()}};
    for (const auto& [name, image] : sources) {
      // The extension follows the kind of picture. The same choice is made again below when the
      // input path is built, and the two have to agree.
      image.save((dir_->path() / (name + (name == "bilevel" ? ".pbm"
                                          : name == "gray"  ? ".pgm"
                                                            : ".ppm")))
                     .string());
    }
    int n = 0;
    for (const FileCase& c : kFiles) {
      const std::string source = c.source;
      // The EDMICS rows have no source picture; their bytes are put together after the loop.
      if (source.empty()) continue;
      const std::string in = (dir_->path() / (source + (source == "bilevel" ? ".pbm"
                                                        : source == "gray"  ? ".pgm"
                                                                            : ".ppm")))
                                 .string();
      // Numbered names f0, f1 and so on keep the outputs apart, and with them the intermediate
      // files named after {out}.
      const std::string out = (dir_->path() / ("f" + std::to_string(n++))).string();
      std::string cmd = c.command;
      // Every step runs; the steps in code come between the tool runs.
      std::vector<std::string> steps;
      std::stringstream split(cmd);
      // Splitting at each single '&' turns "a && b" into "a ", an empty piece and " b"; the empty
      // piece is dropped. A command therefore cannot use '&' for anything else.
      for (std::string step; std::getline(split, step, '&');) {
        if (!step.empty() && step != " ") steps.push_back(step);
      }
      bool ok = true;
      for (std::string step : steps) {
        // {out} and {in} are filled in for each step, so a step done in code may carry them too,
        // though it uses only the variable out.
        replace_all(step, "{out}", out);
        replace_all(step, "{in}", in);
        if (step.find("STRIP_APP0") != std::string::npos) {
          // Drops the segments with marker 0xE0, APP0, where JFIF keeps its header, so that the
          // JFIF probe no longer takes the file.
          const Bytes stripped = jpeg_without(jpeg_test_read_file(out), {0xE0});
          ok = ok && jpeg_test_write_file(out, stripped);
          continue;
        }
        if (step.find("ADD_G3FAX") != std::string::npos) {
          // The fax segment first: "G3FAX", a zero byte, version 1994 and
          // 200 dots per inch, big-endian.
          Bytes s = jpeg_without(jpeg_test_read_file(out), {0xE0});
          // The length 12 counts its own two bytes, the six of "G3FAX" with its zero, two for
          // 0x07CA = 1994 and two for 200. APP0 has been removed above because the JFIF probe
          // comes before the fax probe and would win.
          const Bytes app1 = {0xFF, 0xE1, 0, 12, 'G', '3', 'F', 'A', 'X', 0, 0x07, 0xCA, 0, 200};
          // Inserted behind the two-byte start-of-image marker, which has to stay first in the
          // stream.
          s.insert(s.begin() + 2, app1.begin(), app1.end());
          ok = ok && s.size() > 2 && jpeg_test_write_file(out, s);
          continue;
        }
        if (step.find("BMP_DENSITY") != std::string::npos) {
          // 11811 pixels per metre in both directions of the information
          // header.
          Bytes b = jpeg_test_read_file(out);
          // The second field starts at offset 42 and is four bytes long, so its last byte is at
          // 45.
          ok = ok && b.size() > 46;
          for (size_t at : {38u, 42u}) {
            // Least significant byte first: 11811 is 0x2E23, stored as 23 2E 00 00.
            for (int i = 0; ok && i < 4; ++i) b[at + i] = uint8_t(11811u >> (8 * i));
          }
          ok = ok && jpeg_test_write_file(out, b);
          continue;
        }
        // Once ok is false the && keeps further tools from running.
        ok = ok && run(step, dir_->path()).exit_code == 0;
      }
      // Only a file whose steps all succeeded is recorded. For the others file() returns empty
      // bytes, and the test that needs them fails with a message.
      if (ok) (*files_)[c.name] = jpeg_test_read_file(out);
    }
    (*files_)["EDMICS MMR"] =
        rst_bilevel_test::concat(rst_bilevel_test::mmr_header(96, 40), Bytes(64, 0x55));
    // The coded page has the same 301 x 47 size that the file's header states and the table
    // expects.
    const RstTestPnm page = rst_bilevel_test::page(301, 47, 11);
    (*files_)["EDMICS RLC"] = rst_bilevel_test::rlc_sane(301, 47, rst_bilevel_test::rlc_code(page));
  }
  // Frees what SetUpTestSuite made, after the last test of the suite.
  static void TearDownTestSuite() {
    delete files_;
    delete dir_;
  }
  static const Bytes& file(const std::string& name) {
    // Returned by reference for an unknown or failed name, so it has to outlive the call. Tests
    // assert that the bytes are not empty before they use them.
    static const Bytes none;
    auto it = files_->find(name);
    return it == files_->end() ? none : it->second;
  }
  static std::string path(const std::string& name) { return (dir_->path() / name).string(); }

  // Static, because the suite set-up runs without a fixture object and each test gets a fixture of
  // its own.
  static TempDir* dir_;
  static std::map<std::string, Bytes>* files_;
};
TempDir* RstImageInfoTest::dir_ = nullptr;
std::map<std::string, Bytes>* RstImageInfoTest::files_ = nullptr;

// identify's width and height of a file; empty when it fails.
std::vector<uint32_t> identify_size(const Bytes& bytes, const TempDir& dir) {
  // A fixed name, overwritten by each call, so the result has to be read before the next call.
  const auto p = dir.path() / "identify.in";
  if (!jpeg_test_write_file(p, bytes)) return {};
  const ToolRun r = run("identify -format '%w %h\\n' '" + p.string() + "'", dir.path());
  if (r.exit_code != 0) return {};
  std::stringstream s(r.out);
  uint32_t w = 0, h = 0;
  // Both numbers have to be read; output without them counts as a failure.
  if (!(s >> w >> h)) return {};
  return {w, h};
}

// The colour-space name of tiffinfo's Photometric Interpretation of a TIFF
// file; empty when tiffinfo fails or names another.
std::string tiffinfo_color_space(const Bytes& bytes, const TempDir& dir) {
  const auto p = dir.path() / "tiffinfo.tif";
  if (!jpeg_test_write_file(p, bytes)) return {};
  const ToolRun r = run("tiffinfo '" + p.string() + "'", dir.path());
  // Maps tiffinfo's wording to the names that color_space_name gives, which makes the two directly
  // comparable.
  const std::map<std::string, std::string> names = {{"min-is-white", "default_gray_reverse"},
                                                    {"min-is-black", "default_gray"},
                                                    {"RGB color", "default_rgb"}};
  for (const auto& [photometric, name] : names) {
    // The line end is part of the search, so the whole value has to match and not just its
    // beginning. The exit code is not looked at: output without such a line gives the empty
    // string.
    if (r.out.find("Photometric Interpretation: " + photometric + "\n") != std::string::npos)
      return name;
  }
  return {};
}

// Takes every row of kFiles through create, compares the info with the row, and then lets
// independent tools confirm the expected numbers themselves.
TEST_F(RstImageInfoTest, FilesOfTheToolsGiveTheirFormatNamesHeaderAndResolution) {
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.name);
    const Bytes& bytes = file(c.name);
    // Tells a missing or failing tool apart from a wrong answer of the probes.
    ASSERT_FALSE(bytes.empty()) << "the tools did not make the file: " << c.command;
    ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
    // Within this scope reports are collected instead of thrown, so the test can check that a good
    // file causes none.
    RstTestReportScope reports;
    Info info(RstImageInfo::create(&storage, 1));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(reports.errors().empty());
    // The probes have moved the storage, and the guard in create has put it back to 0.
    EXPECT_EQ(storage.tell(), 0);
    EXPECT_EQ(info->format().value(), c.format);
    EXPECT_EQ(info->format_name(), c.format_name);
    EXPECT_EQ(info->compression_name(), c.compression);
    EXPECT_EQ(info->color_space_name(), c.color_space);
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    EXPECT_EQ(info->bits_per_sample, c.bits);
    EXPECT_EQ(info->samples_per_pixel, c.samples);
    EXPECT_EQ(info->x_resolution, c.x);
    EXPECT_EQ(info->y_resolution, c.y);
    EXPECT_NE(info->private_header(), nullptr);
    EXPECT_EQ(info->storage(), &storage);
    // The storage stays the caller's and usable (a Sun raster reader made
    // for its header does not take it).
    EXPECT_FALSE(storage.fail());
    // The first call really probes, as create leaves the count open for these formats; the storage
    // has to be back at 0 after it as well.
    EXPECT_EQ(info->page_count(), 1);
    EXPECT_EQ(storage.tell(), 0);
    // A page above 1 of a one-page file is no page at all.
    EXPECT_EQ(RstImageInfo::create(&storage, 2), nullptr);
    // Page 2 is refused without a report: it counts as no match, not as an error.
    EXPECT_TRUE(reports.errors().empty());
    // The EDMICS files are built in code, and no outside tool is asked about them.
    if (std::string(c.source).empty()) continue;
    if (c.format == RstImageFormat::kTIFF) {
      EXPECT_EQ(tiffinfo_color_space(bytes, *dir_), c.color_space) << "tiffinfo";
    }
    // The size as ImageMagick reads it.
    const std::vector<uint32_t> size = identify_size(bytes, *dir_);
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(size.size(), 2u) << "identify";
    EXPECT_EQ(size[0], c.width);
    EXPECT_EQ(size[1], c.height);
  }
}

// tiffinfo's "Image Width: w Image Length: h" of each directory.
std::vector<std::pair<uint32_t, uint32_t>> tiffinfo_sizes(const std::string& path,
                                                          const TempDir& dir) {
  const ToolRun r = run("tiffinfo '" + path + "'", dir.path());
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  std::stringstream s(r.out);
  for (std::string line; std::getline(s, line);) {
    unsigned w = 0, h = 0;
    // The leading space of the pattern matches any white space. Only a line that yields both
    // numbers counts, so there is one entry for each directory printed.
    if (std::sscanf(line.c_str(), " Image Width: %u Image Length: %u", &w, &h) == 2)
      sizes.emplace_back(w, h);
  }
  return sizes;
}

// Joins three pages of different sizes into one file, so that a wrong page shows in its width and
// height, and reads each of them by number.
TEST_F(RstImageInfoTest, PagesOfAThreePageTIFF) {
  const std::string pages[] = {path("p1.tif"), path("p2.tif"), path("p3.tif")};
  const uint32_t widths[] = {16, 24, 40};
  for (int k = 0; k < 3; ++k) {
    // The height is half the width: 16 x 8, 24 x 12 and 40 x 20.
    const RstTestPnm image = rst_bilevel_test::page(widths[k], widths[k] / 2, k + 1);
    ASSERT_TRUE(image.save(pages[k] + ".pbm"));
    ASSERT_EQ(
        run("pnmtotiff -none '" + pages[k] + ".pbm' > '" + pages[k] + "'", dir_->path()).exit_code,
        0);
  }
  const std::string multi = path("multi.tif");
  ASSERT_EQ(
      run("tiffcp -c g4 '" + pages[0] + "' '" + pages[1] + "' '" + pages[2] + "' '" + multi + "'",
          dir_->path())
          .exit_code,
      0);
  const auto sizes = tiffinfo_sizes(multi, *dir_);
  // Makes sure that the tool wrote three directories before the sizes are used as the expected
  // values.
  ASSERT_EQ(sizes.size(), 3u) << "tiffinfo";
  const Bytes bytes = jpeg_test_read_file(multi);
  ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
  RstTestReportScope reports;
  // Goes one page past the end: page 4 has to give null, and the check behind the loop shows that
  // this causes no report.
  for (unsigned page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    storage.seek(3);
    storage.seek(0);
    Info info(RstImageInfo::create(&storage, page));
    EXPECT_EQ(storage.tell(), 0);
    if (page == 4) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->format().is_tiff());
    EXPECT_EQ(info->compression_name(), "MMR");
    EXPECT_EQ(info->width, sizes[page - 1].first);
    EXPECT_EQ(info->height, sizes[page - 1].second);
    // Puts the storage away from the image's start. page_count has to count from the remembered
    // start 0, not from here, and then come back to 5.
    storage.seek(5);
    EXPECT_EQ(info->page_count(), 3);
    EXPECT_EQ(storage.tell(), 5);
    storage.seek(0);
  }
  EXPECT_TRUE(reports.errors().empty());
}

// A TIFF with the resolution fields given here.
Bytes tiff_with_resolution(uint32_t numerator, uint32_t denominator, uint32_t unit) {
  TiffTestFile t;
  // One strip for the whole 8 x 8 image at one bit per pixel: 8 rows of one byte.
  const uint32_t strip = t.add_data(Bytes(8, 0));
  // The smallest set of fields this test needs, in ascending tag order. 282 and 283 are the two
  // resolutions, given the same fraction, and 296 is their unit: 1 none, 2 inch, 3 centimetre.
  t.add_ifd({{256, 3, {8}},
             {257, 3, {8}},
             {258, 3, {1}},
             {259, 3, {1}},
             {262, 3, {1}},
             {273, 4, {strip}},
             {277, 3, {1}},
             {278, 3, {8}},
             {279, 4, {8}},
             {282, 5, {numerator, denominator}},
             {283, 5, {numerator, denominator}},
             {296, 3, {unit}}});
  return t.bytes();
}

TEST(RstImageInfo, TIFFResolutionRules) {
  struct Case {
    uint32_t numerator, denominator, unit;
    int32_t dpi;
  };
  // 11811/100 is 118.11 per centimetre, times 2.54 just under 300, and 1999/10 is 199.9; both
  // round up. Unit 1 and a zero denominator give 0. 4000000000 per centimetre would be over ten
  // thousand million per inch, so the result stops at INT32_MAX.
  const Case cases[] = {
      {300, 1, 2, 300}, {11811, 100, 3, 300}, {300, 1, 1, 0},
      {600, 0, 2, 0},   {1999, 10, 2, 200},   {4000000000u, 1, 3, INT32_MAX},
  };
  for (const Case& c : cases) {
    // Names the fraction and the unit in a failure message, as the loop runs the same checks for
    // each case.
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " unit " << c.unit);
    const Bytes bytes = tiff_with_resolution(c.numerator, c.denominator, c.unit);
    ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
    RstTestReportScope reports;
    Info info(RstImageInfo::create(&storage, 1));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->x_resolution, c.dpi);
    EXPECT_EQ(info->y_resolution, c.dpi);
  }
}

// Two pages whose chain points back at the first: the walk stops at the
// loop with its report, and the count is of the pages read before it.
TEST(RstImageInfo, APageChainThatLoopsEndsWithAReport) {
  TiffTestFile t;
  const uint32_t strip = t.add_data(Bytes(8, 0));
  for (int k = 0; k < 2; ++k) {
    t.add_ifd({{256, 3, {8}},
               {257, 3, {8}},
               {258, 3, {1}},
               {259, 3, {1}},
               {262, 3, {1}},
               {273, 4, {strip}},
               {278, 3, {8}},
               {279, 4, {8}}});
  }
  // The first IFD points to the second and the second back to the first.
  t.link(0, 1);
  t.link(1, 0);
  const Bytes bytes = t.bytes();
  ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
  // No report scope is active yet, so create would throw if reading page 1 ran into the loop.
  Info info(RstImageInfo::create(&storage, 1));
  ASSERT_NE(info, nullptr);
  // Any position other than the image's start will do; it shows that the restore goes back to the
  // caller's place and not to start_.
  storage.seek(9);
  // The default observer throws the report; the storage is put back.
  EXPECT_THROW(info->page_count(), RstStatus);
  EXPECT_EQ(storage.tell(), 9);
  RstTestReportScope reports;
  // The throw above left the count uncached, so this call walks the chain again. Now the report is
  // only collected, and the two pages read before the loop are counted.
  EXPECT_EQ(info->page_count(), 2);
  EXPECT_TRUE(reports.has_error(-13,
                                "RstReadTIFFHeaderBase::read() - an IFD offset points back "
                                "to an IFD read before."));
  EXPECT_EQ(storage.tell(), 9);
  // Counted once.
  EXPECT_EQ(info->page_count(), 2);
  // Still one error: the last call was answered from the cache without another walk.
  EXPECT_EQ(reports.errors().size(), 1u);
}

TEST(RstImageInfo, ArgumentsAreChecked) {
  const Bytes bytes = tiff_with_resolution(300, 1, 2);
  ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
  // A position other than 0, so that a stray seek to the beginning would show.
  storage.seek(4);
  RstTestReportScope reports;
  EXPECT_EQ(RstImageInfo::create(&storage, 0), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstImageInfo::create()"));
  EXPECT_EQ(storage.tell(), 4);
  EXPECT_EQ(RstImageInfo::create(nullptr, 1), nullptr);
  // One report for each of the two refused calls.
  EXPECT_EQ(reports.errors().size(), 2u);
}

TEST(RstImageInfo, DataNoProbeTakesGivesNullWithTheStorageWhereItWas) {
  // A single zero byte, three 0xFF bytes, a long run of text and a small PGM picture, a format
  // that has no probe.
  const std::vector<Bytes> files = {Bytes(1, 0), Bytes(3, 0xFF), Bytes(3000, 'x'),
                                    Bytes{'P', '5', '\n', '1', ' ', '1', '\n', '2', '\n', 0}};
  for (const Bytes& bytes : files) {
    SCOPED_TRACE(bytes.size());
    ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
    // The starts are 0, 1, 1500 and 5, so that except for the one-byte file a restore to 0 would
    // be noticed.
    storage.seek(int64_t(bytes.size() / 2));
    const int64_t at = storage.tell();
    RstTestReportScope reports;
    EXPECT_EQ(RstImageInfo::create(&storage, 1), nullptr);
    // Data of no known format is an ordinary answer, so nothing is reported.
    EXPECT_TRUE(reports.errors().empty());
    EXPECT_EQ(storage.tell(), at);
  }
}

TEST_F(RstImageInfoTest, AnImageIsProbedFromTheStoragesPosition) {
  const Bytes& png = file("pnmtopng, metre unit");
  ASSERT_FALSE(png.empty());
  // Seven bytes that belong to no image stand before the PNG; only a probe that starts at the
  // storage's position finds it.
  Bytes bytes(7, 'z');
  bytes.insert(bytes.end(), png.begin(), png.end());
  ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
  storage.seek(7);
  Info info(RstImageInfo::create(&storage, 1));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->format_name(), "PNG");
  EXPECT_EQ(storage.tell(), 7);
  // Counting seeks to the remembered start 7, and a PNG has one page.
  EXPECT_EQ(info->page_count(), 1);
  EXPECT_EQ(storage.tell(), 7);
}

// A probe's report that the default observer throws leaves the storage where
// it stood.
TEST(RstImageInfo, AThrownReportLeavesTheStorageWhereItWas) {
  // A Sun raster header cut short after its magic number.
  const Bytes cut = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 8, 0, 0};
  ByteArrayInputStorage storage(cut.data(), int64_t(cut.size()));
  storage.seek(0);
  // Has to come before the report scope below, because only the default observer throws.
  EXPECT_THROW(RstImageInfo::create(&storage, 1), RstStatus);
  EXPECT_EQ(storage.tell(), 0);
  RstTestReportScope reports;
  // The same data again with reports collected: create now returns null, and the position is
  // restored on this way out too.
  EXPECT_EQ(RstImageInfo::create(&storage, 1), nullptr);
  EXPECT_TRUE(reports.has_error(-11, "RstReadSunras::private_header()"));
  EXPECT_EQ(storage.tell(), 0);
}

// Turns reader switches off for the life of the scope.
class SwitchesOff {
 public:
  // The switches belong to the one status centre shared by the whole process, so they have to be
  // turned on again before other tests run. The list is kept for the destructor.
  explicit SwitchesOff(std::vector<size_t> off) : off_(std::move(off)) {
    for (size_t i : off_) RstStatusCenter::instance()->set_reader_switch(i, false);
  }
  ~SwitchesOff() {
    // Sets each switch to on rather than to an earlier value, so the class suits only switches
    // that were on before.
    for (size_t i : off_) RstStatusCenter::instance()->set_reader_switch(i, true);
  }

 private:
  std::vector<size_t> off_;
};

TEST_F(RstImageInfoTest, ASwitchTurnedOffHidesItsFormat) {
  struct Case {
    const char* file;
    size_t off;
    const char* then;  // the format name found instead, or "" for none
  };
  // The numbers are those of the kSwitch constants in RstImageInfo.cpp. Turning off 4 hides the
  // JFIF file entirely, because the plain JPEG row that could still take it is under the same
  // switch.
  const Case cases[] = {
      {"tiffcp G4", 0, ""},
      {"cjpeg JFIF per inch", 4, ""},
      // The Exif stream is still a JPEG stream.
      {"exiftool Exif JPEG", 5, "JFIF"},
      {"ppmtobmp", 6, ""},
      {"pnmtopng, no unit", 7, ""},
      {"EDMICS MMR", 8, ""},
      {"EDMICS RLC", 9, ""},
      {"pnmtorast colour", 10, ""},
      {"ImageMagick CALS", 11, ""},
      {"ppmtogif", 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes& bytes = file(c.file);
    ASSERT_FALSE(bytes.empty());
    ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
    RstTestReportScope reports;
    {
      // The inner block bounds the switch's off time. It ends before the second create, which has
      // to find the file again.
      SwitchesOff off({c.off});
      Info info(RstImageInfo::create(&storage, 1));
      // A null info counts as the empty name, so one comparison covers both outcomes.
      EXPECT_EQ(info ? info->format_name() : "", c.then);
      EXPECT_EQ(storage.tell(), 0);
    }
    Info back(RstImageInfo::create(&storage, 1));
    EXPECT_NE(back, nullptr);
    EXPECT_TRUE(reports.errors().empty());
  }
}

// Uses one info as a carrier: its public header fields are overwritten case by case, and the names
// have to follow at once, as they are worked out on each call.
TEST_F(RstImageInfoTest, TheNamesFollowTheHeader) {
  const Bytes& bytes = file("tiffcp LZW colour");
  ASSERT_FALSE(bytes.empty());
  ByteArrayInputStorage storage(bytes.data(), int64_t(bytes.size()));
  Info info(RstImageInfo::create(&storage, 1));
  ASSERT_NE(info, nullptr);
  struct Case {
    const RstColorType* type;
    bool mapped;
    const char* name;
  };
  // hsl and unknown are valid colour types without a row in the name table. The last two cases
  // show that a colour map overrides the type.
  const Case spaces[] = {
      {RstColorType::gray(), false, "default_gray"},
      {RstColorType::gray_reverse(), false, "default_gray_reverse"},
      {RstColorType::rgb(), false, "default_rgb"},
      {RstColorType::ycbcr(), false, "default_ycbcr"},
      {RstColorType::cmy(), false, "default_cmy"},
      {RstColorType::cmyk(), false, "default_cmyk"},
      {RstColorType::lab(), false, "icc_lab"},
      {RstColorType::lstar(), false, "icc_lstar"},
      {RstColorType::itu_lab(), false, "itu_lab"},
      {RstColorType::hsl(), false, "Unknown"},
      {RstColorType::unknown(), false, "Unknown"},
      {nullptr, false, "Unknown"},
      {RstColorType::hsl(), true, "Index Color"},
      {RstColorType::gray(), true, "Index Color"},
  };
  for (const Case& c : spaces) {
    SCOPED_TRACE(c.name);
    info->color_type = c.type;
    // The info owns the map, so reset frees that of the case before.
    info->colormap.reset(c.mapped ? new RstColormap(8, 3, 2) : nullptr);
    EXPECT_EQ(info->color_space_name(), c.name);
  }
  // The expected names for types 0 to 23. The table ends at 22, so the last "Unknown" is for the
  // first type past it, while the one at 16 stands in the table itself.
  const char* compressions[] = {"Raw",      "MH",      "MR",        "MMR",     "JPEG",
                                "JPEG2000", "JBIG",    "JBIGColor", "JBIG2",   "ByteEncode",
                                "PackBits", "LZW",     "LZW",       "FLATE",   "WindowsRLE",
                                "RLE",      "Unknown", "ALLA",      "ASCII85", "ASCIIHex",
                                "Base64",   "RLC",     "MRC",       "Unknown"};
  for (int32_t type = 0; type < 24; ++type) {
    SCOPED_TRACE(type);
    info->encode_type = type;
    EXPECT_EQ(info->compression_name(), compressions[type]);
  }
  info->encode_type = RstEncodeType::kUnknown;
  EXPECT_EQ(info->compression_name(), "Unknown");
}

}  // namespace
