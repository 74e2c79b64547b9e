/*
 * Checks the rotation entry point RstRotate90::create(), the factories for single depths and
 * angles, and the block and run-length rotators behind it. Most tests build a source from a header
 * and random lines, turn it and compare the drained lines with those that turned() gives for the
 * same input. Others expect a refusal and compare its code and text, or expect the input node back
 * for whole turns. After a refusal or a whole turn the source still belongs to the test, which
 * ends it; after a successful turn the rotator is drained or ended instead.
 */
#include "raster/geometry/RstRotate90.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstGeometryTestImages.h"
#include "raster/geometry/RstRotate90Block.h"
#include "raster/geometry/RstRotate90RLE.h"

namespace {

using namespace geometry_test;

// One pixel layout; bits times samples is the bits per pixel that turned() is given.
struct Form {
  const char* name;
  uint32_t bits;
  uint32_t samples;
};

constexpr Form kForms[] = {{"1 bit", 1, 1}, {"8 bits", 8, 1}, {"24 bits", 8, 3}, {"32 bits", 8, 4}};

// The 1-bit form gets the kInk colour type, the others a null one.
RstHeader header_of(const Form& f, uint32_t w, uint32_t h) {
  return RstHeader(w, h, f.bits, f.samples, RstEncodeType::kRaw, f.bits == 1 ? kInk : nullptr);
}

// The cases of the rotators in one table: each builds its input, turns it
// and expects either the output (runs of run-length lines, or raw lines), the
// input node itself, or a refusal with its code and text.
TEST(RstRotate90, CasesOfTheRotators) {
  // The fields are looked at in a fixed order: a code other than 0 means a refusal, then
  // returns_input, then lines if set, and otherwise runs. A case should fill in just one kind of
  // result.
  struct Case {
    std::string name;
    std::function<RstRead*()> input;
    std::function<RstRead*(RstRead*)> turn;
    std::vector<Runs> runs{};      // run-length output
    // An unset value sends the case to the run comparison, so an empty list of lines could still
    // be told apart from no expectation.
    std::optional<Lines> lines{};  // raw output
    bool returns_input = false;
    int code = 0;  // refused with this code and text
    std::string text{};
    // An extra check on the new node, made before its lines are drained.
    std::function<void(RstRead*)> also{};
  };
  auto small = [] { return runs_source(5, {{1, 3}, {2, 2}, {}}); };
  auto entry = [](int32_t angle, bool block) {
    // The angle and the flag are captured by value because the returned function is called long
    // after entry() has returned.
    return [=](RstRead* n) { return RstRotate90::create(n, angle, block); };
  };
  auto column = [] {
    std::vector<Runs> lines(30);
    for (uint32_t i = 0; i < 10; ++i) lines[i] = {4, 4};
    return runs_source(9, lines);
  };
  // One pixel wide, every other line set: the rotated line holds 65 runs.
  std::vector<Runs> dotted(130);
  std::vector<Runs> dotted_turned(1);
  for (int32_t i = 0; i < 130; i += 2) {
    dotted[i] = {0, 0};
    // Input line i lands at position 129 - i, so the expected runs are gathered from 129 down to
    // 1.
    dotted_turned[0].insert(dotted_turned[0].end(), {129 - i, 129 - i});
  }
  // Output runs ascend, so the expected list is turned round to go from 1 to 129. Its 65 runs take
  // 130 values, two more than the first storage of an edge vector.
  std::reverse(dotted_turned[0].begin(), dotted_turned[0].end());
  const RstHeader bits(33, 5, 1, 1, 0, kInk);
  const Lines bit_lines = random_lines(bits, 20);
  // The lambda holds its own copy of the header and lines, and each call builds a new source, so
  // cases can share the image without sharing a node.
  auto bit_source = [=] { return source(bits, bit_lines); };
  const RstHeader grey(7, 4, 8, 1, 0, RstColorType::gray());
  const Lines grey_lines = random_lines(grey, 21);
  auto grey_source = [=] { return source(grey, grey_lines); };
  // A source with a header and no lines is enough for the cases that are refused on their header.
  auto of = [](RstHeader h) {
    return [=] { return static_cast<RstRead*>(RstTestSource::create(h)); };
  };
  auto short_line = [] {
    RstTestSource::Config config;
    config.header = RstHeader(16, 3, 8, 1);
    // The middle line has 9 bytes where 16 are due, which comes to light only when the lines are
    // read.
    config.lines = {Bytes(16, 1), Bytes(9, 2), Bytes(16, 3)};
    return static_cast<RstRead*>(RstTestSource::create(config));
  };

  std::vector<Case> cases;
  cases.push_back(
      {"run-length 5 x 3 at 90", small, entry(90, true), {{}, {2, 2}, {1, 2}, {2, 2}, {}}});
  // Output line v is input column 4 - v and positions keep the input's line numbers, so column 2
  // gives 0..1 here instead of 1..2.
  cases.push_back(
      {"run-length 5 x 3 at 270", small, entry(270, false), {{}, {0, 0}, {0, 1}, {0, 0}, {}}});
  // The empty last line comes first, and each run is mirrored with m = 4: 1..3 and 2..2 are
  // symmetric and stay the same.
  cases.push_back({"run-length 5 x 3 at 180", small, entry(180, true), {{}, {2, 2}, {1, 3}}});
  cases.push_back({"a column of ten lines is one run",
                   column,
                   entry(90, false),
                   {{}, {}, {}, {}, {20, 29}, {}, {}, {}, {}}});
  cases.push_back({"an edge vector past 64 runs", [=] { return runs_source(1, dotted); },
                   entry(90, false), dotted_turned});
  // The block factory is called directly because the entry point takes no edge length.
  Case edge20{"edge 20 is used as 16", bit_source,
              [](RstRead* n) { return RstRotate90Block_1::create(n, 90, 20); }};
  edge20.lines = turned(bit_lines, 33, 1, 90);
  // Right pixels alone would not show which edge was used, so the node is asked for it.
  edge20.also = [](RstRead* n) { EXPECT_EQ(dynamic_cast<RstRotate90Block*>(n)->edge(), 16u); };
  cases.push_back(edge20);
  Case edge40{"edge 40 is refused", bit_source,
              [](RstRead* n) { return RstRotate90Block_1::create(n, 90, 40); }};
  edge40.code = RST_STATUS_BAD_ARGUMENT;
  edge40.text = "RstRotate90Block_1::create()";
  cases.push_back(edge40);
  // The second number is the angle given to the model: -90 turns as 270 and 450 as 90.
  for (auto [angle, model] : {std::pair{-90, 270}, {450, 90}}) {
    Case c{"angle " + std::to_string(angle), grey_source, entry(angle, false)};
    c.lines = turned(grey_lines, 7, 8, model);
    cases.push_back(c);
  }
  for (int32_t angle : {-360, 720}) {
    Case c{"angle " + std::to_string(angle), grey_source, entry(angle, true)};
    c.returns_input = true;
    cases.push_back(c);
  }
  // Adds a case that goes through the entry point with the block flag set and expects a refusal.
  auto refused = [&](std::string name, std::function<RstRead*()> in, int32_t angle, int code,
                     std::string text) {
    Case c{std::move(name), std::move(in), entry(angle, true)};
    c.code = code;
    c.text = std::move(text);
    cases.push_back(c);
  };
  refused("angle 45", grey_source, 45, RST_STATUS_BAD_ARGUMENT, "RstRotate90::create()");
  refused("8 bits x 2 samples", of(RstHeader(8, 4, 8, 2)), 90, RST_STATUS_NOT_SUPPORTED,
          "RstRotate90::create()");
  refused("16 bits", of(RstHeader(8, 4, 16, 1)), 90, RST_STATUS_NOT_SUPPORTED,
          "RstRotate90::create()");
  // The entry point accepts the depth of 8 bits, so the refusal comes with the text of the 8-bit
  // factory and not its own.
  refused("JPEG-coded grey", of(RstHeader(8, 4, 8, 1, RstEncodeType::kJPEG)), 90,
          RST_STATUS_BAD_LINK, "RstRotate90_8::create()");
  refused("a short line in initiate", short_line, 180, RST_STATUS_BAD_LINK,
          "RstRotate90::initiate()");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scope for each case, so that errors()[0] below is this case's first error and not one
    // left from an earlier case.
    RstTestReportScope reports;
    RstRead* in = c.input();
    RstRead* out = c.turn(in);
    if (c.code != 0) {
      EXPECT_EQ(out, nullptr);
      ASSERT_FALSE(reports.errors().empty());
      EXPECT_EQ(reports.errors()[0].code, c.code);
      EXPECT_EQ(reports.errors()[0].text, c.text);
      // A refused input must have nothing attached to it, and it is still the test's to end.
      EXPECT_TRUE(in->outputs().empty());
      in->end();
      continue;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(reports.errors().empty());
    if (c.returns_input) {
      // Input and output are one node here, so it is ended once.
      EXPECT_EQ(out, in);
      in->end();
      continue;
    }
    if (c.also) c.also(out);
    if (c.lines) {
      EXPECT_EQ(drain(out), *c.lines);
    } else {
      // Asked before the lines are drained: the promised line size must follow the turned width,
      // not the input's.
      EXPECT_EQ(out->line_bytes(), rle_line_bytes(RstHeader(*out).width));
      EXPECT_EQ(all_runs(out), c.runs);
    }
  }
}

TEST(RstRotate90, NormalizesAnglesIntoOneTurn) {
  // The remainder in C++ takes the sign of the dividend, so negative angles need 360 added: -810
  // leaves -90 and becomes 270. At the ends of the range INT32_MAX gives 127, and INT32_MIN leaves
  // -128 and becomes 232.
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0},
                                                          {90, 90},
                                                          {-90, 270},
                                                          {450, 90},
                                                          {-360, 0},
                                                          {720, 0},
                                                          {45, 45},
                                                          {359, 359},
                                                          {360, 0},
                                                          {-1, 359},
                                                          {-810, 270},
                                                          {INT32_MAX, INT32_MAX % 360},
                                                          {INT32_MIN, 360 + INT32_MIN % 360}};
  for (const auto& [angle, expected] : cases) {
    SCOPED_TRACE(angle);
    EXPECT_EQ(rst_normalize_angle(angle), expected);
  }
}

// The entry point's refusals and pass-throughs, and the nested factories' texts.
TEST(RstRotate90, RefusesWhatNoRotatorTakesWithItsCode) {
  struct Case {
    std::string name;
    RstHeader header;
    int32_t angle;
    int code;
    std::string text;
  };
  // Two codes are told apart here. A depth or encoding the entry point has no rotator for is not
  // supported, while JPEG-coded grey has a fitting depth and is refused as a bad link by the 8-bit
  // factory.
  const std::vector<Case> cases = {
      {"45 degrees", RstHeader(8, 4, 8, 1), 45, RST_STATUS_BAD_ARGUMENT, "RstRotate90::create()"},
      {"8 bits x 2 samples", RstHeader(8, 4, 8, 2), 90, RST_STATUS_NOT_SUPPORTED,
       "RstRotate90::create()"},
      {"16 bits", RstHeader(8, 4, 16, 1), 90, RST_STATUS_NOT_SUPPORTED, "RstRotate90::create()"},
      {"1 bit x 3 samples", RstHeader(8, 4, 1, 3), 90, RST_STATUS_NOT_SUPPORTED,
       "RstRotate90::create()"},
      {"MMR-coded 1 bit", RstHeader(8, 4, 1, 1, RstEncodeType::kMMR, kInk), 90,
       RST_STATUS_NOT_SUPPORTED, "RstRotate90::create()"},
      {"JPEG-coded grey", RstHeader(8, 4, 8, 1, RstEncodeType::kJPEG), 90, RST_STATUS_BAD_LINK,
       "RstRotate90_8::create()"},
      {"JPEG-coded grey, block flag", RstHeader(8, 4, 8, 1, RstEncodeType::kJPEG), 270,
       RST_STATUS_BAD_LINK, "RstRotate90_8::create()"},
      {"N-bit run-length lines", RstHeader(8, 4, 4, 1, RstEncodeType::kRunLengthN), 90,
       RST_STATUS_NOT_SUPPORTED, "RstRotate90::create()"},
  };
  for (const Case& c : cases) {
    // The code and text must be the same with and without the block flag.
    for (bool block : {false, true}) {
      SCOPED_TRACE(c.name + (block ? " (block)" : ""));
      expect_refused(
          c.header, [&](RstRead* n) { return RstRotate90::create(n, c.angle, block); }, c.code,
          c.text);
    }
  }
  RstTestReportScope reports;
  // The table builds its nodes from headers, so the null node needs a check of its own.
  EXPECT_EQ(RstRotate90::create(nullptr, 90, false), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRotate90::create()"));
}

TEST(RstRotate90, WholeTurnsReturnTheInputItself) {
  RstTestReportScope reports;
  RstTestSource* in = RstTestSource::create(RstHeader(8, 4, 8, 1));
  // One source serves the whole loop, because a whole turn attaches nothing to it.
  for (int32_t angle : {0, -360, 720, 360}) {
    SCOPED_TRACE(angle);
    EXPECT_EQ(RstRotate90::create(in, angle, false), in);
    EXPECT_EQ(RstRotate90::create(in, angle, true), in);
    // The factory for one depth must pass whole turns through as the entry point does.
    EXPECT_EQ(RstRotate90_8::create(in, angle), in);
  }
  EXPECT_TRUE(in->outputs().empty());
  EXPECT_TRUE(reports.messages().empty());
  in->end();
}

TEST(RstRotate90, FactoriesReportTheirOwnTexts) {
  struct Case {
    std::string name;
    // A plain function pointer is enough since the lambdas capture nothing; those for the null
    // cases ignore the node they are given.
    RstRead* (*make)(RstRead*);
    RstHeader header;
    int code;
    std::string text;
  };
  const RstHeader grey(8, 4, 8, 1);
  const RstHeader bits(8, 4, 1, 1, 0, kInk);
  // The texts are not uniform: the leaves report a null node without the trailing parentheses and
  // a wrong input with them, while the depth factories use parentheses for null too.
  const std::vector<Case> cases = {
      {"1-bit leaf, null", [](RstRead*) { return RstRotate90_1_270::create(nullptr); }, bits,
       RST_STATUS_BAD_ARGUMENT, "RstRotate90_1_270::create"},
      {"1-bit leaf, grey input", [](RstRead* n) { return RstRotate90_1_270::create(n); }, grey,
       RST_STATUS_BAD_LINK, "RstRotate90_1_270::create()"},
      {"1-bit 90 leaf, grey", [](RstRead* n) { return RstRotate90_1_90::create(n); }, grey,
       RST_STATUS_BAD_LINK, "RstRotate90_1_90::create()"},
      {"8-bit 180 leaf, 1 bit", [](RstRead* n) { return RstRotate90_8_180::create(n); }, bits,
       RST_STATUS_BAD_LINK, "RstRotate90_8_180::create()"},
      {"24-bit 270 leaf, null", [](RstRead*) { return RstRotate90_24_270::create(nullptr); }, bits,
       RST_STATUS_BAD_ARGUMENT, "RstRotate90_24_270::create"},
      {"32-bit 90 leaf, grey", [](RstRead* n) { return RstRotate90_32_90::create(n); }, grey,
       RST_STATUS_BAD_LINK, "RstRotate90_32_90::create()"},
      {"24-bit depth, 1 bit", [](RstRead* n) { return RstRotate90_24::create(n, 90); }, bits,
       RST_STATUS_BAD_LINK, "RstRotate90_24::create()"},
      {"32-bit depth, 45 degrees", [](RstRead* n) { return RstRotate90_32::create(n, 45); }, grey,
       RST_STATUS_BAD_ARGUMENT, "RstRotate90_32::create()"},
      {"1-bit depth, null", [](RstRead*) { return RstRotate90_1::create(nullptr, 90); }, grey,
       RST_STATUS_BAD_ARGUMENT, "RstRotate90_1::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.header, c.make, c.code, c.text);
  }
}

TEST(RstRotate90, OneBitQuarterTurnReadsTheLeftColumnBottomUp) {
  // 10 x 3: output 3 x 10, one byte a line, the low 5 bits 0.
  const RstHeader h(10, 3, 1, 1, 0, kInk);
  const Lines in = {{0x80, 0x00}, {0x00, 0x40}, {0xFF, 0xFF}};
  RstRead* r = RstRotate90::create(source(h, in), 90, false);
  ASSERT_NE(r, nullptr);
  const RstHeader out(*r);
  EXPECT_EQ(out.width, 3u);
  EXPECT_EQ(out.height, 10u);
  EXPECT_EQ(r->line_bytes(), 1u);
  const Lines got = drain(r);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0], Bytes{0xA0});  // column 0 from line 2 up: 1, 0, 1
  EXPECT_EQ(got[9], Bytes{0xC0});  // column 9: 1, 1, 0
  // Three pixels use the top three bits of the byte; the mask covers the five left over.
  for (const Bytes& line : got) EXPECT_EQ(line[0] & 0x1F, 0);
}

TEST(RstRotate90, OneBitHalfTurnReversesLinesAndDropsTheTailBits) {
  // 13 pixels: the input's tail bits are set; the output's are clear.
  const RstHeader h(13, 5, 1, 1, 0, kInk);
  // The last argument asks for set bits after pixel 12, which must not move into the picture when
  // the line is reversed.
  const Lines in = random_lines(h, 3, true);
  const Lines got = drain(RstRotate90::create(source(h, in), 180, false));
  ASSERT_EQ(got.size(), 5u);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t j = 0; j < 13; ++j) EXPECT_EQ(pixel(got[y], j, 1), pixel(in[4 - y], 12 - j, 1));
    // Five of the 13 pixels lie in the second byte, so its low three bits are padding.
    EXPECT_EQ(got[y][1] & 0x07, 0);
  }
}

// Every depth and angle against the pixel model, at sizes that end inside a
// byte, one pixel wide or high, and with dirty 1-bit tails.
TEST(RstRotate90, LineRotatorsEqualThePixelModel) {
  for (const Form& f : kForms) {
    for (auto [w, h] : {std::pair{1u, 1u}, {1u, 9u}, {9u, 1u}, {13u, 7u}, {33u, 17u}}) {
      for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                     " at " + std::to_string(angle));
        const RstHeader hd = header_of(f, w, h);
        // The seed depends on the size, so the sizes get different pictures, while the three
        // angles of one size turn the same one.
        const Lines in = random_lines(hd, w * 31 + h, true);
        const Lines got = drain(RstRotate90::create(source(hd, in), angle, false));
        EXPECT_EQ(got, turned(in, w, f.bits * f.samples, angle));
      }
    }
  }
}

TEST(RstRotate90, FourQuarterTurnsGiveTheInputBack) {
  for (const Form& f : kForms) {
    for (bool block : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (block ? " block" : " line"));
      const RstHeader hd = header_of(f, 37, 11);
      // No dirty tail bits are asked for here: the rotators clear them, so such an input could not
      // come back unchanged.
      const Lines in = random_lines(hd, 8);
      RstRead* node = source(hd, in);
      // Each turn takes the node before it as its input, so the size goes from 37 x 11 to 11 x 37
      // and back twice.
      for (int i = 0; i < 4; ++i) node = RstRotate90::create(node, 90, block);
      EXPECT_EQ(drain(node), in);
    }
  }
}

TEST(RstRotate90, MinusNinetyIsTwoSeventy) {
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    const RstHeader hd = header_of(f, 21, 6);
    const Lines in = random_lines(hd, 4);
    EXPECT_EQ(drain(RstRotate90::create(source(hd, in), -90, false)),
              drain(RstRotate90::create(source(hd, in), 270, false)));
    // The left side asks for the block rotators and the right side for the line rotators, so this
    // also holds the two against each other.
    EXPECT_EQ(drain(RstRotate90::create(source(hd, in), 450, true)),
              drain(RstRotate90::create(source(hd, in), 90, false)));
  }
}

TEST(RstRotate90, SkipPastTheEndGivesTheLinesLeftAndResetStartsAgain) {
  for (const Form& f : kForms) {
    for (int angle : {90, 180, 270}) {
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(angle));
      const RstHeader hd = header_of(f, 12, 9);
      const Lines in = random_lines(hd, 2);
      expect_skip_and_reset(RstRotate90::create(source(hd, in), angle, false),
                            turned(in, 12, f.bits * f.samples, angle));
    }
  }
}

TEST(RstRotate90, ReadsTheWholeInputAndEndsItsChainInCreate) {
  RstTestLog log;
  RstTestSource::Config config;
  config.header = RstHeader(16, 4, 8, 1);
  config.lines = random_lines(config.header, 1);
  config.log = &log;
  RstRead* r = RstRotate90::create(RstTestSource::create(config), 90, false);
  ASSERT_NE(r, nullptr);
  // Counted before the first read: the source is deleted during create(), so the rotator must hold
  // the whole picture by then.
  EXPECT_EQ(log.count("source", "deleted"), 1);
  r->end();
}

TEST(RstRotate90, ShortInputLineFailsTheCreate) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 3, 8, 1);
  config.lines = {Bytes(16, 1), Bytes(9, 2), Bytes(16, 3)};
  RstTestSource* in = RstTestSource::create(config);
  RstTestReportScope reports;
  EXPECT_EQ(RstRotate90::create(in, 90, false), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRotate90::initiate()"));
  // The failure happens after reading has begun, and still the source must be left detached for
  // the test to end.
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

// An image whose buffer overflows 64 bits or cannot be had is refused with
// -1 at create; no short buffer is ever filled.
TEST(RstRotate90, ImageTooLargeForOneBufferIsRefusedAtCreate) {
  struct Case {
    RstHeader header;
    bool block;
    int32_t angle;
    std::string text;
  };
  // The second image needs 1048576 lines of 4194304 bytes, 2^42 bytes in all, and the third 2^60.
  // The text shows whether the line or the block rotator refused.
  const std::vector<Case> cases = {
      {RstHeader(UINT32_MAX, UINT32_MAX, 1, 1, 0, kInk), false, 90, "RstRotate90::initiate()"},
      {RstHeader(1u << 20, 1u << 20, 8, 4), false, 180, "RstRotate90::initiate()"},
      {RstHeader(1u << 30, 1u << 30, 8, 1), true, 90, "RstRotate90Block::initiate()"},
      {RstHeader(UINT32_MAX, 64, 1, 1, 0, kInk), true, 270, "RstRotate90Block::initiate()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.header.width));
    RstTestReportScope reports;
    RstTestSource::Config config;
    // The source has a size but no lines, since the refusal is due before the first line is read.
    config.header = c.header;
    RstTestSource* in = RstTestSource::create(config);
    EXPECT_EQ(RstRotate90::create(in, c.angle, c.block), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, c.text));
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
}

TEST(RstRotate90, EntryPointPicksTheRotator) {
  struct Case {
    std::string name;
    RstHeader header;
    int32_t angle;
    bool block;
    // Tells by dynamic_cast whether the node is of the expected class.
    bool (*is)(RstRead*);
  };
  // The block flag is a wish: half turns and 32-bit pixels get a line rotator in spite of it, and
  // run-length input goes to the run-length rotator with or without it.
  const std::vector<Case> cases = {
      {"1 bit, block", RstHeader(40, 9, 1, 1, 0, kInk), 90, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90Block_1_90*>(n) != nullptr; }},
      {"1 bit at 180, block", RstHeader(40, 9, 1, 1, 0, kInk), 180, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90_1_180*>(n) != nullptr; }},
      {"1 bit, no block", RstHeader(40, 9, 1, 1, 0, kInk), 270, false,
       [](RstRead* n) { return dynamic_cast<RstRotate90_1_270*>(n) != nullptr; }},
      {"grey, block", RstHeader(40, 9, 8, 1), 270, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90Block_8_270*>(n) != nullptr; }},
      {"RGB, block", RstHeader(40, 9, 8, 3), 90, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90Block_24_90*>(n) != nullptr; }},
      {"32 bits, block", RstHeader(40, 9, 8, 4), 90, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90_32_90*>(n) != nullptr; }},
      {"RGB at 180", RstHeader(40, 9, 8, 3), 180, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90_24_180*>(n) != nullptr; }},
      {"run-length, block", RstHeader(40, 9, 1, 1, RstEncodeType::kRunLength, kInk), 90, true,
       [](RstRead* n) { return dynamic_cast<RstRotate90RLE*>(n) != nullptr; }},
      {"run-length, no block", RstHeader(40, 9, 1, 1, RstEncodeType::kRunLength, kInk), 180, false,
       [](RstRead* n) { return dynamic_cast<RstRotate90RLE*>(n) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestSource::Config config;
    config.header = c.header;
    if (c.header.encode_type == RstEncodeType::kRunLength) {
      // Random bytes would not be valid run lists. Eight bytes are two 32-bit end values, the same
      // length as an empty line from the run-length rotator.
      config.lines.assign(c.header.height, Bytes(8, 0xFF));  // empty lines
    } else {
      config.lines = random_lines(c.header, 1);
    }
    RstRead* r = RstRotate90::create(RstTestSource::create(config), c.angle, c.block);
    // The rotator has read its input by now, so the sources above need real lines even though no
    // output is drained.
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(c.is(r));
    r->end();
  }
}

}  // namespace
