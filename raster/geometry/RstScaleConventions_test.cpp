// The worked examples of the scalers in one table: nearest-neighbour
// positions, OR and AND boundaries and groups, zero-order sampling with
// both anchors, integer-ratio enlargement and reduction, and the run-length
// halving, doubling and 3-to-2 rows. Then the order rule of two-direction
// run-length scaling, and the size range every create refuses outside.
#include "raster/geometry/RstScaleConventions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightIAR.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleHeightLI.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleHeightPP.h"
#include "raster/geometry/RstScaleHeightRLE.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidthCC.h"
#include "raster/geometry/RstScaleWidthIAR.h"
#include "raster/geometry/RstScaleWidthIRE.h"
#include "raster/geometry/RstScaleWidthLI.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "raster/geometry/RstScaleWidthOR.h"
#include "raster/geometry/RstScaleWidthPP.h"
#include "raster/geometry/RstScaleWidthRLE.h"

namespace {

using namespace scale_test;

// Bytes as numbers: "1 3 6 8".
std::string numbers(const Bytes& b) {
  // The separator depends on whether the string is still empty. That works because each byte adds
  // at least one digit, so only the first one goes without a space. No bytes give an empty string.
  std::string s;
  for (uint8_t v : b) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

// A node's 8-bit output, every byte in order; the node is ended.
std::string grey_out(RstRead* node) { return node ? numbers(flat(node)) : "null"; }

// A node's 1-bit lines of `w` pixels: "1001|0000".
std::string bits_out(RstRead* node, uint32_t w) {
  // A refused create shows up as the text "null" and so fails the comparison with the expected
  // string, instead of the helper reading through a null pointer.
  if (!node) return "null";
  std::string s;
  for (const Bytes& l : drain(node)) s += (s.empty() ? "" : "|") + bits_of(l, w);
  return s;
}

// A node's run-length lines: "2-5 8-8|" (a line's runs, lines apart by |).
std::string runs_out(RstRead* node) {
  if (!node) return "null";
  std::string s;
  // A flag is needed because a line without runs adds no text, so an empty string cannot tell the
  // first line from later ones. Three empty lines must come out as "||", which the AND height
  // halving example relies on.
  bool first_line = true;
  for (const Runs& r : all_runs(node)) {
    if (!first_line) s += "|";
    first_line = false;
    // Runs are stored flat as start, end, start, end, with both ends inclusive, so the loop steps
    // by two and needs an even count. {0,1,3,3} prints as "0-1 3-3".
    for (size_t k = 0; k < r.size(); k += 2) {
      s += (k ? " " : "") + std::to_string(r[k]) + "-" + std::to_string(r[k + 1]);
    }
  }
  return s;
}

// Each pixel's value is its own index, so the output of a position-picking scaler names the source
// pixels it took. Keep n at 256 or less: the cast to 8 bits wraps after that and the values stop
// being unique.
Bytes iota_line(uint32_t n) {
  Bytes b(n);
  for (uint32_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// The span index each single set source pixel lands in: for k in 0..W-1 a
// line with only pixel k set, reduced by OR.
std::string spans(uint32_t w_source, int w) {
  std::string s;
  // The signed w goes to the create, where a negative value mirrors. Only its magnitude is the
  // number of target pixels to print.
  const auto n = static_cast<uint32_t>(w < 0 ? -w : w);
  for (uint32_t k = 0; k < w_source; ++k) {
    std::string row(w_source, '0');
    row[k] = '1';
    // A new source and scaler are built for each k, so every answer stands for one pixel alone.
    // For 10 to 4, pixel 3 gives "0100", hence index 1. If no pixel is set, or the create was
    // refused and the text is "null", find() returns npos and the huge number fails the
    // comparison.
    const std::string out = bits_out(RstScaleWidthOR::create(bit_source({row}), w), n);
    s += (k ? " " : "") + std::to_string(out.find('1'));
  }
  return s;
}

// Lines that each set one pixel, pixel k on line k, reduced in height by
// OR: which source lines each target line combines.
std::string groups(uint32_t h_source, uint32_t h) {
  std::vector<std::string> rows;
  for (uint32_t k = 0; k < h_source; ++k) {
    std::string row(h_source, '0');
    row[k] = '1';
    rows.push_back(row);
  }
  return bits_out(RstScaleHeightOR::create(bit_source(rows), h), h_source);
}

// A one-pixel-wide grey image of the given lines.
RstTestSource* column(const Bytes& values) {
  // With one byte per line, the flattened output of a height scaler reads as one number per target
  // line, from top to bottom.
  Lines lines;
  for (uint8_t v : values) lines.push_back({v});
  return grey_source(lines);
}

// Numbers of any signed kind: "3072 5120".
template <class T>
std::string list(const std::vector<T>& v) {
  // A template because the linear table holds unsigned entries while the cubic weights are signed
  // and can be negative.
  std::string s;
  for (T x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

// A refused table gives "false" in place of numbers. Neighbouring entries lie source x 4096 /
// width apart: 4 to 8 steps by 2048 (3072, 5120, ...), 4 to 2 by 8192 (6144, 14336).
std::string li_table(int source, int width, unsigned c) {
  std::vector<uint32_t> table;
  return RstScaleWidthLI::make_table(source, width, c, table) ? list(table) : "false";
}

// The function gets a bare pointer, so the vector must have its four elements before the call.
// Each expected set adds up to 4096, which keeps a flat area at its level, for example -576 + 3648
// + 1216 - 192. The sets for m 1024 and m 3072 are each other's reverse.
std::string cc_weights(int32_t m) {
  std::vector<int32_t> w(4);
  RstScaleWidthCC::weights(m, w.data());
  return list(w);
}

// Each target pixel takes five entries in the expected table, a position followed by four weights.
// The position counts bytes, not pixels: for 4 to 2 with c = 3 it moves from 12288 to 36864, which
// is 8192 x 3.
std::string cc_table(int source, int width, int c) {
  std::vector<int32_t> table;
  return RstScaleWidthCC::make_table(source, width, c, table) ? list(table) : "false";
}

// The work sits in a callable so that it runs inside the loop, under the trace of its own name,
// and not while the table is being built.
struct Example {
  std::string name;
  std::function<std::string()> run;
  std::string expected;
};

TEST(RstScaleExamples, WorkedExamplesOfEveryScaler) {
  // The expected picks agree with floor((step / 2 + i x step) / 4096), using a truncated step.
  // From 4 to 10 the step is 1638, so target 2 lies at 819 + 3276 = 4095 and still takes pixel 0,
  // where exact arithmetic would reach 1.0 and take pixel 1. The inner lambda must capture by
  // value, since it outlives this call's parameters.
  auto nn = [](uint32_t source, int w) {
    return [=] { return grey_out(RstScaleWidthNN::create(grey_source({iota_line(source)}), w)); };
  };
  auto zero_order = [](uint32_t source, uint32_t h, int anchor) {
    return [=] { return grey_out(RstScaleHeight0D::create(index_column(source), h, anchor)); };
  };
  // The create is a parameter, so the OR, AND and NN classes share one helper on a single-line
  // image. In the doubling rows source pixel k becomes 2k and 2k + 1, which turns {1,2} into 2-5.
  auto rle_width = [](auto create, uint32_t w_source, int w, Runs runs) {
    return [=] { return runs_out(create(runs_source(w_source, {runs}), w)); };
  };
  // Line k holds just pixel k, so the runs in the output tell which source lines went into each
  // target line. Neighbouring lines share no pixel, which is why halving by AND leaves three empty
  // lines. The image is 16 wide, so h_source can be at most 16.
  auto rle_height = [](auto create, uint32_t h_source, int h) {
    std::vector<Runs> lines;
    for (int32_t k = 0; k < static_cast<int32_t>(h_source); ++k) lines.push_back({k, k});
    return [=] { return runs_out(create(runs_source(16, lines), h)); };
  };
  const std::vector<Example> examples = {
      {"nearest neighbour 10 to 4", nn(10, 4), "1 3 6 8"},
      {"nearest neighbour 4 to 10", nn(4, 10), "0 0 0 1 1 2 2 2 3 3"},
      {"nearest neighbour 10 to -4", nn(10, -4), "8 6 3 1"},
      {"nearest neighbour 5 to -5", nn(5, -5), "4 3 2 1 0"},
      {"OR bounds 10 to 4", [] { return spans(10, 4); }, "0 0 0 1 1 2 2 2 3 3"},
      {"OR bounds 10 to -4", [] { return spans(10, -4); }, "3 3 3 2 2 1 1 1 0 0"},
      {"OR bounds 7 to 3", [] { return spans(7, 3); }, "0 0 1 1 1 2 2"},
      {"OR of 0010000001 to 4",
       [] { return bits_out(RstScaleWidthOR::create(bit_source({"0010000001"}), 4), 4); }, "1001"},
      {"AND of 0010000001 to 4",
       [] { return bits_out(RstScaleWidthAND::create(bit_source({"0010000001"}), 4), 4); }, "0000"},
      {"OR of 0010000000 to 4",
       [] { return bits_out(RstScaleWidthOR::create(bit_source({"0010000000"}), 4), 4); }, "1000"},
      {"OR of 0010000000 to -4",
       [] { return bits_out(RstScaleWidthOR::create(bit_source({"0010000000"}), -4), 4); }, "0001"},
      {"OR groups 7 to 3", [] { return groups(7, 3); }, "1100000|0011100|0000011"},
      {"OR groups 10 to 4", [] { return groups(10, 4); },
       "1110000000|0001100000|0000011100|0000000011"},
      {"zero order 4 to 2 centred", zero_order(4, 2, 0), "1 3"},
      {"zero order 4 to 2 top", zero_order(4, 2, 1), "0 2"},
      {"zero order 3 to 7 centred", zero_order(3, 7, 0), "0 0 1 1 1 2 2"},
      {"zero order 3 to 7 top", zero_order(3, 7, 1), "0 0 0 1 1 2 2"},
      {"IRE 0xA0 x 3",
       [] {
         // The three pixels 101 become 111000111. Nine pixels need two bytes, 0xE3 and 0x80, with
         // the unused bits of the second one at zero.
         return numbers(
             flat(RstScaleWidthIRE::create(source(RstHeader(3, 1, 1, 1, 0, kInk), {{0xA0}}), 3)));
       },
       "227 128"},
      {"IAR 10 and 11, 10 and 12",
       [] {
         // The first column averages to 10.5 and the second to 11, so this example pins that a
         // half rounds up.
         return grey_out(RstScaleHeightIAR::create(grey_source({{10, 10}, {11, 12}}), 2));
       },
       "11 11"},
      {"IAR seven pixels by 3",
       [] {
         // Two full groups average to 6 (18 / 3) and 2 (7 / 3). The seventh pixel does not fill a
         // group and is dropped, so its 250 must not show in the result.
         return grey_out(RstScaleWidthIAR::create(grey_source({{3, 6, 9, 1, 2, 4, 250}}), 3));
       },
       "6 2"},
      {"IAR 49 pixels by 49",
       [] { return grey_out(RstScaleWidthIAR::create(grey_source({Bytes(49, 7)}), 49)); }, "7"},
      {"IAR five lines by 2 read four",
       [] {
         // The source pointer is kept because the example also checks how many lines were read.
         // The pairs 0,1 and 2,3 average to 0.5 and 2.5, rounded to 1 and 3, and the fifth line
         // must stay unread.
         RstTestSource* in = index_column(5);
         RstRead* node = RstScaleHeightIAR::create(in, 2);
         Bytes line(8);
         std::string s;
         for (unsigned n; (n = node->read(line.data())) != 0;) s += std::to_string(line[0]) + " ";
         // The count has to be taken before node->end(), because ending the scaler ends its source
         // as well.
         s += "read " + std::to_string(in->reads());
         node->end();
         return s;
       },
       "1 3 read 4"},
      {"halving OR {3,3}", rle_width(RstScaleWidthRLEOR::create, 10, 5, {3, 3}), "1-1"},
      {"halving OR {4,4}", rle_width(RstScaleWidthRLEOR::create, 10, 5, {4, 4}), "2-2"},
      {"halving OR {3,4}", rle_width(RstScaleWidthRLEOR::create, 10, 5, {3, 4}), "1-1"},
      {"halving AND {2,3}", rle_width(RstScaleWidthRLEAND::create, 10, 5, {2, 3}), ""},
      {"halving AND {2,4}", rle_width(RstScaleWidthRLEAND::create, 10, 5, {2, 4}), "1-1"},
      {"halving AND {2,5}", rle_width(RstScaleWidthRLEAND::create, 10, 5, {2, 5}), "1-1"},
      {"halving NN {3,3}", rle_width(RstScaleWidthRLENN::create, 10, 5, {3, 3}), ""},
      {"halving NN {2,3}", rle_width(RstScaleWidthRLENN::create, 10, 5, {2, 3}), "1-1"},
      {"doubling OR {1,2}", rle_width(RstScaleWidthRLEOR::create, 10, 20, {1, 2}), "2-5"},
      {"doubling AND {1,2}", rle_width(RstScaleWidthRLEAND::create, 10, 20, {1, 2}), "2-5"},
      {"doubling NN {1,2}", rle_width(RstScaleWidthRLENN::create, 10, 20, {1, 2}), "2-5"},
      {"halving OR joins {0,1} {3,3}", rle_width(RstScaleWidthRLEOR::create, 10, 5, {0, 1, 3, 3}),
       "0-1"},
      {"empty line", rle_width(RstScaleWidthRLEOR::create, 10, 5, {}), ""},
      {"height halving NN", rle_height(RstScaleHeightRLENN::create, 6, 3), "1-1|3-3|5-5"},
      {"height halving OR", rle_height(RstScaleHeightRLEOR::create, 6, 3), "0-1|2-3|4-5"},
      {"height halving AND", rle_height(RstScaleHeightRLEAND::create, 6, 3), "||"},
      {"height doubling NN", rle_height(RstScaleHeightRLENN::create, 3, 6),
       "0-0|0-0|1-1|1-1|2-2|2-2"},
      {"height doubling OR", rle_height(RstScaleHeightRLEOR::create, 3, 6),
       "0-0|0-0|1-1|1-1|2-2|2-2"},
      {"height doubling AND", rle_height(RstScaleHeightRLEAND::create, 3, 6),
       "0-0|0-0|1-1|1-1|2-2|2-2"},
      {"height 3 to 2 OR", rle_height(RstScaleHeightRLEOR::create, 3, 2), "0-1|2-2"},
      {"projection 0 255 to 3 lines",
       [] {
         // The middle target line covers half of each source line, exactly 127.5. The truncated
         // 12-bit step brings it to 127.
         return grey_out(RstScaleHeightPP::create(column({0, 255}), 3));
       },
       "0 127 255"},
      {"projection 0 255 100 to 2 lines",
       [] {
         // Each target line covers one and a half source lines: (0 + 127.5) / 1.5 = 85 and (127.5
         // + 100) / 1.5 = 151.67, rounded to 152. The middle source line is shared between both.
         return grey_out(RstScaleHeightPP::create(column({0, 255, 100}), 2));
       },
       "85 152"},
      {"projection 10 .. 50 to 2 lines",
       [] {
         return grey_out(RstScaleHeightPP::create(column({10, 20, 30, 40, 50}), 2));
       },
       "18 42"},
      {"projection 2 lines to 4 repeats",
       [] {
         // At a whole multiple each target line lies inside one source line, so the values are
         // repeated without blending.
         return grey_out(RstScaleHeightPP::create(column({7, 200}), 4));
       },
       "7 7 200 200"},
      {"linear 0 100 200 255 to 8",
       [] {
         // Target pixel i samples at (i + 0.5) / 2 - 0.5 source pixels. Pixel 1 is at 0.25 and
         // gives 25, pixel 5 at 2.25 gives 213.75, rounded to 214. The first and last positions
         // fall outside the pixel centres and take the edge values.
         return grey_out(RstScaleWidthLI::create(grey_source({{0, 100, 200, 255}}), 8));
       },
       "0 25 75 125 175 214 241 255"},
      {"linear 0 100 200 255 to -8",
       [] {
         // A negative width must give exactly the reverse of the row for +8, rounding included.
         return grey_out(RstScaleWidthLI::create(grey_source({{0, 100, 200, 255}}), -8));
       },
       "255 241 214 175 125 75 25 0"},
      {"linear 0 100 200 255 to 2",
       [] {
         // The samples lie at 0.5 and 2.5, giving 50 and 227.5, which rounds up to 228. Pixels are
         // interpolated between two neighbours here, not averaged over the span.
         return grey_out(RstScaleWidthLI::create(grey_source({{0, 100, 200, 255}}), 2));
       },
       "50 228"},
      {"linear 0 255 to 3 lines",
       [] {
         // The step 2 x 4096 / 3 is truncated to 2730, so the middle line lies at 1365 + 2730 -
         // 2048 = 2047, just below one half. The result is 127.4 and not 127.5, hence 127.
         return grey_out(RstScaleHeightLI::create(column({0, 255}), 3));
       },
       "0 127 255"},
      {"linear 0 255 to 4 lines",
       [] {
         return grey_out(RstScaleHeightLI::create(column({0, 255}), 4));
       },
       "0 64 191 255"},
      {"linear 0 100 200 to 2 lines",
       [] {
         // The step is one and a half lines, so the samples lie at 0.25 and 1.75: 25 and 175.
         return grey_out(RstScaleHeightLI::create(column({0, 100, 200}), 2));
       },
       "25 175"},
      {"linear table 4 to 8", [] { return li_table(4, 8, 1); },
       "3072 5120 7168 9216 11264 13312 15360 17408"},
      {"linear table 4 to 2", [] { return li_table(4, 2, 1); }, "6144 14336"},
      {"cubic weights m 0", [] { return cc_weights(0); }, "0 4096 0 0"},
      {"cubic weights m 1024", [] { return cc_weights(1024); }, "-576 3648 1216 -192"},
      {"cubic weights m 2048", [] { return cc_weights(2048); }, "-512 2560 2560 -512"},
      {"cubic weights m 3072", [] { return cc_weights(3072); }, "-192 1216 3648 -576"},
      {"cubic table 4 to 2, 3 bytes", [] { return cc_table(4, 2, 3); },
       "12288 -512 2560 2560 -512 36864 -512 2560 2560 -512"},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    // EXPECT lets the loop go on after a mismatch, so one run reports each failing example by
    // name.
    EXPECT_EQ(e.run(), e.expected);
  }
}

// The order rule: a height reduction runs before the width scaler, an
// enlargement after it; either way a request that changes one direction
// builds one node, and the source size returns the input.
TEST(RstScaleOrder, HeightReductionRunsFirstAndUnchangedDirectionsBuildNothing) {
  struct Case {
    std::string name;
    int width;
    uint32_t height;
    bool width_on_top;  // the node handed out is the width scaler
    bool same_input;    // the node handed out sits on the input
  };
  // The source is 10 x 6. When one direction is unchanged its create hands back the node it was
  // given, so the other scaler sits directly on the input. A width of -10 keeps the size but still
  // needs a width scaler for the mirroring.
  const std::vector<Case> cases = {
      {"both reduced", 4, 3, true, false},
      {"both enlarged", 20, 12, false, false},
      {"height only reduced", 10, 3, false, true},
      {"width only", 20, 6, true, true},
      {"mirrored, height enlarged", -10, 12, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a source of its own, since node->end() at the bottom of the loop ends the
    // source too.
    RstTestSource* in = runs_source(10, std::vector<Runs>(6, Runs{1, 3}));
    RstRead* node = RstScaleRLEOR::create(in, c.width, c.height);
    ASSERT_NE(node, nullptr);
    const RstHeader h(*node);
    EXPECT_EQ(h.width, static_cast<uint32_t>(c.width < 0 ? -c.width : c.width));
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(dynamic_cast<RstScaleWidthRLE*>(node) != nullptr, c.width_on_top);
    // The cast needs a node that is a scaler and not the source itself. That holds because each
    // case changes at least one direction.
    EXPECT_EQ(static_cast<RstProcess*>(node)->link() == in, c.same_input);
    node->end();
  }
  RstTestSource* in = runs_source(10, std::vector<Runs>(6, Runs{1, 3}));
  // With both directions unchanged the chain returns the very same pointer, so there is one node
  // to end and not two.
  EXPECT_EQ(RstScaleRLENN::create(in, 10, 6), in);
  in->end();
}

// A failed second scaler ends the first again: the input goes back to the
// caller alone.
TEST(RstScaleOrder, FailedSecondScalerLeavesTheInputAlone) {
  RstTestReportScope reports;
  RstTestSource* in = runs_source(10, std::vector<Runs>(6, Runs{1, 3}));
  // The height must be a reduction: 3 is below 6, so the height scaler is built first and
  // succeeds, and only then does the width scaler refuse 600000. With a height of 12 the width
  // create would come first and nothing would have to be undone.
  EXPECT_EQ(RstScaleRLEAND::create(in, 600000, 3), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstScaleWidthRLEAND::create()"));
  // An empty output list shows that the height scaler was unlinked from the source, which is why
  // the test can end the source itself.
  EXPECT_TRUE(in->outputs().empty());
  in->end();
}

// Sizes outside the 12-bit fixed point are refused with -2 by every create:
// a source or target of 524,288 or more, INT32_MIN as a width, and for
// projection steps of 0 (enlargements beyond 4096:1) or beyond 8,421,504.
TEST(RstScaleRange, SizesBeyondTheFixedPointAreRefused) {
  struct Case {
    std::string name;
    RstHeader header;
    std::function<RstRead*(RstRead*)> make;
    std::string text;
  };
  // 524288 is one more than kRstScaleMaxSize: times 4096 it is exactly 2^31, the first value a
  // signed 32-bit position cannot hold.
  const RstHeader wide(524288, 4, 8, 1);
  const RstHeader tall(8, 524288, 1, 1, 0, kInk);
  const RstHeader bits(16, 4, 1, 1, 0, kInk);
  const RstHeader grey(16, 4, 8, 1);
  const RstHeader runs_tall(16, 524288, 1, 1, RstEncodeType::kRunLength, kInk);
  const RstHeader runs(16, 4, 1, 1, RstEncodeType::kRunLength, kInk);
  // Both sizes are within range, so it is the step check alone that refuses this case.
  const RstHeader grey_tall(16, 524287, 8, 1);  // to 59: a step of about 36 million
  const RstHeader wide_short(524287, 2, 8, 1);
  // One line enlarged to 4097 gives a step of 4096 / 4097, which truncates to 0, so a position
  // would not advance. At 4096 lines the step would be 1.
  const RstHeader one(4, 1, 8, 1);
  // The text is that of the inner create that refuses, not of the one called, so it also pins the
  // choice by depth and by direction. The integer enlargement factors are picked for the product:
  // 16 pixels x 0x10000000 and 4 lines x 0x40000000 are both 2^32, which would wrap to 0 in 32
  // bits.
  const std::vector<Case> cases = {
      {"NN wide source", wide, [](RstRead* n) { return RstScaleWidthNN::create(n, 5); },
       "RstScaleWidthNN8::create()"},
      {"NN wide target", grey, [](RstRead* n) { return RstScaleWidthNN::create(n, 524288); },
       "RstScaleWidthNN8::create()"},
      {"NN INT_MIN", grey, [](RstRead* n) { return RstScaleWidthNN::create(n, INT_MIN); },
       "RstScaleWidthNN8::create()"},
      {"OR INT_MIN", bits, [](RstRead* n) { return RstScaleWidthOR::create(n, INT_MIN); },
       "RstScaleWidthOR::create()"},
      {"AND wide target", bits, [](RstRead* n) { return RstScaleWidthAND::create(n, -524288); },
       "RstScaleWidthAND::create()"},
      {"height OR tall source", tall, [](RstRead* n) { return RstScaleHeightOR::create(n, 3); },
       "RstScaleHeightOR::create()"},
      {"height AND tall target", bits,
       [](RstRead* n) { return RstScaleHeightAND::create(n, 524288); },
       "RstScaleHeightAND::create()"},
      {"zero order tall source", tall, [](RstRead* n) { return RstScaleHeight0D::create(n, 3, 0); },
       "RstScaleHeight0D::create()"},
      {"zero order tall target", grey, [](RstRead* n) { return rst_scale_height_nn(n, 1u << 31); },
       "RstScaleHeight0D::create()"},
      {"run-length width INT_MIN", runs,
       [](RstRead* n) { return RstScaleWidthRLENN::create(n, INT_MIN); },
       "RstScaleWidthRLENN::create()"},
      {"run-length height tall source", runs_tall,
       [](RstRead* n) { return RstScaleHeightRLEOR::create(n, 3); },
       "RstScaleHeightRLEOR::create()"},
      {"run-length negative height", runs,
       [](RstRead* n) { return RstScaleHeightRLEAND::create(n, -3); },
       "RstScaleHeightRLEAND::create()"},
      {"run-length height beyond INT_MAX", runs,
       [](RstRead* n) { return RstScaleRLENN::create(n, 16, 0x80000000u); },
       "RstScaleHeightRLENN::create()"},
      {"IRE width beyond 32 bits", grey,
       [](RstRead* n) { return RstScaleWidthIRE::create(n, 0x10000000u); },
       "RstScaleWidthIRE8::create()"},
      {"IRE 1-bit width beyond 32 bits", bits,
       [](RstRead* n) { return RstScaleWidthIRE::create(n, 0x10000000u); },
       "RstScaleWidthIRE1::create()"},
      {"IRE 8-bit line beyond the line limit", grey,
       [](RstRead* n) { return RstScaleWidthIRE::create(n, 0x08000000u); },
       "RstScaleWidthIRE8::create()"},
      {"projection wide source", wide, [](RstRead* n) { return RstScaleWidthPP::create(n, 5); },
       "RstScaleWidthPPR8::create()"},
      {"projection wide target", grey,
       [](RstRead* n) { return RstScaleWidthPP::create(n, -524288); },
       "RstScaleWidthPPE8::create()"},
      {"projection reduction beyond 2056:1", grey_tall,
       [](RstRead* n) { return RstScaleHeightPP::create(n, 59); }, "RstScaleHeightPPR::create()"},
      {"projection width reduction beyond 2056:1", wide_short,
       [](RstRead* n) { return RstScaleWidthPP::create(n, 59); }, "RstScaleWidthPPR8::create()"},
      {"projection enlargement beyond 4096:1", one,
       [](RstRead* n) { return RstScaleHeightPP::create(n, 4097); }, "RstScaleHeightPPE::create()"},
      {"projection tall target", grey,
       [](RstRead* n) { return RstScaleHeightPP::create(n, 524288); },
       "RstScaleHeightPPE::create()"},
      {"linear wide source", wide, [](RstRead* n) { return RstScaleWidthLI::create(n, 5); },
       "RstScaleWidthLI8::create()"},
      {"linear INT_MIN", grey, [](RstRead* n) { return RstScaleWidthLI::create(n, INT_MIN); },
       "RstScaleWidthLI8::create()"},
      {"linear tall source", RstHeader(16, 524288, 8, 1),
       [](RstRead* n) { return RstScaleHeightLI::create(n, 3); }, "RstScaleHeightLI::create()"},
      {"IRE height beyond 32 bits", grey,
       [](RstRead* n) { return RstScaleHeightIRE::create(n, 0x40000000u); },
       "RstScaleHeightIRE::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A source without lines: none is read, and none need be made.
    RstTestReportScope reports;
    RstTestSource::Config config;
    config.header = c.header;
    RstTestSource* in = RstTestSource::create(config);
    EXPECT_EQ(c.make(in), nullptr);
    // ASSERT stops here when nothing was reported, because the next two lines index the first
    // report. The report scope is new for each case, so that entry belongs to this create.
    ASSERT_FALSE(reports.errors().empty());
    EXPECT_EQ(reports.errors()[0].code, RST_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(reports.errors()[0].text, c.text);
    // A refused create must leave no link on the source, which the test still owns and ends on the
    // next line.
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
}

}  // namespace
