// The JBIG nodes against jbigkit's tools and libtiff's: T.85 streams our
// writer makes decode in jbgtopbm85, jbigkit's T.85 streams (moved AT pixels,
// NEWLEN in mid-image) read through our reader, the bi-level image entity of
// a grey T.43 stream decodes in jbgtopbm to the grey source, and TIFF pages
// in Compression 9 and 10 pass tiffinfo and tiffdump while their strips,
// taken out and bit-reversed back for FillOrder 2, decode to the page (libtiff has no codec for
// either).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/testing/JbigNodeTesting.h"
#include "raster/codec/testing/JbigTesting.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "tests/interop/TiffStrips.h"
#include "tests/interop/ToolRun.h"

namespace {

// The registration runs during static initialisation, before the first test body. The comma
// expression drops the call's result and yields true, and nothing reads the constant afterwards,
// hence maybe_unused.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Rows = std::vector<std::vector<uint8_t>>;
using jbig_node_testing::clear_padding;

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  return RstTestTempDir::read_file(path.string());
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, and a
  // tool started next finds the whole file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Rows tool_rows(const std::filesystem::path& path) {
  std::string error;
  const auto pnm = RstTestPnm::load(path.string(), &error);
  // The check has to be a non-fatal one because the function returns a value. After a failed load
  // the caller gets empty rows, and its own comparison fails as well.
  EXPECT_TRUE(pnm.has_value()) << error;
  return pnm ? pnm->rows : Rows{};
}

// Raw rows of one bit per pixel in reversed grey. The tests compare the same rows unchanged with
// PBM rows, where a set bit is black.
RstHeader bilevel(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
}

// The config takes a copy of the rows, so the caller keeps its own for the later comparison. Each
// caller hands the returned pointer straight to a create() call, and nothing in these tests ends
// it separately.
RstRead* source(const RstHeader& header, const Rows& rows) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = rows;
  return RstTestSource::create(std::move(config));
}

// Smooth grey with some noise: planes with structure in every bit.
Rows grey_rows(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows rows(height, std::vector<uint8_t>(uint64_t{width} * channels));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width * channels; ++x) {
      // The cast wraps modulo 256, so the gradient repeats as a sawtooth. With one channel the
      // divisor is 1: x = 10, y = 4 gives 38 plus noise of 0 to 4, and x = 90, y = 0 gives 270,
      // stored as 14 before noise. With three channels x counts samples, so x = 10 belongs to
      // channel 1 and the same sum is halved to 19.
      rows[y][x] = static_cast<uint8_t>((x * 3 + y * 2) / (1 + x % channels) + rng() % 5);
    }
  }
  return rows;
}

TEST(JbigNodeInterop, OurT85StreamsDecodeInJbgtopbm85) {
  TempDir dir;
  // Widths 1, 7, 9 and 4961 end in a partly used byte (4961 is 620 bytes and one bit), while 1728
  // fills 216 bytes exactly.
  for (uint32_t width : {1u, 7u, 9u, 1728u, 4961u}) {
    for (int32_t options : {0, 0x08, 0x48}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " options " << options);
      const Rows rows = jbig_testing::random_rows(width, 150, 8, width);
      const RstEncodeJBIGT85Option option(64, 0, options);
      write_file(dir.path() / "ours.jbg",
                 jbig_node_testing::write_t85(bilevel(width, 150), rows, &option));
      const ToolRun r = run("jbgtopbm85 " + (dir.path() / "ours.jbg").string() + " " +
                                (dir.path() / "out.pbm").string(),
                            dir.path());
      // The file names are reused on each pass, so a failed tool could leave the previous out.pbm
      // in place. The fatal check ends the test before that file is compared.
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(tool_rows(dir.path() / "out.pbm") == rows);
    }
  }
}

TEST(JbigNodeInterop, Pbmtojbg85StreamsReadThroughOurReader) {
  struct Case {
    std::string command;
    Rows rows;
    uint32_t width;
    uint32_t height;  // the header's
    bool at_move;
  };
  const Rows text = jbig_testing::random_rows(1728, 400, 6, 5);
  // The -Y case announces 1000 lines for a page of 400, so its height differs from its row count.
  // In the other cases the two are equal.
  const Case cases[] = {
      {"pbmtojbg85 -m 127 -s 40 -p 8", jbig_testing::periodic_rows(1000, 300, 40), 1000, 300, true},
      {"pbmtojbg85 -m 127 -s 40 -p 72", jbig_testing::periodic_rows(1000, 300, 11), 1000, 300,
       true},
      {"pbmtojbg85 -Y 1000 250 -s 64", text, 1728, 1000, false},
      {"pbmtojbg85 -C 'a comment'", text, 1728, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    ASSERT_TRUE(RstTestPnm::pbm(c.width, c.rows).save((dir.path() / "in.pbm").string()));
    const ToolRun r = run(
        c.command + " " + (dir.path() / "in.pbm").string() + " " + (dir.path() / "in.jbg").string(),
        dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<uint8_t> bie = read_file(dir.path() / "in.jbg");
    if (c.at_move) {
      bool found = false;
      // The scan starts behind the 20-byte header of the entity. Coded data follows a 0xFF byte
      // with a stuffed zero, so 0xFF 0x06 there is the marker. Testing i + 1 against the size
      // keeps the second read in range, also for a stream shorter than the header.
      for (size_t i = 20; i + 1 < bie.size(); ++i) found |= bie[i] == 0xff && bie[i + 1] == 0x06;
      EXPECT_TRUE(found) << "no ATMOVE in the stream";
    }
    // The scope has to be open before the read, since the warnings counted below are taken from
    // its messages.
    RstTestReportScope scope;
    const auto read = jbig_node_testing::read_t85(bie);
    ASSERT_TRUE(read.made);
    // The header keeps the height first announced even if fewer lines follow: the -Y case expects
    // 1000 here and 400 lines in the next check.
    EXPECT_EQ(read.header.height, c.height);
    EXPECT_TRUE(read.lines == c.rows);
    // A height shortened by NEWLEN ends the image with one warning.
    int warnings = 0;
    for (const auto& m : scope.messages()) warnings += m.code == 3 ? 1 : 0;
    // Only messages with code 3 were counted. For -Y, 1000 differs from 400 and one is expected;
    // for the comment case 400 equals 400 and none is.
    EXPECT_EQ(warnings, c.height != c.rows.size() ? 1 : 0);
  }
}

TEST(JbigNodeInterop, TheBieOfAGreyT43StreamDecodesInJbgtopbmToTheSource) {
  TempDir dir;
  const uint32_t width = 301, height = 77;
  const Rows rows = grey_rows(width, height, 1, 3);
  const RstHeader h(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const std::vector<uint8_t> s = jbig_node_testing::write_t43(h, rows);
  // The BIE: from the end segment's end to the end marker.
  size_t at = 2;
  // Each pass starts with `at` on a segment's marker, the first one lying behind the two bytes
  // that open the stream. The big-endian length counts its own two bytes but not the marker, so a
  // length of 12 moves `at` by 14. The step is taken before the type is tested, so the end segment
  // is skipped too and `at` stops on the entity's first byte.
  for (;;) {
    // The furthest byte read below is at + 9, so this keeps the reads in range. It also stops the
    // walk with a failure if no end segment turns up, as `at` grows by at least 2 each time.
    ASSERT_LT(at + 10, s.size());
    const uint32_t length = uint32_t{s[at + 2]} << 8 | s[at + 3];
    const uint8_t type = s[at + 9];
    at += 2 + length;
    if (type == 0xFF) break;
  }
  // The last two bytes must be the end marker, because they are cut off unseen when the entity is
  // written out.
  ASSERT_EQ(s[s.size() - 2], 0xFF);
  ASSERT_EQ(s.back(), 0xA9);
  write_file(dir.path() / "grey.jbg",
             std::vector<uint8_t>(s.begin() + static_cast<long>(at), s.end() - 2));
  const ToolRun r = run(
      "jbgtopbm " + (dir.path() / "grey.jbg").string() + " " + (dir.path() / "grey.pgm").string(),
      dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto pgm = RstTestPnm::load((dir.path() / "grey.pgm").string());
  ASSERT_TRUE(pgm.has_value());
  // The format is checked first because PBM rows hold packed bits, while the source has one byte
  // per sample.
  EXPECT_EQ(pgm->format, RstTestPnm::Format::kPgm);
  EXPECT_TRUE(pgm->rows == rows);
}

// ---- TIFF pages ----

void run_writer(RstWrite* writer) {
  // The writer is owned here and ended on return, which is before the callers close the storage it
  // writes to. The fatal check below leaves only this helper, not the calling test.
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  ASSERT_NE(w, nullptr);
  while (w->write() != 0) {
  }
  // A zero from write() only ends the loop; whether the page was written is judged by the status.
  EXPECT_EQ(w->status(), 1);
}

void expect_tools_pass(const std::filesystem::path& file, const std::filesystem::path& dir) {
  const ToolRun info = run("tiffinfo '" + file.string() + "'", dir);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  const ToolRun dump = run("tiffdump '" + file.string() + "'", dir);
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  // This only shows that the dump lists the tag, 259 being Compression in TIFF. Its value is
  // compared by the callers through TiffStrips.
  EXPECT_NE(dump.out.find("Compression (259)"), std::string::npos);
}

TEST(JbigNodeInterop, Compression9PagesPassLibtiffAndTheirStripsDecodeInJbgtopbm85) {
  TempDir dir;
  for (uint32_t width : {1u, 7u, 9u, 1728u, 4961u}) {
    // Both heights exceed 64 without being multiples of it, so strips of 64 rows end in a short
    // one: 150 gives 64, 64 and 22, and 70 gives 64 and 6.
    const uint32_t height = width > 2000 ? 70 : 150;
    const Rows rows = jbig_testing::random_rows(width, height, 8, width + 1);
    for (uint32_t rows_per_strip : {0u, 64u}) {
      for (uint32_t fill_order : {1u, 2u}) {
        // The two values are TIFF's byte order marks, "II" for little-endian and "MM" for
        // big-endian.
        for (int order : {0x4949, 0x4D4D}) {
          SCOPED_TRACE(testing::Message() << "width " << width << " rows " << rows_per_strip
                                          << " fill order " << fill_order << " order " << order);
          RstWriteTIFFOption option(300, 300, RstEncodeType::kJBIGT85, rows_per_strip);
          option.fill_order = fill_order;
          option.byte_order = order;
          const std::filesystem::path file = dir.path() / "t85.tif";
          {
            FileOutputStorage out;
            ASSERT_TRUE(out.open(file.string()));
            run_writer(RstWriteTIFF::create(source(bilevel(width, height), rows), &out, &option));
            // The writer has already ended inside run_writer(), so the storage is closed last and
            // the tools open a finished file.
            out.close();
          }
          expect_tools_pass(file, dir.path());
          TiffStrips strips;
          ASSERT_TRUE(strips.load(file.string()));
          EXPECT_EQ(strips.compression, 9u);
          EXPECT_EQ(strips.fill_order, fill_order);
          Rows decoded;
          for (size_t i = 0; i < strips.strips.size(); ++i) {
            // The loader has reversed the bytes of FillOrder 2 back.
            write_file(dir.path() / "strip.jbg", strips.strips[i]);
            const ToolRun r = run("jbgtopbm85 " + (dir.path() / "strip.jbg").string() + " " +
                                      (dir.path() / "strip.pbm").string(),
                                  dir.path());
            ASSERT_EQ(r.exit_code, 0) << r.err;
            const Rows part = tool_rows(dir.path() / "strip.pbm");
            // Comparing the joined rows alone would miss a wrong split between strips, so each
            // strip's row count is checked on its own.
            EXPECT_EQ(part.size(), strips.strip_rows(i));
            decoded.insert(decoded.end(), part.begin(), part.end());
          }
          EXPECT_TRUE(decoded == rows);
        }
      }
    }
  }
}

// The lines of every strip of a Compression 10 file, read through our T.43
// reader, one after the other; the reader's header of the first strip.
Rows read_t43_strips(const std::filesystem::path& file, RstHeader* first) {
  TiffStrips strips;
  EXPECT_TRUE(strips.load(file.string()));
  EXPECT_EQ(strips.compression, 10u);
  Rows lines;
  for (size_t i = 0; i < strips.strips.size(); ++i) {
    const auto r = jbig_node_testing::read_t43(strips.strips[i]);
    EXPECT_TRUE(r.made);
    // The caller may pass null if it does not need the header. With no strips the header is left
    // as it was.
    if (i == 0 && first) *first = r.header;
    EXPECT_EQ(r.lines.size(), strips.strip_rows(i));
    lines.insert(lines.end(), r.lines.begin(), r.lines.end());
  }
  return lines;
}

TEST(JbigNodeInterop, Compression10PagesPassTiffinfoAndReadBackThroughOurReader) {
  TempDir dir;
  const uint32_t width = 203, height = 150;
  struct Case {
    const char* name;
    RstHeader header;
    uint32_t channels;
    const RstColorType* read_type;
  };
  const Case cases[] = {
      {"L*", RstHeader(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::lstar()), 1,
       RstColorType::lstar()},
      {"ITU Lab", RstHeader(width, height, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab()), 3,
       RstColorType::itu_lab()},
  };
  for (const Case& c : cases) {
    for (uint32_t rows_per_strip : {0u, 64u}) {
      SCOPED_TRACE(testing::Message() << c.name << " rows " << rows_per_strip);
      const Rows rows = grey_rows(width, height, c.channels, 9);
      RstWriteTIFFOption option(300, 300, RstEncodeType::kJBIGT43, rows_per_strip);
      const std::filesystem::path file = dir.path() / "t43.tif";
      {
        FileOutputStorage out;
        ASSERT_TRUE(out.open(file.string()));
        run_writer(RstWriteTIFF::create(source(c.header, rows), &out, &option));
        out.close();
      }
      expect_tools_pass(file, dir.path());
      RstHeader first;
      EXPECT_TRUE(read_t43_strips(file, &first) == rows);
      // Colour types are compared by pointer, so the reader has to return the very object named in
      // the case.
      EXPECT_EQ(first.color_type, c.read_type);
    }
  }
}

TEST(JbigNodeInterop, GreyPagesOfAMultiPageFileAreWrittenAsLstar) {
  TempDir dir;
  const uint32_t width = 120, height = 90;
  const Rows rows = grey_rows(width, height, 1, 10);
  const RstHeader grey(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const std::filesystem::path file = dir.path() / "pages.tif";
  {
    FileOutputStorage out;
    ASSERT_TRUE(out.open(file.string()));
    std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
        RstWriteTIFFMultiPageManager::create(&out, 0, 0x4949));
    ASSERT_NE(manager, nullptr);
    RstWriteTIFFOption option(200, 200, RstEncodeType::kJBIGT43);
    run_writer(RstWriteTIFF::create(source(grey, rows), manager.get(), &option));
    // The unique_ptr gives up the manager first, then the manager's own release() runs, so the
    // pointer is not deleted a second time at the end of the scope. Until here the unique_ptr
    // covers an early return. The storage is closed only after this.
    manager.release()->release();
    out.close();
  }
  expect_tools_pass(file, dir.path());
  // The same conversion on its own gives the lines the file must hold.
  std::unique_ptr<RstRead, RstEnd> lstar(
      RstTransformColorTo::create(source(grey, rows), RstColorType::lstar()));
  ASSERT_NE(lstar, nullptr);
  const Rows expected = rst_test_read_all(lstar.get());
  // If the conversion left the samples unchanged, the comparison below could not tell an L* page
  // from a grey one.
  EXPECT_NE(expected, rows);
  RstHeader first;
  EXPECT_TRUE(read_t43_strips(file, &first) == expected);
  EXPECT_EQ(first.color_type, RstColorType::lstar());
}

}  // namespace
