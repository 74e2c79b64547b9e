// The netpbm test kit against netpbm itself: what the kit writes, pamtable
// lists with the same samples and pamfile describes alike; what pnmtopnm and
// pamtopam make from plain-text images, the kit reads with the same samples.
// A missing tool fails the test.
#include "raster/core/testing/RstTestPnm.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Format = RstTestPnm::Format;

// Runs a shell command; its standard output, or nothing when it fails.
std::optional<std::string> run(const std::string& command) {
  // popen hands the command to the shell, so the quotes and redirections in the tests' command
  // lines work. Only standard output comes back through the pipe.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int rc = pclose(pipe);
  // pclose returns a wait status, not an exit code, so WEXITSTATUS counts only once WIFEXITED
  // holds. A tool that is not installed makes the shell exit with 127, which ends here as nothing.
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) return std::nullopt;
  return out;
}

// Every number in a text, in order ('|' and blanks separate them).
std::vector<uint32_t> numbers(const std::string& text) {
  std::vector<uint32_t> v;
  std::string t = text;
  for (char& c : t) {
    // Extraction stops at the first character that is not part of a number, so "1 2|3" would yield
    // only 1 and 2 if the bar stayed.
    if (c == '|') c = ' ';
  }
  std::istringstream in(t);
  for (uint32_t n; in >> n;) v.push_back(n);
  return v;
}

// Samples of a kit image in file order; PBM pixels as netpbm's tuples give
// them (1 = white).
std::vector<uint32_t> samples_of(const RstTestPnm& p) {
  std::vector<uint32_t> v;
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t i = 0; i < p.width * p.depth; ++i) {
      // Only the PBM format is inverted. A PAM of type BLACKANDWHITE already stores 1 for white,
      // so its samples pass through unchanged.
      v.push_back(p.format == Format::kPbm ? 1 - p.sample(i, y) : p.sample(i, y));
    }
  }
  return v;
}

// One picture layout, used by both parameterised tests: the image is built from the sizes, and
// `pamfile` is looked for as a substring of the tool's output, so the file name printed before it
// does not matter.
struct KitCase {
  const char* name;
  Format format;
  uint32_t width, height, depth, maxval;
  const char* tuple_type;
  const char* pamfile;  // what pamfile says of it
};

// Width 13 leaves three pad bits in a PBM row and width 16 leaves none; maxval 1000 needs two
// bytes a sample; the last PAM keeps one byte per sample although its maxval is 1. The double
// blanks before "maxval" are part of the text to match.
const KitCase kCases[] = {
    {"PBM", Format::kPbm, 13, 5, 1, 1, "", "PBM raw, 13 by 5"},
    {"PBM whole bytes", Format::kPbm, 16, 2, 1, 1, "", "PBM raw, 16 by 2"},
    {"PGM", Format::kPgm, 9, 4, 1, 255, "", "PGM raw, 9 by 4  maxval 255"},
    {"PGM of two-byte samples", Format::kPgm, 5, 3, 1, 1000, "", "PGM raw, 5 by 3  maxval 1000"},
    {"PPM", Format::kPpm, 7, 3, 3, 255, "", "PPM raw, 7 by 3  maxval 255"},
    {"PAM with alpha", Format::kPam, 6, 2, 4, 255, "RGB_ALPHA", "PAM, 6 by 2 by 4 maxval 255"},
    {"PAM black and white", Format::kPam, 11, 3, 1, 1, "BLACKANDWHITE",
     "PAM, 11 by 3 by 1 maxval 1"},
};

// An image of the case with seeded samples.
RstTestPnm image(const KitCase& c) {
  // The seed depends on the size alone, so a case gets the same picture in every test and every
  // run, e.g. 13 * 31 + 5 = 408 for the first.
  std::mt19937 rng(c.width * 31 + c.height);
  RstTestPnm p;
  p.format = c.format;
  p.width = c.width;
  p.height = c.height;
  p.depth = c.depth;
  p.maxval = c.maxval;
  p.tuple_type = c.tuple_type;
  for (uint32_t y = 0; y < c.height; ++y) {
    // row_bytes() works from the fields of the image, so format, width, depth and maxval have to
    // be set before this point.
    RstTestPnm::Row row(p.row_bytes());
    if (c.format == Format::kPbm) {
      for (auto& b : row) b = static_cast<uint8_t>(rng());
      // Clears the pad bits: for width 13, 0xFF00 >> 5 is 0x07F8, cut to 0xF8, which keeps the
      // five used bits. At a multiple of 8 the mask would be cut to 0 and wipe a full byte, hence
      // the test.
      if (c.width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF00 >> (c.width % 8));
    } else {
      for (uint32_t i = 0; i < c.width * c.depth; ++i) {
        const uint32_t s = rng() % (c.maxval + 1);
        if (c.maxval > 255) {
          // Most significant byte first, as the file stores it: 1000 is 0x03E8 and becomes 03 E8.
          row[2 * i] = static_cast<uint8_t>(s >> 8);
          row[2 * i + 1] = static_cast<uint8_t>(s);
        } else {
          row[i] = static_cast<uint8_t>(s);
        }
      }
    }
    p.rows.push_back(std::move(row));
  }
  return p;
}

// Holds no state of its own; it only carries the KitCase to the two tests below.
class RstTestPnmTools : public ::testing::TestWithParam<KitCase> {};

TEST_P(RstTestPnmTools, WhatTheKitWritesNetpbmReadsAlike) {
  const KitCase& c = GetParam();
  RstTestTempDir dir;
  const RstTestPnm p = image(c);
  const std::string file = dir.path("in.pnm");
  ASSERT_TRUE(p.save(file));
  // The single quotes keep the path one shell word even if the temporary folder's name holds
  // blanks.
  const auto described = run("pamfile '" + file + "'");
  ASSERT_TRUE(described) << "pamfile failed or is missing";
  EXPECT_NE(described->find(c.pamfile), std::string::npos) << *described;
  const auto table = run("pamtable '" + file + "'");
  ASSERT_TRUE(table) << "pamtable failed or is missing";
  EXPECT_EQ(numbers(*table), samples_of(p));
}

TEST_P(RstTestPnmTools, WhatNetpbmWritesTheKitReadsAlike) {
  const KitCase& c = GetParam();
  RstTestTempDir dir;
  const RstTestPnm want = image(c);
  // The same samples as plain text, which netpbm turns into the raw form;
  // four samples a pixel are stacked from a colour and an alpha image.
  const std::vector<uint32_t> samples = samples_of(want);
  // Writes a plain image from `count` samples of each pixel, starting at sample `first`, and
  // returns its path. An RGB_ALPHA case calls it twice: (0, 3) gives the colour as P3, (3, 1) the
  // alpha as P2.
  auto plain = [&](const std::string& file, uint32_t first, uint32_t count) {
    const bool bw = c.maxval == 1;
    std::string text = std::string(bw           ? "P1"
                                   : count == 1 ? "P2"
                                                : "P3") +
                       "\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n";
    if (!bw) text += std::to_string(c.maxval) + "\n";
    for (size_t at = 0; at < samples.size(); at += c.depth) {
      for (uint32_t i = first; i < first + count; ++i) {
        // Plain PBM writes 1 for black while `samples` holds 1 for white, so both maxval 1 cases
        // are turned round here.
        text += std::to_string(bw ? 1 - samples[at + i] : samples[at + i]) + "\n";
      }
    }
    return dir.write_file(file, std::vector<uint8_t>(text.begin(), text.end()));
  };
  std::string command;
  if (c.depth == 4) {
    // pamstack stacks the planes in the order of its arguments, so colour must come before alpha
    // to give the sample order of the wanted image.
    command = "pamstack -tupletype " + std::string(c.tuple_type) + " '" + plain("colour", 0, 3) +
              "' '" + plain("alpha", 3, 1) + "'";
  } else {
    // pamtopam writes a PAM whatever it reads, while pnmtopnm keeps the PBM, PGM or PPM kind; the
    // format check below relies on this choice.
    command = std::string(c.format == Format::kPam ? "pamtopam" : "pnmtopnm") + " <'" +
              plain("plain", 0, c.depth) + "'";
  }
  // The output goes to a file, so run() returns an empty string on success; that still counts as a
  // value, and only a failed command gives nothing.
  ASSERT_TRUE(run(command + " >'" + dir.path("raw") + "'")) << command << " failed";
  std::string error;
  const auto got = RstTestPnm::load(dir.path("raw"), &error);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(got->format, c.format);
  EXPECT_EQ(got->width, c.width);
  EXPECT_EQ(got->height, c.height);
  EXPECT_EQ(got->depth, c.depth);
  EXPECT_EQ(got->maxval, c.maxval);
  EXPECT_EQ(got->tuple_type, c.tuple_type);
  EXPECT_EQ(samples_of(*got), samples_of(want));
}

INSTANTIATE_TEST_SUITE_P(Formats, RstTestPnmTools, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "PBM whole bytes" becomes "PBM_whole_bytes". The results
                           // must stay distinct between cases.
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(RstTestPnm, HeaderCommentsAreSkippedAndPadBitsCleared) {
  // Three pixels a row use the top three bits of one byte: 0xFF keeps 0xE0, and 0x1F, whose set
  // bits are all padding, becomes 0x00.
  const std::string text = "P4 # a comment\n# another\n3 # width\n2\n\xff\x1f";
  const auto p = RstTestPnm::decode(std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rows, (std::vector<RstTestPnm::Row>{{0xE0}, {0x00}}));
}

TEST(RstTestPnm, DamagedFilesAreRefusedWithAReason) {
  // Each entry is meant to fail for its own reason, which is searched for within the error text.
  // The short PPM, for instance, needs 2 * 2 * 3 = 12 bytes and brings 3.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"plain form", "P1\n1 1\n1\n", "not a raw netpbm file"},
      {"no magic", "", "not a raw netpbm file"},
      {"zero width", "P5\n0 1\n255\n", "bad width or height"},
      {"huge side", "P5\n99999999 1\n255\n", "bad width or height"},
      {"maxval above two bytes", "P5\n1 1\n65536\n\x01", "bad maxval"},
      {"short pixels", "P6\n2 2\n255\n\x01\x02\x03", "pixels cut short"},
      {"header without pixels", "P5\n1 1\n255", "no pixels after the header"},
      {"PAM without depth", "P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\n\x01",
       "PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL"},
      {"PAM unknown line", "P7\nWIDE 1\nENDHDR\n", "unknown PAM header line"},
      {"PAM too large", "P7\nWIDTH 1048576\nHEIGHT 1048576\nDEPTH 4\nMAXVAL 65535\nENDHDR\n",
       "image too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(RstTestPnm::decode(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Images go into a source node and come back out of it unchanged; PBM rows
// are 1-bit lines of ink (gray_reverse), 16-bit samples travel in the
// machine's order.
TEST(RstTestPnm, NodeLinesRoundTrip) {
  // The PBM rows are 11 pixels wide, so the second byte uses only its top three bits; 0x20 and
  // 0xE0 have their pad bits clear already, which lets the encoded bytes be compared directly.
  const std::vector<RstTestPnm> images = {
      RstTestPnm::pbm(11, {{0xA5, 0x20}, {0x01, 0xE0}}),
      RstTestPnm::pgm(3, {{1, 2, 3}}),
      RstTestPnm::pgm(2, {{0x12, 0x34, 0xAB, 0xCD}}, 65535),
      RstTestPnm::ppm(2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
      RstTestPnm::pam(1, 2, "GRAYSCALE_ALPHA", {{9, 255}}),
  };
  for (const RstTestPnm& image : images) {
    SCOPED_TRACE(static_cast<int>(image.format));
    RstTestSource* source = image.source();
    ASSERT_NE(source, nullptr);
    const RstHeader h(*source);
    EXPECT_EQ(h.samples_per_pixel, image.depth);
    if (image.format == RstTestPnm::Format::kPbm) {
      EXPECT_TRUE(h.color_type->is_gray_reverse());
    }
    if (image.maxval > 255) {
      // Two samples of two bytes make the 4-byte line. Loading the first as a native uint16_t must
      // give 0x1234 on either byte order, though the file bytes are always 12 34.
      uint16_t v = 0;
      std::vector<uint8_t> line(source->line_bytes());
      ASSERT_EQ(source->read(line.data()), 4u);
      std::memcpy(&v, line.data(), 2);
      EXPECT_EQ(v, 0x1234);
      // The read above consumed the image's only line; without going back to the start, from_node
      // would find fewer lines than the header says.
      source->reset();
    }
    std::string error;
    const auto back = RstTestPnm::from_node(source, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->encode(), image.encode());
    // The node's destructor is protected, so the test lets go of it through end().
    source->end();
  }
}


// IN and OUT are replaced once each, left to right, even where a path itself
// holds the words (a random temporary folder may be named so).
TEST(RstTestToolLine, ReplacesTheWordsOnceEach) {
  struct Case {
    const char* command;
    const char* in;
    const char* out;
    const char* line;
  };
  // The paths with IN or OUT inside show that inserted text is not scanned again. "OUT.q0" shows
  // that a word is replaced even when other characters follow it directly.
  const Case cases[] = {
      {"pamflip -cw IN > OUT", "/t/a/in.pnm", "/t/a/out.pnm",
       "pamflip -cw /t/a/in.pnm > /t/a/out.pnm"},
      {"cat IN > OUT", "/tmp/xINy/in", "/tmp/xINy/out", "cat /tmp/xINy/in > /tmp/xINy/out"},
      {"cat IN > OUT", "/tmp/OUTy/in", "/tmp/OUTy/out", "cat /tmp/OUTy/in > /tmp/OUTy/out"},
      {"a IN IN OUT.q0 OUT", "i", "o", "a i i o.q0 o"},
      {"no words", "i", "o", "no words"},
      {"", "i", "o", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(rst_test_tool_line(c.command, c.in, c.out), c.line);
  }
}

}  // namespace
