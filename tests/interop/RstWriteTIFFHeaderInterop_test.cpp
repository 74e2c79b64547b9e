// The IFDs the TIFF writer builds, checked by libtiff's own tools: every
// directory must read back in tiffdump and tiffinfo with the values it was
// given, in both byte orders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/FileOutputStorage.h"
#include "raster/tiff/RstWriteTIFFHeader.h"
#include "raster/tiff/RstWriteTIFFImageFileHeader.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "raster/tiff/testing/TiffTestPages.h"
#include "tests/interop/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// An all-white page in T.6: every row codes as a single V0 (one 1 bit)
// against a white reference line, then EOFB (two EOL codes).
std::vector<uint8_t> white_mmr_strip(uint32_t rows) {
  // Each row costs one bit and EOFB 24 more, rounded up to whole bytes: 2200 rows make 2224 bits,
  // or 278 bytes, and 50 rows make 74 bits, or 10 bytes. Bits left at zero serve as the zeros of
  // the EOFB and as padding.
  std::vector<uint8_t> bytes((rows + 24 + 7) / 8, 0);
  auto set_bit = [&bytes](uint64_t i) { bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8)); };
  for (uint32_t i = 0; i < rows; ++i) set_bit(i);
  // An EOL code is eleven 0 bits and a 1, so the two codes after the row bits need just their
  // final ones set, at offsets 11 and 23.
  set_bit(rows + 11);
  set_bit(rows + 23);
  return bytes;
}

// Writes a whole file through a file storage as a writer node does: image
// file header, the page's IFDs at 8, each strip between strip_start and
// strip_end, which patch in what the layout could not know.
void write_file(const fs::path& file, RstWriteTIFFHeader& h,
                const std::vector<std::vector<uint8_t>>& strips) {
  // The ASSERT macros return from this helper alone. After a failure here the calling test still
  // runs on, with a file that may be cut short.
  FileOutputStorage out;
  ASSERT_TRUE(out.open(file.string()));
  ASSERT_EQ(RstWriteTIFFImageFileHeader(h.byte_order, 8).write(out), 8);
  // The IFDs go out before any strip, so strip offsets and byte counts are not final yet; the
  // strip_start and strip_end calls below must frame each strip's bytes in the same order as the
  // strips were laid out.
  ASSERT_GT(h.write(out), 0);
  for (const auto& strip : strips) {
    ASSERT_TRUE(h.strip_start(out));
    ASSERT_EQ(out.write(strip.data(), static_cast<int64_t>(strip.size())),
              static_cast<int64_t>(strip.size()));
    ASSERT_TRUE(h.strip_end(out));
  }
  // The file has to be complete on disk before the caller starts a tool that opens it.
  out.close();
}

// The tag lines of a tiffdump listing (the header line, which names the
// byte order, left out).
std::set<std::string> tag_lines(const std::string& dump) {
  // A set drops the order of the lines and merges equal ones, so comparing two results tells which
  // tags and values are there, not how they are arranged.
  std::set<std::string> lines;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    // Tag lines carry the tag number in parentheses. The directory line has parentheses too,
    // around its hexadecimal offset, so it has to be excluded by name.
    if (line.find('(') != std::string::npos && line.find("Magic") == std::string::npos &&
        line.find("Directory") == std::string::npos) {
      lines.insert(line);
    }
  }
  return lines;
}

TEST(RstWriteTIFFHeaderInteropTest, MMRPageReadsTheSameInBothByteOrders) {
  TempDir dir;
  const std::vector<uint8_t> strip = white_mmr_strip(2200);
  std::set<std::string> dumps[2];
  // These are the two TIFF byte order marks, "II" for little-endian and "MM" for big-endian.
  const int orders[2] = {0x4949, 0x4D4D};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(orders[i]);
    // The page as the page-operation libraries build it: the MMR preset and
    // a 1-bit link in which 0 is white.
    RstWriteTIFFHeader h(RstWriteTIFFOption(200, 200, 3),
                         RstHeader(1728, 2200, 1, 1, 0, RstColorType::gray_reverse()), orders[i]);
    const fs::path file = dir.path() / (std::to_string(orders[i]) + ".tif");
    write_file(file, h, {strip});

    const ToolRun dump = run("tiffdump " + file.string(), dir.path());
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    dumps[i] = tag_lines(dump.out);
    // The directory must sit at 8, where the file header points, and a next offset of 0 makes it
    // the last one, so the file has exactly one page.
    EXPECT_NE(dump.out.find("Directory 0: offset 8 (0x8) next 0 (0)"), std::string::npos)
        << dump.out;

    // With -D tiffinfo reads the image data as well, so the strip has to decode and not just the
    // tags. An empty stderr also rules out warnings.
    const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("Image Width: 1728 Image Length: 2200"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Resolution: 200, 200 pixels/inch"), std::string::npos);
    EXPECT_NE(info.out.find("Compression Scheme: CCITT Group 4"), std::string::npos);
    // Photometric 0 is what the gray_reverse colour type has to turn into, since 0 is white on
    // this page.
    EXPECT_NE(info.out.find("Photometric Interpretation: min-is-white"), std::string::npos);
    EXPECT_NE(info.out.find("Rows/Strip: 2200"), std::string::npos);
  }
  // Once the header line is gone the listings hold decoded values, so they must agree although the
  // bytes in the two files are swapped.
  EXPECT_EQ(dumps[0], dumps[1]);
  // The strip offset follows from the layout: IFD at 8, 2 bytes of entry count, 16 entries of 12
  // bytes and a 4-byte next offset reach 206, and the two resolution rationals of 8 bytes each
  // bring it to 222. Adding a tag to the page moves this number.
  const std::string expected[] = {
      "SubFileType (254) LONG (4) 1<0>",
      "ImageWidth (256) LONG (4) 1<1728>",
      "ImageLength (257) LONG (4) 1<2200>",
      "BitsPerSample (258) SHORT (3) 1<1>",
      "Compression (259) SHORT (3) 1<4>",
      "Photometric (262) SHORT (3) 1<0>",
      "FillOrder (266) SHORT (3) 1<1>",
      "StripOffsets (273) LONG (4) 1<222>",
      "Orientation (274) SHORT (3) 1<1>",
      "SamplesPerPixel (277) SHORT (3) 1<1>",
      "RowsPerStrip (278) LONG (4) 1<2200>",
      "StripByteCounts (279) LONG (4) 1<" + std::to_string(strip.size()) + ">",
      "XResolution (282) RATIONAL (5) 1<200>",
      "YResolution (283) RATIONAL (5) 1<200>",
      "Group4Options (293) LONG (4) 1<0>",
      "ResolutionUnit (296) SHORT (3) 1<2>",
  };
  // Equality of the whole sets means that an extra tag fails the test just as a missing or wrong
  // one does.
  EXPECT_EQ(dumps[0], std::set<std::string>(std::begin(expected), std::end(expected)));
}

TEST(RstWriteTIFFHeaderInteropTest, GlobalParametersWithOnlyAProfileType) {
  TempDir dir;
  RstWriteTIFFHeader h = tiff_test_mmr_page(64, 16, 200, 0x4949);
  RstTIFFGlobalParameters values;
  // Just this one field is given a value, so the directory written for the parameters should hold
  // a single entry.
  values.profile_type = 2;
  ASSERT_TRUE(h.set_global_parameters(values));
  const fs::path file = dir.path() / "globals.tif";
  write_file(file, h, {white_mmr_strip(16)});

  const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
  EXPECT_EQ(info.exit_code, 0) << info.err;
  // The pattern leaves out the first letter to match both "Error" and "error". Other messages on
  // stderr are tolerated here, unlike in the tests that want it empty.
  EXPECT_EQ(info.err.find("rror"), std::string::npos) << info.err;
  EXPECT_NE(info.out.find("Image Width: 64 Image Length: 16"), std::string::npos) << info.out;

  const ToolRun dump = run("tiffdump " + file.string(), dir.path());
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  // The link is compared with the offset the header object holds after write_file, so the value in
  // the file and the one in memory must agree.
  const std::string link =
      "400 (0x190) LONG (4) 1<" + std::to_string(h.global_parameters_ifd) + ">";
  EXPECT_NE(dump.out.find(link), std::string::npos) << dump.out;

  // The global-parameters IFD itself, read where the page points.
  const ToolRun globals = run(
      "tiffdump -o " + std::to_string(h.global_parameters_ifd) + " " + file.string(), dir.path());
  ASSERT_EQ(globals.exit_code, 0) << globals.err;
  EXPECT_NE(globals.out.find("401 (0x191) LONG (4) 1<2>"), std::string::npos) << globals.out;
  // One tag line proves that fields without a value leave no entry behind.
  EXPECT_EQ(tag_lines(globals.out).size(), 1u) << globals.out;
}

TEST(RstWriteTIFFHeaderInteropTest, SeveralStripsInBothByteOrders) {
  TempDir dir;
  for (int order : {0x4949, 0x4D4D}) {
    SCOPED_TRACE(order);
    RstWriteTIFFHeader h = tiff_test_mmr_page(2480, 250, 300, order);
    // The strip height must be set before write_file lays out the page: 250 rows at 100 per strip
    // give strips of 100, 100 and 50 rows, which the three buffers below have to match.
    h.rows_per_strip_ = 100;
    h.software = "strip test";
    h.page_number = {0, 1};
    const fs::path file = dir.path() / ("strips" + std::to_string(order) + ".tif");
    // Each strip is a complete T.6 block with its own EOFB, because a decoder starts every strip
    // afresh with a white reference line.
    write_file(file, h, {white_mmr_strip(100), white_mmr_strip(100), white_mmr_strip(50)});

    const ToolRun info = run("tiffinfo -D " + file.string(), dir.path());
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("Rows/Strip: 100"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Software: strip test"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page Number: 0-1"), std::string::npos) << info.out;

    const ToolRun dump = run("tiffdump " + file.string(), dir.path());
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // Three LONG values take 12 bytes and do not fit in the 4-byte value field of an entry, so
    // this checks patching into a separate array. With a single strip the value sits in the entry
    // itself.
    const std::string offsets =
        "StripOffsets (273) LONG (4) 3<" + std::to_string(h.strip_offsets[0]) + " " +
        std::to_string(h.strip_offsets[1]) + " " + std::to_string(h.strip_offsets[2]) + ">";
    EXPECT_NE(dump.out.find(offsets), std::string::npos) << dump.out;
    // The expected counts are 16, 16 and 10 bytes, for 124, 124 and 74 bits of code.
    const std::string counts = "StripByteCounts (279) LONG (4) 3<" +
                               std::to_string(white_mmr_strip(100).size()) + " " +
                               std::to_string(white_mmr_strip(100).size()) + " " +
                               std::to_string(white_mmr_strip(50).size()) + ">";
    EXPECT_NE(dump.out.find(counts), std::string::npos) << dump.out;
  }
}

}  // namespace
