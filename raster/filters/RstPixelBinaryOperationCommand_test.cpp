// Pixel commands and the two-input entry point: the unification of the two
// formats as one table, the clipping of the second image at signed offsets
// against a pixel model, the second image wholly outside, and failed steps
// that must leave both inputs with the caller under either observer.
#include "raster/filters/RstPixelBinaryOperationCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/testing/PackedBitLines.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;

// Makes a source that delivers exactly the given lines. With a log, its deletion is recorded under
// `name`, which is how the tests see who ended it.
RstTestSource* source(const RstHeader& h, Lines lines, RstTestLog* log = nullptr,
                      const std::string& name = "source") {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// Three bytes make one entry, so six bytes give a map of two colours. Each call makes a new map
// object, even for equal entries.
CountedPointer<RstColormap> rgb_map(std::vector<uint8_t> entries) {
  return CountedPointer<RstColormap>(
      new RstColormap(8, 3, static_cast<uint32_t>(entries.size() / 3), entries.data()));
}

const RstColorType* kGray = RstColorType::gray();
const RstColorType* kInk = RstColorType::gray_reverse();
const RstColorType* kRgb = RstColorType::rgb();

// The inputs a case made, so that a refused case can end them.
struct Made {
  // The sources hold the address of this log, so a Made must stay in place and outlive them; the
  // cases therefore get it by pointer.
  RstTestLog log;
  // Only for refused cases: after a success the output node owns these inputs, and ending them
  // here as well would end them twice.
  std::vector<RstRead*> nodes;
  RstRead* src(const RstHeader& h, Lines lines, const char* name) {
    nodes.push_back(source(h, std::move(lines), &log, name));
    return nodes.back();
  }
};

// One row of the table: a pair of inputs, the command to run on them, and either the expected
// image or the expected report code. For a refused case `out` and `lines` are not looked at.
struct UnifyCase {
  const char* name;
  // Deferred so that the sources are made inside the test loop, when the report scope and the log
  // of that case exist.
  std::function<RstRead*(RstPixelBinaryOperationCommand&, Made*)> build;
  enum { kAnd, kOpaque } command;
  int code;       // 1: succeeds
  RstHeader out;  // expected output header (width, height, bits, samples, colour type)
  Lines lines;    // expected lines
  // Whether the output still carries a colour map; true just where the indices were pasted
  // unexpanded.
  bool colormap = false;
};

std::vector<UnifyCase> unify_cases() {
  std::vector<UnifyCase> c;
  // Gray 1-bit (0 = black) under a GrayReverse 1-bit second (1 = black):
  // the second's black pixel stays black in the Gray output.
  c.push_back({"gray first, reversed second keeps black black",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // 0x90 is 1001 in the second's four pixels and inverts to 0110. Pasted at x = 2
                 // into eight ones this gives 11 0110 11, which is 0xDB.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(8, 1, 1, 1, 0, kGray), {{0xFF}}, "a"),
                     f->src(RstHeader(4, 1, 1, 1, 0, kInk), {{0x90}}, "b"), cmd, 2, 0);
               },
               UnifyCase::kOpaque,
               1,
               RstHeader(8, 1, 1, 1, 0, kGray),
               {{0xDB}}});
  // A 1-bit PBM-like first (1 = black) beside an 8-bit RGB second: the
  // first becomes RGB of 0 and 255.
  c.push_back({"1-bit first with RGB second gives RGB of 0 and 255",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // 0x80 sets only the first of three pixels, so the first image becomes black,
                 // white, white. The paste at x = 2 then replaces the last one with 7, 8, 9.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(3, 1, 1, 1, 0, kInk), {{0x80}}, "a"),
                     f->src(RstHeader(1, 1, 8, 3, 0, kRgb), {{7, 8, 9}}, "b"), cmd, 2, 0);
               },
               UnifyCase::kOpaque,
               1,
               RstHeader(3, 1, 8, 3, 0, kRgb),
               {{0, 0, 0, 255, 255, 255, 7, 8, 9}}});
  c.push_back({"8-bit RGB second beside a 1-bit second side",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // The mirror of the case before: now the second image is the 1-bit one and is
                 // converted. 0x40 is 01, so its first pixel turns white and its second black.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(2, 1, 8, 3, 0, kRgb), {{1, 2, 3, 4, 5, 6}}, "a"),
                     f->src(RstHeader(2, 1, 1, 1, 0, kInk), {{0x40}}, "b"), cmd, 0, 0);
               },
               UnifyCase::kOpaque,
               1,
               RstHeader(2, 1, 8, 3, 0, kRgb),
               {{255, 255, 255, 0, 0, 0}}});
  c.push_back({"one colour type with 1 and 3 samples",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // Both headers are accepted and name the same colour type, so no conversion is
                 // tried; the differing sample counts alone cause the refusal.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(2, 1, 8, 1, 0, kRgb), {{1, 2}}, "a"),
                     f->src(RstHeader(2, 1, 8, 3, 0, kRgb), {{1, 2, 3, 4, 5, 6}}, "b"), cmd, 0, 0);
               },
               UnifyCase::kAnd,
               RST_STATUS_NOT_SUPPORTED,
               {},
               {}});
  c.push_back({"16-bit input",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // Two samples of 16 bits take four bytes a line. The depth is refused by accepts
                 // before the second image is clipped.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(2, 1, 16, 1, 0, kGray), {{1, 2, 3, 4}}, "a"),
                     f->src(RstHeader(2, 1, 16, 1, 0, kGray), {{1, 2, 3, 4}}, "b"), cmd, 0, 0);
               },
               UnifyCase::kAnd,
               RST_STATUS_BAD_LINK,
               {},
               {}});
  c.push_back({"2-channel input",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // The depth is fine here, but accepts takes 1, 3 or 4 samples at 8 bits, not 2.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(1, 1, 8, 2, 0, kGray), {{1, 2}}, "a"),
                     f->src(RstHeader(1, 1, 8, 2, 0, kGray), {{1, 2}}, "b"), cmd, 0, 0);
               },
               UnifyCase::kAnd,
               RST_STATUS_BAD_LINK,
               {},
               {}});
  // Entries 0: (0xF0, 0x0F, 0xFF), 1: (0x33, 0x55, 0x00).
  c.push_back(
      {"colour-mapped first under AND is expanded",
       [](RstPixelBinaryOperationCommand& cmd, Made* f) {
         // Index 0 expands to F0 0F FF and ANDs with 3C to 30 0C 3C; index 1 meets FF and keeps
         // its colour. ANDing the indices themselves would give meaningless colours, so the
         // expansion has to come first.
         return RstPixelBinaryOperation::create(
             f->src(RstHeader(2, 1, 8, 1, 0, kRgb, rgb_map({0xF0, 0x0F, 0xFF, 0x33, 0x55, 0x00})),
                    {{0, 1}}, "a"),
             f->src(RstHeader(2, 1, 8, 3, 0, kRgb), {{0x3C, 0x3C, 0x3C, 0xFF, 0xFF, 0xFF}}, "b"),
             cmd, 0, 0);
       },
       UnifyCase::kAnd,
       1,
       RstHeader(2, 1, 8, 3, 0, kRgb),
       {{0x30, 0x0C, 0x3C, 0x33, 0x55, 0x00}}});
  c.push_back(
      {"opaque paste of equal maps keeps the indices",
       [](RstPixelBinaryOperationCommand& cmd, Made* f) {
         // The two maps are separate objects with equal entries, so this passes only if maps are
         // compared by content. The output stays at one sample per pixel.
         return RstPixelBinaryOperation::create(
             f->src(RstHeader(4, 1, 8, 1, 0, kRgb, rgb_map({1, 2, 3, 4, 5, 6})), {{0, 0, 0, 0}},
                    "a"),
             f->src(RstHeader(2, 1, 8, 1, 0, kRgb, rgb_map({1, 2, 3, 4, 5, 6})), {{1, 1}}, "b"),
             cmd, 1, 0);
       },
       UnifyCase::kOpaque,
       1,
       RstHeader(4, 1, 8, 1, 0, kRgb),
       {{0, 1, 1, 0}},
       true});
  c.push_back(
      {"opaque paste of different maps expands both",
       [](RstPixelBinaryOperationCommand& cmd, Made* f) {
         // Index 0 means 1, 2, 3 in the first map and 9, 9, 9 in the second. Pasting the bare
         // index would pick the wrong colour, so both sides become RGB.
         return RstPixelBinaryOperation::create(
             f->src(RstHeader(2, 1, 8, 1, 0, kRgb, rgb_map({1, 2, 3, 4, 5, 6})), {{0, 1}}, "a"),
             f->src(RstHeader(1, 1, 8, 1, 0, kRgb, rgb_map({9, 9, 9})), {{0}}, "b"), cmd, 1, 0);
       },
       UnifyCase::kOpaque,
       1,
       RstHeader(2, 1, 8, 3, 0, kRgb),
       {{1, 2, 3, 9, 9, 9}}});
  c.push_back({"gray 8-bit first takes the RGB second's colour type",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // The first has fewer channels, so it is the one converted, including its pixel
                 // at x = 0 that the second does not cover. 200 is 0xC8, which gives 200, 8 and
                 // 192 under the three masks.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(2, 1, 8, 1, 0, kGray), {{10, 200}}, "a"),
                     f->src(RstHeader(1, 1, 8, 3, 0, kRgb), {{0xFF, 0x0F, 0xF0}}, "b"), cmd, 1, 0);
               },
               UnifyCase::kAnd,
               1,
               RstHeader(2, 1, 8, 3, 0, kRgb),
               {{10, 10, 10, 200 & 0xFF, 200 & 0x0F, 200 & 0xF0}}});
  c.push_back({"a second larger than the first at (0, 0) is clipped",
               [](RstPixelBinaryOperationCommand& cmd, Made* f) {
                 // The samples of value 1 lie in the third column and row, outside the first
                 // image; they must not influence the 2 x 2 result.
                 return RstPixelBinaryOperation::create(
                     f->src(RstHeader(2, 2, 8, 1, 0, kGray), {{0xFF, 0x0F}, {0xF0, 0xFF}}, "a"),
                     f->src(RstHeader(3, 3, 8, 1, 0, kGray),
                            {{0x3C, 0x3C, 1}, {0x3C, 0x0F, 1}, {1, 1, 1}}, "b"),
                     cmd, 0, 0);
               },
               UnifyCase::kAnd,
               1,
               RstHeader(2, 2, 8, 1, 0, kGray),
               {{0x3C, 0x0C}, {0x30, 0x0F}}});
  return c;
}

// Runs each row with its own report scope, log and commands, so no report or deletion carries over
// from one case to the next.
TEST(RstPixelBinaryOperationCommand, UnifiesTheTwoFormats) {
  for (const UnifyCase& c : unify_cases()) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    Made made;
    RstTestLog& log = made.log;
    RstPixelAndCommand and_command;
    RstPixelOpaqueCommand opaque;
    // The cast gives both branches the common base type; two sibling classes have none that the
    // conditional operator could find by itself.
    RstPixelBinaryOperationCommand& cmd =
        c.command == UnifyCase::kAnd ? static_cast<RstPixelBinaryOperationCommand&>(and_command)
                                     : opaque;
    RstRead* node = c.build(cmd, &made);
    if (c.code != 1) {
      EXPECT_EQ(node, nullptr);
      EXPECT_EQ(reports.last_error(), c.code);
      // Checked before the inputs are ended below, since those calls fill the log.
      EXPECT_TRUE(log.deleted().empty()) << "the inputs stay with the caller";
      for (RstRead* n : made.nodes) n->end();
      continue;
    }
    // A fatal check, because the header is read through node next.
    ASSERT_NE(node, nullptr) << reports.last_error();
    const RstHeader h(*node);
    EXPECT_EQ(h.width, c.out.width);
    EXPECT_EQ(h.height, c.out.height);
    EXPECT_EQ(h.bits_per_sample, c.out.bits_per_sample);
    EXPECT_EQ(h.samples_per_pixel, c.out.samples_per_pixel);
    // Colour types are compared by pointer, so the output must carry the very object the case
    // names.
    EXPECT_EQ(h.color_type, c.out.color_type);
    EXPECT_EQ(static_cast<bool>(h.colormap), c.colormap);
    EXPECT_EQ(rst_test_read_all(node), c.lines);
    node->end();
    // The test ended only the output node, so two deletions show that it had taken over both
    // inputs.
    EXPECT_EQ(log.deleted().size(), 2u);
    EXPECT_TRUE(reports.errors().empty());
  }
}

// The second image is clipped from 40 x 9 to 16 x 3 before RstPixelAnd::create chooses a form.
// Were the form chosen on the unclipped sizes, these 1-bit images would not count as the same
// size.
TEST(RstPixelBinaryOperationCommand, LargerSecondAtOriginUsesTheSameSizeForm) {
  RstPixelAndCommand cmd;
  RstRead* node = RstPixelBinaryOperation::create(
      RstTestSource::create(RstHeader(16, 3, 1, 1, 0, kInk)),
      RstTestSource::create(RstHeader(40, 9, 1, 1, 0, kInk)), cmd, 0, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(dynamic_cast<RstPixelAndSameSize*>(node), nullptr);
  node->end();
}

// The model of every command on 8-bit gray images: the first image with the
// covered pixels combined.
Lines model(int op, const Lines& a, uint32_t aw, const Lines& b, uint32_t bw, int x, int y) {
  // Starting from a copy of the first image leaves uncovered pixels unchanged. The loops visit the
  // whole second image and skip what falls outside, so the model does not share the clipping
  // arithmetic it is there to check.
  Lines out = a;
  for (size_t r = 0; r < b.size(); ++r) {
    const int64_t ty = y + static_cast<int64_t>(r);
    if (ty < 0 || ty >= static_cast<int64_t>(a.size())) continue;
    for (uint32_t i = 0; i < bw; ++i) {
      const int64_t tx = x + int64_t{i};
      if (tx < 0 || tx >= aw) continue;
      uint8_t& d = out[ty][tx];
      const uint8_t v = b[r][i];
      // `op` follows the order of the commands array in the next test: AND, OR, subtraction,
      // paste. The subtraction stops at 0, so 5 minus 9 gives 0 rather than wrapping to 252.
      d = op == 0 ? d & v : op == 1 ? d | v : op == 2 ? (d > v ? d - v : 0) : v;
    }
  }
  return out;
}

TEST(RstPixelBinaryOperationCommand, EveryCommandAtSignedOffsetsEqualsTheModel) {
  RstPixelAndCommand and_command;
  RstPixelOrCommand or_command;
  RstPixelSubCommand sub_command;
  RstPixelOpaqueCommand opaque;
  // The index into this array is the `op` given to model, so the order here must match it.
  RstPixelBinaryOperationCommand* commands[] = {&and_command, &or_command, &sub_command, &opaque};
  const uint32_t aw = 23, ah = 9, bw = 7, bh = 4;
  const RstHeader ha(aw, ah, 8, 1, 0, kGray), hb(bw, bh, 8, 1, 0, kGray);
  const Lines a = RstTestSource::pattern_lines(ha, 1);
  const Lines b = RstTestSource::pattern_lines(hb, 2);
  for (int op = 0; op < 4; ++op) {
    // Offsets on both sides of each limit: for widths 23 and 7, x = 22 and x = -6 leave one column
    // of overlap, while 23 and -7 leave none. At -3 the second image loses its first three
    // columns.
    for (int x : {-3, 0, 5, static_cast<int>(aw) - 1, static_cast<int>(aw), -static_cast<int>(bw),
                  1 - static_cast<int>(bw)}) {
      for (int y : {-3, 0, 5, static_cast<int>(ah) - 1, static_cast<int>(ah), -static_cast<int>(bh),
                    1 - static_cast<int>(bh)}) {
        SCOPED_TRACE("op " + std::to_string(op) + " at " + std::to_string(x) + ", " +
                     std::to_string(y));
        RstTestReportScope reports;
        RstTestLog log;
        RstRead* first = source(ha, a, &log, "a");
        RstRead* node =
            RstPixelBinaryOperation::create(first, source(hb, b, &log, "b"), *commands[op], x, y);
        ASSERT_NE(node, nullptr);
        // Worked out from the sizes, apart from the overlap test in the entry point. Missing the
        // first image in one direction is enough.
        const bool outside = x >= static_cast<int>(aw) || x <= -static_cast<int>(bw) ||
                             y >= static_cast<int>(ah) || y <= -static_cast<int>(bh);
        if (outside) {
          // No node is built in this case, so the pointer itself must match, and the second image
          // is already gone before anything is read.
          EXPECT_EQ(node, first) << "the first image comes back itself";
          EXPECT_EQ(log.deleted(), std::vector<std::string>{"b"}) << "the second is ended";
        }
        // Also holds without overlap, where the model returns the first image unchanged.
        EXPECT_EQ(rst_test_read_all(node), model(op, a, aw, b, bw, x, y));
        node->end();
        EXPECT_TRUE(reports.errors().empty());
      }
    }
  }
}

// The entry point and the commands each test for null and report under their own text, so both
// routes are tried. The same source serves all three calls, which works because a refused create
// leaves it with the caller.
TEST(RstPixelBinaryOperationCommand, NullInputsAreRefused) {
  RstTestReportScope reports;
  RstTestLog log;
  RstPixelOrCommand cmd;
  RstRead* a = RstTestSource::create(RstHeader(4, 1, 8, 1, 0, kGray), &log, "a");
  EXPECT_EQ(RstPixelBinaryOperation::create(a, nullptr, cmd, 0, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelBinaryOperation::create()"));
  // Called on the command directly, as the entry point would have stopped the null before it got
  // here.
  EXPECT_EQ(cmd.create(nullptr, a, 0, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelOrCommand::create()"));
  RstPixelOpaqueCommand opaque;
  EXPECT_EQ(opaque.create(a, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelOpaqueCommand::create()"));
  EXPECT_TRUE(log.deleted().empty());
  a->end();
}

// Through the entry point this placement succeeds and returns the first image, so the command has
// to be called directly to reach its own check.
TEST(RstPixelBinaryOperationCommand, CommandCalledWithoutOverlapIsRefused) {
  RstTestReportScope reports;
  RstTestLog log;
  RstPixelSubCommand cmd;
  RstRead* a = RstTestSource::create(RstHeader(4, 2, 8, 1, 0, kGray), &log, "a");
  RstRead* b = RstTestSource::create(RstHeader(4, 2, 8, 1, 0, kGray), &log, "b");
  // At x = 4 on a first image 4 wide, the overlap runs from 4 to min(8, 4) = 4 and is empty.
  EXPECT_EQ(cmd.create(a, b, 4, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT,
                                "RstPixelBinaryOperationCommand::unify_attribute()"));
  EXPECT_TRUE(log.deleted().empty());
  a->end();
  b->end();
}

// A step that fails after stages were built over the inputs: the create
// returns null and both inputs are back with the caller, alive, unended and
// ended once when the caller ends them.
struct FailCase {
  const char* name;
  RstHeader first, second;
  // Picks the paste command instead of AND; the inversion case needs it, because AND would expand
  // the equal maps first.
  bool opaque;
  // The code of the first report the failure makes.
  int code;
};

TEST(RstPixelBinaryOperationCommand, FailedStepLeavesBothInputsWithTheCaller) {
  // One map object is shared by the cases that need a map.
  const auto map = rgb_map({0, 0, 0, 255, 255, 255});
  const std::vector<FailCase> cases{
      // The first is expanded, then the second's map cannot be applied.
      {"colour-map expansion", RstHeader(8, 2, 8, 1, 0, kRgb, map),
       RstHeader(8, 2, 1, 1, RstEncodeType::kRunLength, kRgb, map), false, RST_STATUS_BAD_LINK},
      // Opposite gray senses with equal maps kept: the inversion refuses the map.
      {"inversion", RstHeader(8, 2, 1, 1, 0, kGray, map), RstHeader(4, 2, 1, 1, 0, kInk, map), true,
       RST_STATUS_NOT_SUPPORTED},
      // The 1-bit first is widened, then has no colour type to convert to.
      {"conversion", RstHeader(8, 2, 1, 1, 0, kGray), RstHeader(4, 2, 8, 3, 0, nullptr), false,
       RST_STATUS_BAD_ARGUMENT},
      // The expanded first meets a second of one colour type and another
      // channel count after the second has been clipped.
      {"channel count", RstHeader(8, 2, 8, 1, 0, kRgb, map), RstHeader(9, 3, 8, 1, 0, kRgb), false,
       RST_STATUS_NOT_SUPPORTED},
      {"run-length at an offset", RstHeader(16, 2, 1, 1, RstEncodeType::kRunLength, kInk),
       RstHeader(4, 2, 1, 1, RstEncodeType::kRunLength, kInk), false, RST_STATUS_BAD_LINK},
  };
  // A failure leaves the create in two ways: as a null result when the observer returns, and as an
  // exception when it throws. The clean-up has to work on both paths.
  for (bool throwing : {false, true}) {
    for (const FailCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (throwing ? ", throwing observer" : ""));
      RstTestReportScope reports(throwing);
      RstTestLog log;
      RstRead* a = RstTestSource::create(c.first, &log, "a");
      RstRead* b = RstTestSource::create(c.second, &log, "b");
      RstPixelAndCommand and_command;
      RstPixelOpaqueCommand opaque;
      RstPixelBinaryOperationCommand& cmd =
          c.opaque ? static_cast<RstPixelBinaryOperationCommand&>(opaque) : and_command;
      // Set before the try so that it is still null after a throw, and one check serves both
      // observers.
      RstRead* node = nullptr;
      try {
        // In all the cases the images overlap at (3, -1), so the command is reached. The negative
        // y cuts a row off the second image, and x = 3 rules out the same-size form.
        node = RstPixelBinaryOperation::create(a, b, cmd, 3, -1);
      } catch (const RstStatus& status) {
        // With the returning observer no exception may get out.
        EXPECT_TRUE(throwing);
      }
      EXPECT_EQ(node, nullptr);
      // With no report at all the value is 1, the success code of the first table, so the mismatch
      // shows up as a failed comparison instead of a read from an empty list.
      EXPECT_EQ(reports.errors().empty() ? 1 : reports.errors().front().code, c.code);
      EXPECT_TRUE(log.deleted().empty()) << "no input was deleted";
      // A stage left behind would still be listed as an output of the input it was built on.
      EXPECT_TRUE(a->outputs().empty() && b->outputs().empty()) << "no stage hangs on them";
      a->end();
      b->end();
      // Each name appears once and in the order of the two calls, so the failed create neither
      // ended an input early nor left one that needs ending again.
      EXPECT_EQ(log.deleted(), (std::vector<std::string>{"a", "b"}));
    }
  }
}

}  // namespace
