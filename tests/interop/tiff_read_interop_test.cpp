// The TIFF header reader against libtiff's tools: files made by tiffcp and
// ImageMagick in both byte orders must read with the values tiffdump shows,
// and must pass the strictest check level without an error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/FileInputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "tests/interop/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// One directory as tiffdump prints it: tag number to the values shown
// (rationals as tiffdump prints them, long arrays cut short by it).
using Dump = std::map<uint32_t, std::vector<double>>;

// Reads "Name (tag) TYPE (type) count<values>"; false for any other line.
bool parse_entry(const std::string& line, uint32_t& tag, uint32_t& type, std::string& values) {
  // For "ImageWidth (256) SHORT (3) 1<40>" the first " (" leads to tag 256, the second to type 3,
  // and the text between the angle brackets is "40".
  const size_t tag_at = line.find(" (");
  const size_t type_at = tag_at == std::string::npos ? tag_at : line.find(" (", tag_at + 2);
  const size_t open = line.find('<');
  // An empty line has no " (" and is refused by the first test, so line.back() is never called on
  // an empty string.
  if (type_at == std::string::npos || open == std::string::npos || line.back() != '>') return false;
  // strtoul stops at the closing bracket, so the rest of the line does not matter.
  tag = static_cast<uint32_t>(std::strtoul(line.c_str() + tag_at + 2, nullptr, 10));
  type = static_cast<uint32_t>(std::strtoul(line.c_str() + type_at + 2, nullptr, 10));
  // The length leaves out everything up to and including '<' as well as the final '>'.
  values = line.substr(open + 1, line.size() - open - 2);
  return true;
}

std::vector<Dump> parse_tiffdump(const std::string& text) {
  std::vector<Dump> dirs;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Each such line opens a new directory, and the entries after it belong to that one until the
    // next.
    if (line.rfind("Directory ", 0) == 0) {
      dirs.emplace_back();
      continue;
    }
    uint32_t tag;
    uint32_t type;
    std::string shown;
    // The order of these tests matters: tag, type and shown are set only when parse_entry
    // succeeds. Entries before the first directory are dropped, and type 2 is text, on which
    // std::stod would throw.
    if (dirs.empty() || !parse_entry(line, tag, type, shown) || type == 2) continue;
    std::vector<double> values;
    // Reading stops at "...", the mark for a list cut short, so "8 240 472 ..." gives three
    // values. The comparison must therefore accept a dump shorter than our list.
    std::istringstream words(shown);
    std::string word;
    while (words >> word && word != "...") values.push_back(std::stod(word));
    // Should a tag appear twice in a directory, the later line replaces the earlier one.
    dirs.back()[tag] = values;
  }
  return dirs;
}

template <class T>
std::vector<double> doubles(const std::vector<T>& v) {
  // The range constructor converts element by element; integers up to 2 to the power 53 stay exact
  // in a double.
  return std::vector<double>(v.begin(), v.end());
}
// For rationals this plain overload is preferred to the template, which would need a direct
// conversion from RstRational to double.
std::vector<double> doubles(const std::vector<RstRational>& v) {
  std::vector<double> out;
  for (const RstRational& r : v) out.push_back(r.to_double());
  return out;
}

// What this reader holds for a tag tiffdump shows; false for a tag the test
// does not compare.
bool our_values(RstTIFFFXHeader& h, uint32_t tag, std::vector<double>& out) {
  // The cases are tag numbers from the TIFF standard. Single fields become lists of one value, so
  // that the caller compares every tag in the same way.
  switch (tag) {
    case 256:
      out = {double(h.image_width)};
      return true;
    case 257:
      out = {double(h.image_length)};
      return true;
    // This tag has one value per sample, so an RGB page gives a list of three.
    case 258:
      out = doubles(h.bits_per_sample);
      return true;
    case 259:
      out = {double(h.compression_)};
      return true;
    case 262:
      out = {double(h.photometric_interpretation)};
      return true;
    case 266:
      out = {double(h.fill_order)};
      return true;
    case 273:
      out = doubles(h.strip_offsets);
      return true;
    case 274:
      out = {double(h.orientation)};
      return true;
    case 277:
      out = {double(h.samples_per_pixel)};
      return true;
    case 278:
      out = {double(h.rows_per_strip_)};
      return true;
    case 279:
      out = doubles(h.strip_byte_counts);
      return true;
    case 282:
      out = {h.x_resolution.to_double()};
      return true;
    case 283:
      out = {h.y_resolution.to_double()};
      return true;
    case 284:
      out = {double(h.planar_configuration)};
      return true;
    case 292:
      out = {double(h.t4_options)};
      return true;
    case 293:
      out = {double(h.t6_options)};
      return true;
    case 296:
      out = {double(h.resolution_unit)};
      return true;
    case 297:
      out = doubles(h.page_number);
      return true;
    case 317:
      out = {double(h.predictor)};
      return true;
    case 318:
      out = doubles(h.white_point);
      return true;
    case 319:
      out = doubles(h.primary_chromaticities);
      return true;
    // The map holds red, green and blue for each possible index, 768 values for 8-bit pixels.
    case 320:
      out = doubles(h.color_map);
      return true;
    // Tags 322 to 325 describe tiles and take the place of the strip tags in the tiled file.
    case 322:
      out = {double(h.tile_width)};
      return true;
    case 323:
      out = {double(h.tile_length)};
      return true;
    case 324:
      out = doubles(h.tile_offsets);
      return true;
    case 325:
      out = doubles(h.tile_byte_counts);
      return true;
    case 338:
      out = doubles(h.extra_samples);
      return true;
    case 339:
      out = doubles(h.sample_format);
      return true;
    // A tag without a case is skipped by expect_same and does not count as compared, so a new
    // field is tested only once it has a case here.
    default:
      return false;
  }
}

void expect_same(RstTIFFFXHeader& h, const Dump& dump) {
  size_t compared = 0;
  for (const auto& [tag, shown] : dump) {
    std::vector<double> ours;
    if (!our_values(h, tag, ours)) continue;
    SCOPED_TRACE("tag " + std::to_string(tag));
    ++compared;
    // Our list may be longer, because tiffdump shortens long arrays, but never shorter. The
    // assertion also guards the indexing below; when it fails it leaves only this function, and
    // the calling test goes on.
    ASSERT_GE(ours.size(), shown.size());
    // The tolerance grows with the value and has a floor: 300 may differ by 0.03, while a
    // chromaticity such as 0.3127 may differ by 0.0001.
    for (size_t i = 0; i < shown.size(); ++i) {
      // tiffdump prints rationals with a few digits.
      EXPECT_NEAR(ours[i], shown[i], 1e-4 * std::max(1.0, std::fabs(shown[i])));
    }
  }
  // Without this count a dump that was parsed badly, or held only unknown tags, would pass with
  // nothing compared.
  EXPECT_GE(compared, 10u);
}

// A seeded pattern: rows of changing runs, so every coding has work.
std::vector<RstTestPnm::Row> pattern_rows(uint32_t row_bytes, uint32_t height) {
  std::vector<RstTestPnm::Row> rows(height, RstTestPnm::Row(row_bytes));
  uint32_t x = 12345;
  size_t i = 0;
  for (auto& row : rows) {
    for (auto& b : row) {
      // Unsigned arithmetic wraps modulo 2 to the power 32, so the sequence is the same on every
      // platform.
      x = x * 1103515245 + 12345;
      // Bits 16 to 23 are taken because the low bits of such a generator repeat quickly. Of every
      // seven bytes three keep all their bits and four only the low half. The counter runs on
      // across rows, and as no row length used here is a multiple of 7, the pattern shifts from
      // row to row.
      b = static_cast<uint8_t>((x >> 16) & (i++ % 7 < 3 ? 0xFF : 0x0F));
    }
  }
  return rows;
}

// Entries that leave out the last member get false, so only the tiled file has to name it.
struct MadeFile {
  const char* name;
  // A shell command making out.tif; {in1}, {in8}, {in24} are the PBM, PGM
  // and PPM inputs, {im} ImageMagick's byte-order option, {cp} tiffcp's.
  const char* command;
  // Strict reading refuses tiled pages (strips are required).
  bool tiled = false;
};

// Each command needs {im} or {cp} in the step that writes out.tif. Without one the file would have
// the same byte order in both rounds, and the byte order check would fail in one of them.
const MadeFile kFiles[] = {
    {"1-bit none (ImageMagick)", "convert-im6.q16 {in1} {im} -compress none out.tif"},
    {"1-bit G4 (ImageMagick)", "convert-im6.q16 {in1} {im} -compress Group4 out.tif"},
    {"1-bit G3", "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c g3 b.tif out.tif"},
    {"1-bit G3 2D",
     "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c g3:2d b.tif out.tif"},
    {"1-bit G4", "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c g4 b.tif out.tif"},
    {"1-bit PackBits",
     "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c packbits b.tif out.tif"},
    {"1-bit FillOrder 2",
     "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c g4 -f lsb2msb b.tif out.tif"},
    {"1-bit several strips",
     "convert-im6.q16 {in1} -compress none b.tif && tiffcp {cp} -c none -r 7 b.tif out.tif"},
    {"8-bit grey", "convert-im6.q16 {in8} {im} -compress none out.tif"},
    {"8-bit LZW with predictor",
     "convert-im6.q16 {in8} -compress none g.tif && tiffcp {cp} -c lzw:2 -r 5 g.tif out.tif"},
    {"palette", "convert-im6.q16 {in24} {im} -type Palette -compress none out.tif"},
    {"RGB", "convert-im6.q16 {in24} {im} -compress none out.tif"},
    {"RGBA", "convert-im6.q16 {in24} {im} -alpha set -compress none out.tif"},
    {"CIELab", "convert-im6.q16 {in24} {im} -colorspace Lab -compress none out.tif"},
    {"tiled",
     "convert-im6.q16 {in8} -compress none g.tif && tiffcp {cp} -t -w 16 -l 16 g.tif out.tif",
     true},
};

std::string fill(std::string command, const std::map<std::string, std::string>& values) {
  // Each key is replaced until it is no longer found, so a value must not contain its own key or
  // the loop would never end.
  for (const auto& [key, value] : values) {
    for (size_t at; (at = command.find(key)) != std::string::npos;)
      command.replace(at, key.size(), value);
  }
  return command;
}

class TiffReadInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three pictures are 40 by 30. A row takes 5 bytes at one bit, 40 in grey and 120 in
    // colour, and 40 is a multiple of 8, so there are no padding bits.
    ASSERT_TRUE(RstTestPnm::pbm(40, pattern_rows(5, 30)).save(dir_.path() / "in.pbm"));
    ASSERT_TRUE(RstTestPnm::pgm(40, pattern_rows(40, 30)).save(dir_.path() / "in.pgm"));
    ASSERT_TRUE(RstTestPnm::ppm(40, pattern_rows(3 * 40, 30)).save(dir_.path() / "in.ppm"));
  }

  // Makes out.tif with `command` in the byte order asked for.
  fs::path make(const char* command, bool big) {
    const fs::path out = dir_.path() / "out.tif";
    // All files of a test share this name. Removing the old one keeps a failed command from
    // leaving the previous file to be compared in its place.
    fs::remove(out);
    const std::string line =
        "cd " + dir_.path().string() + " && " +
        fill(command, {{"{in1}", "in.pbm"},
                       {"{in8}", "in.pgm"},
                       {"{in24}", "in.ppm"},
                       {"{im}", big ? "-define tiff:endian=msb" : "-define tiff:endian=lsb"},
                       {"{cp}", big ? "-B" : "-L"}});
    const ToolRun r = run(line, dir_.path());
    // An ASSERT cannot be used in a function that returns a value, so a failed tool is recorded
    // here and the test goes on to its own checks.
    EXPECT_EQ(r.exit_code, 0) << line << "\n" << r.err;
    return out;
  }

  std::vector<Dump> dump(const fs::path& file) {
    const ToolRun r = run("tiffdump " + file.string(), dir_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return parse_tiffdump(r.out);
  }

  // gtest builds a new fixture object for each test, so the two tests do not share this member.
  TempDir dir_;
};

TEST_F(TiffReadInteropTest, HeaderValuesMatchTiffdump) {
  for (const MadeFile& made : kFiles) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(made.name) + (big ? " MM" : " II"));
      const fs::path file = make(made.command, big);
      const std::vector<Dump> dirs = dump(file);
      // Exactly one directory must have been parsed, which also makes dirs[0] valid below.
      ASSERT_EQ(dirs.size(), 1u);
      FileInputStorage storage;
      ASSERT_TRUE(storage.open(file.string()));
      {
        // The values as the file holds them: nothing checked or repaired.
        storage.rewind();
        // This read and the checked one differ in their last argument, -1 against 3. Both start
        // from a rewound storage.
        RstReadTIFFHeader raw(storage, 1, true, -1);
        EXPECT_EQ(raw.status, 1);
        EXPECT_EQ(raw.byte_order, big ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian);
        expect_same(raw, dirs[0]);
      }
      {
        // The strictest level a probe uses refuses nothing libtiff wrote
        // (warnings for what it repairs are fine), except tiled pages.
        storage.rewind();
        RstTestReportScope reports;
        RstReadTIFFHeader checked(storage, 1, true, 3);
        // The tiled file must give status 1 as well; its refusal shows only in the reported error.
        EXPECT_EQ(checked.status, 1);
        if (made.tiled) {
          EXPECT_TRUE(reports.has_error(
              -13, "RstTIFF6IFDReader::validate_consistency() - strip_offsets doesn't exist."));
        } else {
          // Each reported error becomes a failure of its own, so one run shows them all.
          for (const auto& e : reports.errors()) ADD_FAILURE() << e.code << " " << e.text;
        }
      }
    }
  }
}

TEST_F(TiffReadInteropTest, EveryPageOfAMultiPageFileMatchesTiffdump) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    // The pages differ in depth and samples: 1-bit, 8-bit grey and colour. Only the final tiffcp
    // writes out.tif, so it alone gets the byte order option.
    make(
        "convert-im6.q16 {in1} -compress none b.tif && convert-im6.q16 {in8} -compress none "
        "g.tif && convert-im6.q16 {in24} -compress none c.tif && tiffcp {cp} -c lzw b.tif g.tif "
        "c.tif out.tif",
        big);
    const fs::path file = dir_.path() / "out.tif";
    const std::vector<Dump> dirs = dump(file);
    ASSERT_EQ(dirs.size(), 3u);
    // tiffinfo gives a second count of the directories that does not depend on the dump parser
    // above.
    const ToolRun info = run("tiffinfo " + file.string(), dir_.path());
    size_t directories = 0;
    for (size_t at = 0; (at = info.out.find("TIFF Directory at offset", at)) != std::string::npos;
         ++at) {
      ++directories;
    }
    EXPECT_EQ(directories, 3u);
    FileInputStorage storage;
    ASSERT_TRUE(storage.open(file.string()));
    RstReadTIFFHeader all(storage, 2);
    size_t page = 0;
    // The chain from next() must follow the file's directory order, since page n is compared with
    // dump n. The check inside the loop stops a chain that is too long before dirs is indexed past
    // its end.
    for (RstReadTIFFHeaderBase* h = &all; h != nullptr; h = h->next(), ++page) {
      SCOPED_TRACE(page);
      ASSERT_LT(page, dirs.size());
      // A cast to a reference throws std::bad_cast when the header is of another type, so a wrong
      // type fails the test.
      expect_same(dynamic_cast<RstTIFFFXHeader&>(h->tiff_header()), dirs[page]);
    }
    EXPECT_EQ(page, 3u);
    // The reader numbers pages from 1 while dirs starts at 0, hence n - 1 below.
    for (uint32_t n = 1; n <= 3; ++n) {
      storage.rewind();
      RstReadTIFFHeader one(storage, n, true, 2);
      EXPECT_EQ(one.status, 1);
      EXPECT_EQ(one.image_width, 40u);
      EXPECT_EQ(one.samples_per_pixel, dirs[n - 1].at(277)[0]);
    }
    storage.rewind();
    // Asking for page 4 of a three-page file must give this status and not the last page.
    EXPECT_EQ(RstReadTIFFHeader(storage, 4, true, 2).status, -206);
  }
}

}  // namespace
