#include "raster/codec/RstCCITTDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raster/codec/RstMemoryCodeSource.h"
#include "raster/codec/testing/CcittTestEncoder.h"

namespace {

using ccitt_test::BitWriter;
using ccitt_test::Row;
using Runs = std::vector<int32_t>;
using Scheme = RstCCITTDecoder::Scheme;

struct Line {
  Runs runs;
  std::vector<int> codes;  // codes reported with the line
  std::vector<std::string> texts;
};

// Decodes a whole image, line by line, until decode() returns 0.
struct Decoded {
  std::vector<Line> lines;
};

Decoded decode_all(Scheme scheme, RstCCITTDecoder::Flags flags, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>& data, unsigned block = 8192) {
  RstMemoryCodeSource source(data.data(), data.size(), block);
  RstCCITTDecoder decoder(scheme, flags, width, height);
  EXPECT_TRUE(decoder.init(&source, block));
  Decoded out;
  Runs buffer(decoder.line_capacity() / 4 + 2, 0x5A5A5A5A);
  for (;;) {
    const uint32_t bytes = decoder.decode(buffer.data());
    if (bytes == 0) break;
    EXPECT_LE(bytes, decoder.line_capacity());
    EXPECT_EQ(buffer[decoder.line_capacity() / 4], 0x5A5A5A5A);  // nothing past the capacity
    Line line;
    line.runs.assign(buffer.begin(), buffer.begin() + bytes / 4);
    for (int i = 0; i < decoder.report_count(); ++i) {
      line.codes.push_back(decoder.report(i).code);
      line.texts.push_back(decoder.report(i).text);
    }
    out.lines.push_back(line);
    if (out.lines.size() > height) break;
  }
  EXPECT_EQ(out.lines.size(), height);
  return out;
}

ccitt_test::Scheme test_scheme(Scheme s) {
  return s == Scheme::kMH   ? ccitt_test::Scheme::kMH
         : s == Scheme::kMR ? ccitt_test::Scheme::kMR
                            : ccitt_test::Scheme::kMMR;
}

const Runs kWhite = {-1, -1};

TEST(RstCCITTDecoder, RoundTripsEverySchemeOptionAndWidth) {
  struct Options {
    Scheme scheme;
    bool eol, byte_align, end_marker;
    int k;
  };
  const std::vector<Options> options = {
      {Scheme::kMH, true, false, true, 0},   {Scheme::kMH, true, true, true, 0},
      {Scheme::kMH, false, true, false, 0},  {Scheme::kMH, true, false, false, 0},
      {Scheme::kMR, true, false, true, 1},   {Scheme::kMR, true, false, true, 2},
      {Scheme::kMR, true, true, true, 4},    {Scheme::kMR, true, false, false, 4},
      {Scheme::kMMR, false, false, true, 0}, {Scheme::kMMR, false, false, false, 0},
      {Scheme::kMMR, false, true, true, 0},
  };
  for (const Options& o : options) {
    for (uint32_t width : {1u, 7u, 8u, 9u, 64u, 1728u, 2480u, 4961u}) {
      for (int density : {0, 3, 8, 16}) {
        SCOPED_TRACE(testing::Message()
                     << "scheme " << static_cast<int>(o.scheme) << " eol " << o.eol << " align "
                     << o.byte_align << " end " << o.end_marker << " k " << o.k << " width "
                     << width << " density " << density);
        const uint32_t height = width > 1000 ? 12 : 40;
        const std::vector<Row> rows =
            ccitt_test::random_rows(width, height, width + density, density);
        ccitt_test::Options eo;
        eo.eol = o.eol;
        eo.byte_align = o.byte_align;
        eo.end_marker = o.end_marker;
        eo.k = o.k;
        const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(o.scheme), rows, eo);
        RstCCITTDecoder::Flags flags;
        flags.eol = o.eol;
        flags.byte_align = o.byte_align;
        flags.end_marker = o.end_marker;
        for (unsigned block : {1u, 8192u}) {
          const Decoded d = decode_all(o.scheme, flags, width, height, code, block);
          for (uint32_t y = 0; y < height && y < d.lines.size(); ++y) {
            ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
            ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
          }
        }
      }
    }
  }
}

// Lines that the two-dimensional codes cover with stretches of pass codes:
// white or nearly white lines under lines of many short runs, some of
// which reach the line end; stretches longer than the decoder takes at once
// among them.
TEST(RstCCITTDecoder, StretchesOfPassCodesRoundTrip) {
  for (const Scheme scheme : {Scheme::kMMR, Scheme::kMR}) {
    for (const size_t width : {9u, 37u, 64u, 301u, 1001u}) {
      SCOPED_TRACE(testing::Message()
                   << "scheme " << static_cast<int>(scheme) << " width " << width);
      std::vector<Row> rows(20, Row(width, 0));
      for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < width; ++x) {
          switch (y % 5) {
            case 0:
              rows[y][x] = x % 3 == 0;
              break;
            case 2:
              rows[y][x] = x % 4 == (y / 5) % 4 || x + 1 == width;
              break;
            case 3:
              rows[y][x] = x == width / 2;  // passes on both sides of one run
              break;
            default:
              break;  // white: passes to the line end
          }
        }
      }
      const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
      for (unsigned block : {1u, 8192u}) {
        const Decoded d = decode_all(scheme, {}, static_cast<uint32_t>(width), 20, code, block);
        for (size_t y = 0; y < rows.size() && y < d.lines.size(); ++y) {
          ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
          ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
        }
      }
    }
  }
}

// Runs at the make-up code boundaries in both colours (one make-up code
// with or without a terminating run, the extended codes, runs that need
// several make-up codes), coded in horizontal mode and in MH, with lines
// that end on such a run; decoded with the bits at hand (large blocks) and
// code by code (blocks of one byte).
TEST(RstCCITTDecoder, RunsAtMakeUpBoundariesRoundTrip) {
  const std::vector<int> lengths = {63,   64,   65,   127,  128,  191,  192,  1727, 1728, 1791,
                                    1792, 1793, 2559, 2560, 2561, 2623, 2624, 5183, 5184, 5300};
  constexpr size_t kShort = 3;  // a short run between long ones
  for (const Scheme scheme : {Scheme::kMMR, Scheme::kMR, Scheme::kMH}) {
    for (const size_t width : {5300u, 6000u}) {
      SCOPED_TRACE(testing::Message()
                   << "scheme " << static_cast<int>(scheme) << " width " << width);
      std::vector<Row> rows;
      for (size_t i = 0; i < lengths.size() * 2; ++i) {
        // Line i: runs from the list, starting at entry i / 2, white first
        // or (odd i) after a short white run so that black takes the long
        // ones, until the width; the last run is cut to reach the line end.
        Row row(width, 0);
        size_t x = i % 2 == 0 ? 0 : kShort;
        bool black = i % 2 == 1;
        for (size_t k = i / 2; x < width; ++k) {
          const size_t run = std::min<size_t>(lengths[k % lengths.size()], width - x);
          for (size_t j = x; j < x + run; ++j) row[j] = black;
          x += run;
          black = !black;
          if (x + kShort < width) {  // a short run of the other colour
            for (size_t j = x; j < x + kShort; ++j) row[j] = black;
            x += kShort;
            black = !black;
          }
        }
        rows.push_back(row);
      }
      const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
      for (unsigned block : {1u, 8192u}) {
        const Decoded d = decode_all(scheme, {}, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(rows.size()), code, block);
        for (size_t y = 0; y < rows.size() && y < d.lines.size(); ++y) {
          ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
          ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
        }
      }
    }
  }
}

// Lines of short vertical codes only (V0, VR1, VL1), which the decoder
// takes two at a time: over widths and shifts, the line ends after the
// first and the second code of such a step, in white and in black.
TEST(RstCCITTDecoder, RunsOfShortVerticalCodesEndingAnywhereRoundTrip) {
  for (const Scheme scheme : {Scheme::kMMR, Scheme::kMR}) {
    for (size_t width = 1; width <= 14; ++width) {
      SCOPED_TRACE(testing::Message()
                   << "scheme " << static_cast<int>(scheme) << " width " << width);
      std::vector<Row> rows(24, Row(width, 0));
      for (size_t y = 0; y < rows.size(); ++y) {
        // Stripes of two that shift by one pixel every few lines, with the
        // first pixel black on some lines and white on others.
        const size_t shift = (y / 3) % 2 + (y % 3 == 2 ? 1 : 0);
        for (size_t x = 0; x < width; ++x) rows[y][x] = ((x + shift) / 2) % 2 == 0;
      }
      const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
      for (unsigned block : {1u, 8192u}) {
        const Decoded d = decode_all(scheme, {}, static_cast<uint32_t>(width), 24, code, block);
        ASSERT_EQ(d.lines.size(), rows.size());
        for (size_t y = 0; y < rows.size(); ++y) {
          ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
          ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
        }
      }
    }
  }
}

// Pass codes that reach the line end complete the line; the pass code
// after them is the next line's. From white, and from black after a VL1.
TEST(RstCCITTDecoder, PassCodesReachingTheLineEndEndTheLine) {
  const Row first = {0, 1, 0, 1, 0, 1, 0, 1};  // changes to white at 2, 4, 6 and 8
  const Row last = {1, 1, 0, 0, 0, 0, 1, 0};
  for (const bool black : {false, true}) {
    SCOPED_TRACE(black);
    BitWriter w;
    ccitt_test::encode_2d(w, first, Row(8, 0));
    if (black) ccitt_test::put_mode(w, -1);  // black from 0, then passes to 3, 5, 7, 8
    // Four passes to the line end, then one for the next line, which ends
    // it at once (b2 is the line end on a white or an all-black line).
    for (int i = 0; i < 5; ++i) ccitt_test::put_mode(w, rst_ccitt::kModePass);
    ccitt_test::encode_2d(w, last, Row(8, 0));
    std::vector<Runs> expected = {ccitt_test::runs_of(first), black ? Runs{0, 7, -1, -1} : kWhite,
                                  kWhite, ccitt_test::runs_of(last)};
    // More lines, so that the codes above are read from a full block.
    for (int i = 0; i < 16; ++i) {
      ccitt_test::encode_2d(w, i % 2 == 0 ? first : last, i % 2 == 0 ? last : first);
      expected.push_back(ccitt_test::runs_of(i % 2 == 0 ? first : last));
    }
    const Decoded d = decode_all(Scheme::kMMR, {}, 8, 20, w.finish());
    for (size_t y = 0; y < expected.size() && y < d.lines.size(); ++y) {
      EXPECT_EQ(d.lines[y].runs, expected[y]) << y;
      EXPECT_TRUE(d.lines[y].codes.empty()) << y;
    }
  }
}

// Seven white lines of width 8 (V0 each), then a line with black pixels 2
// and 3 coded horizontally (001, white 2, black 2): 16 bits, two bytes.
std::vector<uint8_t> mmr_cut_after_line_8() {
  BitWriter w;
  for (int i = 0; i < 7; ++i) ccitt_test::put_mode(w, 0);
  ccitt_test::put_mode(w, rst_ccitt::kModeHorizontal);
  ccitt_test::put_run(w, false, 2);
  ccitt_test::put_run(w, true, 2);
  EXPECT_EQ(w.bit_count(), 16u);
  return w.finish();
}

TEST(RstCCITTDecoder, MMRDataEndingAfterACodeGivesEOFWarningsAndWhiteLines) {
  const Decoded d = decode_all(Scheme::kMMR, {}, 8, 11, mmr_cut_after_line_8());
  for (int y = 0; y < 7; ++y) EXPECT_EQ(d.lines[y].runs, kWhite);
  EXPECT_EQ(d.lines[7].runs, (Runs{2, 3, -1, -1}));
  ASSERT_EQ(d.lines[7].codes, std::vector<int>{4});
  EXPECT_EQ(d.lines[7].texts[0],
            "RstDecodeMMR::read() - unexpected EOF around 1th pixel in 8th line.");
  for (int y = 8; y < 11; ++y) {
    EXPECT_EQ(d.lines[y].runs, kWhite);
    EXPECT_EQ(d.lines[y].codes, std::vector<int>{4});
  }
}

TEST(RstCCITTDecoder, MMRFillZerosAtTheEndReadAsABadCode) {
  BitWriter w;
  ccitt_test::put_mode(w, 0);  // one line, then seven zero fill bits
  const Decoded d = decode_all(Scheme::kMMR, {}, 8, 3, w.finish());
  EXPECT_TRUE(d.lines[0].codes.empty());
  EXPECT_EQ(d.lines[1].codes, std::vector<int>{201});
  EXPECT_EQ(d.lines[1].texts[0], "RstDecodeMMR::read() - bad code around 0th pixel in 2th line.");
}

TEST(RstCCITTDecoder, EarlyEOFBGivesOneWarningAndWhiteLines) {
  std::vector<Row> rows = ccitt_test::random_rows(100, 10, 3, 6);
  const std::vector<uint8_t> code = ccitt_test::encode(ccitt_test::Scheme::kMMR, rows);
  const Decoded d = decode_all(Scheme::kMMR, {}, 100, 12, code);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y]));
  EXPECT_EQ(d.lines[10].runs, kWhite);
  ASSERT_EQ(d.lines[10].codes, std::vector<int>{202});
  EXPECT_EQ(d.lines[10].texts[0],
            "RstDecodeMMR::read() - unexpected RTC or EOB around 1th pixel in 11th line.");
  EXPECT_EQ(d.lines[11].runs, kWhite);
  EXPECT_TRUE(d.lines[11].codes.empty());
}

TEST(RstCCITTDecoder, MRStreamEndingWithRTCEarlyGivesOneWarning) {
  std::vector<Row> rows = ccitt_test::random_rows(50, 6, 5, 6);
  const std::vector<uint8_t> code = ccitt_test::encode(ccitt_test::Scheme::kMR, rows);
  const Decoded d = decode_all(Scheme::kMR, {}, 50, 9, code);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y]));
  EXPECT_EQ(d.lines[6].codes, std::vector<int>{202});
  EXPECT_TRUE(d.lines[7].codes.empty());
  EXPECT_TRUE(d.lines[8].codes.empty());
  EXPECT_EQ(d.lines[8].runs, kWhite);
}

// MH with EOLs: rows of width 40, the line `damaged` replaced by its first
// runs and then `garbage` bits.
std::vector<uint8_t> mh_with_damage(const std::vector<Row>& rows, size_t damaged,
                                    const std::vector<std::pair<uint32_t, unsigned>>& garbage,
                                    bool fill_before_eol = false) {
  BitWriter w;
  for (size_t y = 0; y < rows.size(); ++y) {
    if (fill_before_eol) w.put(0, 12);
    ccitt_test::put_eol(w);
    if (y == damaged) {
      ccitt_test::put_run(w, false, 10);
      ccitt_test::put_run(w, true, 5);
      for (auto [code, length] : garbage) w.put(code, length);
    } else {
      ccitt_test::encode_1d(w, rows[y]);
    }
  }
  return w.finish();
}

TEST(RstCCITTDecoder, MHResynchronisesAtTheNextEOL) {
  const std::vector<Row> rows = ccitt_test::random_rows(40, 8, 9, 6);
  // Eight zeros and a one start no white code.
  const Decoded d = decode_all(Scheme::kMH, {}, 40, 8, mh_with_damage(rows, 4, {{0x008, 12}}));
  EXPECT_EQ(d.lines[4].runs, (Runs{10, 14, -1, -1}));
  ASSERT_EQ(d.lines[4].codes, std::vector<int>{4});
  EXPECT_EQ(d.lines[4].texts[0],
            "RstDecodeMH::read() - bad code recoverable by EOL around 1th pixel in 5th line.");
  for (size_t y : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) {
    EXPECT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << y;
    EXPECT_TRUE(d.lines[y].codes.empty()) << y;
  }
}

TEST(RstCCITTDecoder, MHLineCutShortByAnEOLStartsTheNextLineAfterIt) {
  const std::vector<Row> rows = ccitt_test::random_rows(40, 4, 11, 6);
  for (bool white_expected : {true, false}) {
    SCOPED_TRACE(white_expected);
    // The damaged line stops after white 10, black 5 (+ white 3 when a black
    // run is expected next), and the next line's EOL comes at once.
    std::vector<std::pair<uint32_t, unsigned>> tail;
    if (!white_expected) tail.push_back({0x8, 4});  // white run 3: 1000
    const Decoded d = decode_all(Scheme::kMH, {}, 40, 4, mh_with_damage(rows, 1, tail));
    ASSERT_EQ(d.lines[1].codes, std::vector<int>{201});
    EXPECT_EQ(d.lines[1].runs, (Runs{10, 14, -1, -1}));
    EXPECT_NE(d.lines[1].texts[0].find("unexpected EOL around"), std::string::npos);
    for (size_t y : {0u, 2u, 3u}) {
      EXPECT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << y;
      EXPECT_TRUE(d.lines[y].codes.empty()) << y;
    }
  }
}

TEST(RstCCITTDecoder, MHFillZerosBeforeTheEOLAreNotReported) {
  const std::vector<Row> rows = ccitt_test::random_rows(40, 4, 13, 6);
  const Decoded d = decode_all(Scheme::kMH, {}, 40, 4, mh_with_damage(rows, 99, {}, true));
  for (size_t y = 0; y < 4; ++y) {
    EXPECT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << y;
    EXPECT_TRUE(d.lines[y].codes.empty()) << y;
  }
}

TEST(RstCCITTDecoder, TruncatedT4StreamsGiveAWarningPerLineAndWhiteLines) {
  for (Scheme scheme : {Scheme::kMH, Scheme::kMR}) {
    SCOPED_TRACE(static_cast<int>(scheme));
    const std::vector<Row> rows = ccitt_test::random_rows(300, 20, 17, 6);
    std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
    code.resize(code.size() / 2);
    const Decoded d = decode_all(scheme, {}, 300, 20, code);
    EXPECT_TRUE(d.lines[0].codes.empty());
    EXPECT_FALSE(d.lines[19].codes.empty());
    EXPECT_EQ(d.lines[19].runs, kWhite);
    for (const Line& line : d.lines) {
      for (int c : line.codes) EXPECT_GT(c, 0);
    }
  }
}

TEST(RstCCITTDecoder, RunsPastTheLineEndAreRefused) {
  BitWriter w;
  ccitt_test::put_eol(w);
  ccitt_test::put_run(w, false, 5);
  ccitt_test::put_run(w, true, 30);  // 5 + 30 > 20
  ccitt_test::put_eol(w);
  ccitt_test::put_run(w, false, 20);
  const Decoded d = decode_all(Scheme::kMH, {}, 20, 2, w.finish());
  EXPECT_EQ(d.lines[0].runs, kWhite);
  EXPECT_EQ(d.lines[0].codes, std::vector<int>{4});
  EXPECT_EQ(d.lines[1].runs, kWhite);
  EXPECT_TRUE(d.lines[1].codes.empty());
}

// The same after a stretch of short pairs, where the runs are read in a
// loop of their own: a white or black run past the end of the line, short
// or with make-up codes, far from the end or near it, damages the line,
// and the lines after the EOL decode.
TEST(RstCCITTDecoder, RunsPastTheLineEndAfterShortPairsAreRefused) {
  struct Case {
    size_t pairs;  // pairs of one white and one black pixel first
    size_t white, black;
  };
  const Case cases[] = {
      {300, 1, 500}, {400, 1, 300}, {400, 300, 1}, {450, 1, 150}, {495, 1, 20}, {100, 2000, 1},
  };
  constexpr uint32_t kWidth = 1000;
  // Lines of pairs of one white and three black pixels, before and after.
  auto put_good_line = [](BitWriter& w) {
    ccitt_test::put_eol(w);
    for (size_t i = 0; i < kWidth / 4; ++i) {
      ccitt_test::put_run(w, false, 1);
      ccitt_test::put_run(w, true, 3);
    }
  };
  Runs good;
  for (int32_t x = 0; x < static_cast<int32_t>(kWidth); x += 4) {
    good.push_back(x + 1);
    good.push_back(x + 3);
  }
  good.insert(good.end(), {-1, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pairs << " pairs, " << c.white << ", " << c.black);
    ASSERT_GT(2 * c.pairs + c.white + c.black, kWidth);
    BitWriter w;
    put_good_line(w);
    ccitt_test::put_eol(w);
    for (size_t i = 0; i < c.pairs; ++i) {
      ccitt_test::put_run(w, false, 1);
      ccitt_test::put_run(w, true, 1);
    }
    ccitt_test::put_run(w, false, c.white);
    ccitt_test::put_run(w, true, c.black);
    put_good_line(w);
    put_good_line(w);
    const Decoded d = decode_all(Scheme::kMH, {}, kWidth, 4, w.finish());
    ASSERT_EQ(d.lines.size(), 4u);
    EXPECT_EQ(d.lines[0].runs, good);
    EXPECT_EQ(d.lines[1].codes, std::vector<int>{4});
    for (int y : {0, 2, 3}) {
      EXPECT_EQ(d.lines[y].runs, good) << "line " << y;
      EXPECT_TRUE(d.lines[y].codes.empty()) << "line " << y;
    }
  }
}

TEST(RstCCITTDecoder, TouchingRunsAreJoined) {
  // MH: white 0, black 3, white 0, black 2, white 5 on width 10: one run 0..4.
  BitWriter w;
  ccitt_test::put_eol(w);
  for (auto [black, run] : std::vector<std::pair<bool, int>>{
           {false, 0}, {true, 3}, {false, 0}, {true, 2}, {false, 5}}) {
    ccitt_test::put_run(w, black, run);
  }
  const Decoded d = decode_all(Scheme::kMH, {}, 10, 1, w.finish());
  EXPECT_EQ(d.lines[0].runs, (Runs{0, 4, -1, -1}));
}

TEST(RstCCITTDecoder, AlternatingPixelsWithZeroRunsStayWithinTheCapacity) {
  // Width 3 coded as black 1, white 0, black 1, white 0, black 1 (touching).
  BitWriter w;
  ccitt_test::put_eol(w);
  ccitt_test::put_run(w, false, 0);
  for (int i = 0; i < 3; ++i) {
    ccitt_test::put_run(w, true, 1);
    if (i < 2) ccitt_test::put_run(w, false, 0);
  }
  const Decoded d = decode_all(Scheme::kMH, {}, 3, 1, w.finish());
  EXPECT_EQ(d.lines[0].runs, (Runs{0, 2, -1, -1}));
}

// Two-dimensional lines whose codes leave a white run of none (a1 = a0) or
// a black run of none: the black runs on either side join, an empty black
// run leaves nothing, and a code pair that stays on one pixel may come any
// number of times without the list growing. The reference is line 1, black
// at 4..5 on a width of 12.
TEST(RstCCITTDecoder, TwoDimensionalRunsOfNoneJoinOrVanish) {
  struct Op {
    int mode;  // vertical -3..3, or kModeHorizontal with runs r1, r2
    int r1 = 0;
    int r2 = 0;
    bool black = false;  // the colour at a0, for a horizontal code's runs
  };
  constexpr int kH = rst_ccitt::kModeHorizontal;
  struct Case {
    const char* name;
    std::vector<Op> ops;
    Runs runs;
  };
  // V-1 from white at 3 (b1 = 4) and V-3 from black at 3 (b1 = 6) both
  // lead to a1 = 3.
  std::vector<Op> repeated = {{kH, 0, 3}, {-1}};
  for (int i = 0; i < 40; ++i) {
    repeated.push_back({-3});
    repeated.push_back({-1});
  }
  for (Op op : {Op{0}, Op{0}}) repeated.push_back(op);
  const Case cases[] = {
      // Black 0..2, a white run of none at 3, black on to 5.
      {"white run of none after a horizontal code", {{kH, 0, 3}, {-1}, {0}, {0}}, {0, 5, -1, -1}},
      // Black from 2, a horizontal code from black of black 3 and white 0,
      // black on to 6.
      {"white run of none in a horizontal code", {{-2}, {kH, 3, 0, true}, {1}, {0}},
       {2, 6, -1, -1}},
      // Black 0..2, then a horizontal code of white 0 and black 2.
      {"horizontal code going on from the last run", {{kH, 0, 3}, {kH, 0, 2}, {0}},
       {0, 4, -1, -1}},
      // Black from 3 ends at 3 at once; black again 4..5.
      {"black run of none", {{-1}, {-3}, {0}, {0}, {0}}, {4, 5, -1, -1}},
      {"black run of none in a horizontal code from white", {{kH, 2, 0}, {0}, {0}, {0}},
       {4, 5, -1, -1}},
      // Black from 3, a horizontal code from black of black 0 and white 2,
      // black 5..5.
      {"black run of none in a horizontal code from black", {{-1}, {kH, 0, 2, true}, {0}, {0}},
       {5, 5, -1, -1}},
      // Black 0..2 and then the pair staying on pixel 3 forty times.
      {"codes staying on one pixel", repeated, {0, 5, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    ccitt_test::put_mode(w, kH);  // line 1: white 4, black 2, white 6
    ccitt_test::put_run(w, false, 4);
    ccitt_test::put_run(w, true, 2);
    ccitt_test::put_mode(w, kH);
    ccitt_test::put_run(w, false, 6);
    ccitt_test::put_run(w, true, 0);
    for (const Op& op : c.ops) {
      ccitt_test::put_mode(w, op.mode);
      if (op.mode == kH) {
        ccitt_test::put_run(w, op.black, op.r1);
        ccitt_test::put_run(w, !op.black, op.r2);
      }
    }
    const Decoded d = decode_all(Scheme::kMMR, {}, 12, 2, w.finish());
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0].runs, (Runs{4, 5, -1, -1}));
    EXPECT_EQ(d.lines[1].runs, c.runs);
    EXPECT_TRUE(d.lines[1].codes.empty());
  }
}

// An 8x8 ordered dither of a grey ramp across the line, and a noise of
// single pixels: the two-dimensional decoder finds its place on the
// reference line with branches on the first (its choices repeat) and with
// masks on the second. Pages of each, and pages that change between them
// every few dozen lines, round trip as run lists.
Row dither_row(size_t width, size_t y) {
  static constexpr uint8_t kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  Row row(width, 0);
  for (size_t x = 0; x < width; ++x) row[x] = kBayer[y % 8][x % 8] < x * 64 / width ? 1 : 0;
  return row;
}

Row noise_row(size_t width, uint32_t& s) {
  Row row(width, 0);
  for (size_t x = 0; x < width; ++x) row[x] = (ccitt_test::xorshift(s) >> 7) % 2;
  return row;
}

TEST(RstCCITTDecoder, OrderedDitherAndNoisePagesRoundTrip) {
  struct Case {
    const char* name;
    size_t width;
    size_t band;  // lines of dither, then of noise, ...; 0: dither only
    bool noise_first;
  };
  const Case cases[] = {
      {"dither", 1000, 0, false},
      {"noise", 1000, 0, true},
      {"dither and noise bands", 1000, 70, false},
      {"noise and dither bands", 999, 45, true},
      {"narrow dither", 64, 0, false},
  };
  constexpr size_t kHeight = 400;
  for (const Case& c : cases) {
    std::vector<Row> rows;
    uint32_t seed = 12345;
    for (size_t y = 0; y < kHeight; ++y) {
      const bool noise = c.band == 0 ? c.noise_first : ((y / c.band) % 2 == 0) == c.noise_first;
      rows.push_back(noise ? noise_row(c.width, seed) : dither_row(c.width, y));
    }
    for (const Scheme scheme : {Scheme::kMMR, Scheme::kMR}) {
      const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
      for (unsigned block : {64u, 8192u}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " scheme " << static_cast<int>(scheme) << " block " << block);
        const Decoded d =
            decode_all(scheme, {}, static_cast<uint32_t>(c.width), kHeight, code, block);
        for (size_t y = 0; y < rows.size() && y < d.lines.size(); ++y) {
          ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
          ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
        }
      }
    }
  }
}

// A row of runs of pixels, white first, taken in turn from `pattern` and
// starting again at `from` when it is used up, until the row is full; a
// pattern that starts with 0 starts the row black.
Row pattern_row(size_t width, const std::vector<size_t>& pattern, size_t from = 0) {
  Row row(width, 0);
  uint8_t colour = 0;
  size_t x = 0;
  for (size_t i = 0; x < width; i = i + 1 < pattern.size() ? i + 1 : from, colour ^= 1) {
    for (size_t n = 0; n < pattern[i] && x < width; ++n) row[x++] = colour;
  }
  return row;
}

// Stretches of 1 to 24 copies of pairs drawn from a few, short and long.
std::vector<size_t> stretches_of_pairs(uint32_t seed) {
  static constexpr size_t kPairs[][2] = {{1, 1}, {1, 3}, {2, 1}, {1, 2}, {3, 3}, {1, 20}, {70, 1}};
  std::vector<size_t> pattern;
  for (int g = 0; g < 60; ++g) {
    const auto& pair = kPairs[ccitt_test::xorshift(seed) % 7];
    for (uint32_t n = 1 + ccitt_test::xorshift(seed) % 24; n > 0; --n) {
      pattern.push_back(pair[0]);
      pattern.push_back(pair[1]);
    }
  }
  return pattern;
}

// One-dimensional lines of short pairs, where the decoder takes copies of
// one pair together while their codes repeat, looks the pairs up one by one
// where they change, and reads the runs that no pair holds (long runs,
// make-up codes, a black start) from the run tables between them: every
// mix round trips as run lists, whatever the width, the block size (where
// the bits at hand run short) and whichever way the line ends.
TEST(RstCCITTDecoder, OneDimensionalLinesOfShortPairsRoundTrip) {
  struct Case {
    const char* name;
    std::vector<size_t> pattern;
    size_t from;  // where the pattern starts again
  };
  const Case cases[] = {
      {"one pair throughout", {1, 1}, 0},
      {"copies of a wider pair", {1, 3}, 0},
      {"two pairs in turn", {1, 1, 1, 3}, 0},
      {"copies broken by another pair", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}, 0},
      {"copies broken by long black runs", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20, 1, 45}, 0},
      {"copies broken by make-up runs", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 70, 2, 1, 200}, 0},
      {"a black start, then copies", {0, 3, 1, 1}, 2},
      {"a long white run, then copies", {300, 1, 2, 1}, 2},
      {"pairs of every short length", {1, 1, 2, 1, 3, 2, 4, 3, 5, 5, 7, 9, 9, 12, 1, 63}, 0},
      {"stretches of copies", stretches_of_pairs(7), 0},
      {"other stretches of copies", stretches_of_pairs(99), 0},
  };
  constexpr size_t kHeight = 6;
  for (const Case& c : cases) {
    for (size_t width : {2000u, 1001u, 250u, 130u, 17u}) {
      // Each line the pattern shifted by a pixel, so that the line ends at
      // each place of it.
      std::vector<Row> rows;
      for (size_t y = 0; y < kHeight; ++y) {
        Row row = pattern_row(width + y, c.pattern, c.from);
        rows.emplace_back(row.begin() + static_cast<ptrdiff_t>(y), row.end());
      }
      for (const Scheme scheme : {Scheme::kMH, Scheme::kMR}) {
        const std::vector<uint8_t> code = ccitt_test::encode(test_scheme(scheme), rows);
        for (unsigned block : {16u, 8192u}) {
          SCOPED_TRACE(testing::Message() << c.name << " width " << width << " scheme "
                                          << static_cast<int>(scheme) << " block " << block);
          const Decoded d =
              decode_all(scheme, {}, static_cast<uint32_t>(width), kHeight, code, block);
          for (size_t y = 0; y < rows.size() && y < d.lines.size(); ++y) {
            ASSERT_EQ(d.lines[y].runs, ccitt_test::runs_of(rows[y])) << "line " << y;
            ASSERT_TRUE(d.lines[y].codes.empty()) << d.lines[y].texts[0];
          }
        }
      }
    }
  }
}

// The probe foresees choices that repeat with a period up to its history
// of eight, and misses about half of random ones.
TEST(RstCCITTBranchProbe, ForeseesRepeatingChoicesAndMissesRandomOnes) {
  struct Case {
    const char* name;
    std::vector<bool> pattern;  // repeated; empty: random
    bool foreseen;              // all but one in 24 foreseen
  };
  const Case cases[] = {
      {"always", {true}, true},
      {"never", {false}, true},
      {"alternating", {true, false}, true},
      {"period 3", {true, true, false}, true},
      {"period 8", {true, false, false, true, true, true, false, false}, true},
      {"random", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstCCITTBranchProbe probe;
    uint32_t s = 99;
    for (int i = 0; i < 4096; ++i) {
      const uint32_t v = ccitt_test::xorshift(s);
      probe.record(c.pattern.empty() ? (v >> 9) % 2 == 1 : c.pattern[i % c.pattern.size()]);
    }
    EXPECT_EQ(probe.steps, 4096u);
    EXPECT_EQ(probe.misses * 24 < probe.steps, c.foreseen) << probe.misses << " misses";
    if (!c.foreseen) {
      EXPECT_GT(probe.misses, probe.steps / 3);
    }
  }
}

TEST(RstCCITTDecoder, ResetStartsAgainAtLineOneWithAWhiteReference) {
  const std::vector<Row> rows = ccitt_test::random_rows(77, 14, 21, 7);
  const std::vector<uint8_t> code = ccitt_test::encode(ccitt_test::Scheme::kMMR, rows);
  RstMemoryCodeSource source(code.data(), code.size(), 16);
  RstCCITTDecoder decoder(Scheme::kMMR, {}, 77, 14);
  ASSERT_TRUE(decoder.init(&source, 16));
  Runs buffer(decoder.line_capacity() / 4);
  for (int i = 0; i < 10; ++i) decoder.decode(buffer.data());
  source.rewind();
  decoder.reset();
  for (uint32_t y = 0; y < 14; ++y) {
    const uint32_t bytes = decoder.decode(buffer.data());
    EXPECT_EQ(Runs(buffer.begin(), buffer.begin() + bytes / 4), ccitt_test::runs_of(rows[y]));
  }
  EXPECT_EQ(decoder.decode(buffer.data()), 0u);
}

}  // namespace
