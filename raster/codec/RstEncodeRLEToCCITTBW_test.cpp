/*
 * Checks the MH, MR and MMR line coders, the PackBits coder and the bit writer by comparing their
 * output with bytes and bit strings written out in the tests. Run lists go into a Fed coder; once
 * init has allocated the run buffers, code_all codes the lines and gathers their bytes, and small
 * helpers wrap these steps for one scheme each. Where no code is written out, a second coder or a
 * plain decoder supplies the expected result. Further tests cover the capacity limits and the bits
 * carried from one line to the next.
 */
#include "raster/codec/RstEncodeRLEToCCITTBW.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTEncoderTesting.h"
#include "raster/codec/RstPackBits.h"

namespace {

using rst_testing::code_all;
using rst_testing::Fed;
using rst_testing::RunLists;
using Bytes = std::vector<uint8_t>;

// Just the terminator pair: a line without runs. Its 8 bytes are the least that load_line takes as
// a delivered line; anything shorter counts as missing.
const std::vector<int32_t> kWhite = {-1, -1};

// Highest bit first, the order in which codes are stored: 0x98 gives 10011000, which is W8 (10011)
// and three fill bits.
std::string bits_of(const Bytes& b) {
  std::string s;
  for (uint8_t x : b) {
    for (int i = 7; i >= 0; --i) s += ((x >> i) & 1) ? '1' : '0';
  }
  return s;
}

// init must come before the first line, since load_line writes into the buffer it allocates.
// EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
Bytes mmr(uint32_t width, const RunLists& lines, RstMMROption o = RstMMROption()) {
  Fed<RstEncodeMMRLine> c(width, lines, o);
  EXPECT_TRUE(c.init());
  return code_all(c);
}
Bytes mh(uint32_t width, const RunLists& lines, RstMHOption o = RstMHOption()) {
  Fed<RstEncodeMHLine> c(width, lines, o);
  EXPECT_TRUE(c.init());
  return code_all(c);
}
Bytes mr(uint32_t width, const RunLists& lines, RstMROption o = RstMROption()) {
  Fed<RstEncodeMRLine> c(width, lines, o);
  EXPECT_TRUE(c.init());
  return code_all(c);
}
Bytes packbits(const Bytes& src) {
  Bytes out(RstPackBits::max_line_bytes(src.size()));
  RstEncodeBuffer buf(out.data(), static_cast<uint32_t>(out.size()));
  out.resize(RstPackBits::encode_line(buf, src.data(), static_cast<unsigned>(src.size())));
  return out;
}

// The end markers make up most of the short results. MMR: V0 is one bit and two EOLs add 24, 25
// bits or 4 bytes. MH: EOL and W8 take 17 bits and six closing EOLs 72, 89 bits or 12 bytes.
TEST(CodedBytes, ExamplesOfEachScheme) {
  const RstMHOption no_eol(false, false, false, false, true);
  // A packet covers at most 128 bytes. 200 zeros become 0x81 (-127, 128 copies) and 0xB9 (-71, 72
  // copies); 130 different bytes become 0x7F with 128 literals and 0x01 with 2.
  Bytes two_hundred_zeros(200, 0);
  Bytes hundred_thirty(130);
  for (int i = 0; i < 130; ++i) hundred_thirty[i] = static_cast<uint8_t>(i);
  Bytes hundred_thirty_code = {0x7F};
  hundred_thirty_code.insert(hundred_thirty_code.end(), hundred_thirty.begin(),
                             hundred_thirty.begin() + 128);
  hundred_thirty_code.insert(hundred_thirty_code.end(), {0x01, 128, 129});
  const struct {
    const char* name;
    std::function<Bytes()> code;
    Bytes expect;
  } cases[] = {
      {"MMR white line", [] { return mmr(8, {kWhite}); }, {0x80, 0x08, 0x00, 0x80}},
      {"MH white line",
       [] { return mh(8, {kWhite}); },
       {0x00, 0x19, 0x80, 0x08, 0x00, 0x80, 0x08, 0x00, 0x80, 0x08, 0x00, 0x80}},
      {"MH without EOL, aligned",
       [&] {
         return mh(8, {kWhite, kWhite}, no_eol);
       },
       {0x98, 0x98}},
      {"MMR without end marker", [] { return mmr(8, {kWhite}, RstMMROption(false)); }, {0x80}},
      {"PackBits 01 01 01",
       [] {
         return packbits({1, 1, 1});
       },
       {0xFE, 0x01}},
      {"PackBits 01 02 03",
       [] {
         return packbits({1, 2, 3});
       },
       {0x02, 1, 2, 3}},
      {"PackBits 01 01",
       [] {
         return packbits({1, 1});
       },
       {0xFF, 0x01}},
      {"PackBits 05", [] { return packbits({5}); }, {0x00, 0x05}},
      {"PackBits 01 02 02 03",
       [] {
         // The pair in the middle gets a repeat packet of its own, although the 4 bytes then cost
         // 6.
         return packbits({1, 2, 2, 3});
       },
       {0, 1, 0xFF, 2, 0, 3}},
      {"PackBits 200 zeros", [&] { return packbits(two_hundred_zeros); }, {0x81, 0, 0xB9, 0}},
      {"PackBits 130 different", [&] { return packbits(hundred_thirty); }, hundred_thirty_code},
      {"PackBits empty", [] { return packbits({}); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code(), c.expect);
  }
}

// Only the start of each result is compared, so end markers play no part. Long runs are split into
// make-up codes and one terminating code: 2600 is 2560 + 40, 3000 is 2560 + 384 + 56. A run of
// exactly 64 still needs the code for 0, since a make-up code alone does not end a run.
TEST(CodedBits, LineStartsAndRunCodes) {
  const RstMHOption aligned_mh(true, false, true, false, true);
  const RstMROption aligned_mr(true, false, false, true, 4);
  const struct {
    const char* name;
    std::function<Bytes()> code;
    const char* prefix;
  } cases[] = {
      {"white run 2600", [] { return mh(2600, {kWhite}); },
       "000000000001"
       "000000011111"
       "00101001"},
      {"white run 3000", [] { return mh(3000, {kWhite}); },
       "000000000001"
       "000000011111"
       "00110111"
       "01011001"},
      {"white run 64", [] { return mh(64, {kWhite}); },
       "000000000001"
       "11011"
       "00110101"},
      {"black from pixel 0",
       [] {
         return mh(8, {{0, 1, -1, -1}});
       },
       "000000000001"
       "00110101"
       "11"},
      {"MH aligned EOL", [&] { return mh(8, {kWhite}, aligned_mh); },
       "0000"
       "000000000001"},
      {"MR aligned EOL+1", [&] { return mr(8, {kWhite}, aligned_mr); },
       "000"
       "000000000001"
       "1"},
      {"MR 2-D line with no pending bits",
       // Line 1 takes 3 + 13 + 8 (W29) bits: line 2 starts on a byte boundary.
       [&] {
         const Bytes b = mr(29, {kWhite, kWhite}, aligned_mr);
         return Bytes(b.begin() + 3, b.end());
       },
       "00000000"
       "00000010"},
      {"MMR equal lines give V0 only",
       [] {
         return mmr(16, {{2, 4, 9, 15, -1, -1}, {2, 4, 9, 15, -1, -1}});
       },
       // line 1 against white: H(W2 B3) H(W4 B7), line 2: V0 x 4.
       "001"
       "0111"
       "10"
       "001"
       "1011"
       "00011"
       "1111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bits = bits_of(c.code());
    EXPECT_EQ(bits.substr(0, std::string(c.prefix).size()), c.prefix);
  }
}

TEST(CodedBits, TwoDimensionalLineStartsOnABoundaryWithoutPendingBits) {
  // Line 1 (1-D) codes to EOL+1 (13) + W0 (8) + B8 (6) = 27 bits after 3 fill
  // bits: 30 bits, so line 2 starts with 2 pending bits, takes 1 fill bit
  // and ends its EOL+0 at bit 48. Then line 3 (1 fill bit + EOL+0 +
  // V0 V0: 16 bits after 2 pending) ... The check: every EOL ends on a
  // byte boundary, so each tag bit is bit 7 of a byte.
  const RstMROption aligned(false, false, false, true, 4);
  const Bytes b = mr(8, {{0, 7, -1, -1}, {0, 7, -1, -1}, kWhite, {3, 3, -1, -1}}, aligned);
  const std::string bits = bits_of(b);
  // The pattern has exactly eleven zeros, so fill zeros in front of an EOL do not shift the match:
  // p + 11 is the 1 bit, p + 12 the tag bit, and the search goes on behind it.
  for (size_t p = bits.find("000000000001"); p != std::string::npos;
       p = bits.find("000000000001", p + 13)) {
    EXPECT_EQ((p + 13) % 8, 0u) << p;
  }
}

TEST(CodedBits, TwoDimensionalLineEqualToItsReference) {
  // An all-white line under an all-white reference is the single bit 1.
  EXPECT_EQ(bits_of(mmr(100, {kWhite, kWhite}, RstMMROption(false))).substr(0, 2), "11");
  // A run reaching the last pixel needs no V0 for the line end.
  const std::vector<int32_t> tail = {90, 99, -1, -1};
  const Bytes b = mmr(100, {tail, tail}, RstMMROption(false));
  // Line 1: H(W90 B10) = 3 + 12 + 7 = 22 bits; line 2: V0 V0 = "11".
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(bits_of(b).substr(22, 2), "11");
}

// With K = 1 no 2-D line may follow a 1-D one, so each line has tag bit 1 and needs no reference.
TEST(CodedBits, MRWithK1CodesEveryLineOneDimensionally) {
  const Bytes b = mr(8, {kWhite, kWhite, kWhite}, RstMROption(false, false, false, false, 1));
  // EOL+1 W8 three times: 13 + 5 = 18 bits each.
  EXPECT_EQ(bits_of(b).substr(0, 54),
            "0000000000011"
            "10011"
            "0000000000011"
            "10011"
            "0000000000011"
            "10011");
}

TEST(LineCoder, ChunksFollowTheLines) {
  // MH without EOL: line 1 completes no byte, line 2 starts by storing it.
  const RstMHOption no_eol(false, false, false, false, true);
  Fed<RstEncodeMHLine> c(8, {kWhite, kWhite}, no_eol);
  ASSERT_TRUE(c.init());
  std::vector<unsigned> chunks;
  code_all(c, &chunks);
  EXPECT_EQ(chunks, (std::vector<unsigned>{0, 2}));
}

TEST(LineCoder, HeightZeroCodesNothing) {
  Fed<RstEncodeMMRLine> c(8, {}, RstMMROption());
  ASSERT_TRUE(c.init());
  Bytes out(c.capacity());
  EXPECT_EQ(c.encode_line(out.data()), 0u);
}

// The second pass runs without another init. reset has to bring back the line count, the pending
// bits and, for the 2-D schemes, the white reference of the first line; anything left over would
// change the bytes.
TEST(LineCoder, ResetGivesTheSameBytesAgain) {
  std::mt19937 rng(3);
  RunLists lines;
  for (int y = 0; y < 20; ++y) {
    std::vector<uint8_t> row(40);
    for (auto& b : row) b = static_cast<uint8_t>(rng() & rng());
    lines.push_back(rst_testing::scan_image({row}, 317)[0]);
  }
  Fed<RstEncodeMMRLine> a(317, lines, RstMMROption());
  Fed<RstEncodeMRLine> b(317, lines, RstMROption(true, false, false, true, 2));
  Fed<RstEncodeMHLine> c(317, lines, RstMHOption());
  for (RstEncodeRLEToCCITTBW* coder : std::initializer_list<RstEncodeRLEToCCITTBW*>{&a, &b, &c}) {
    ASSERT_TRUE(coder->init());
  }
  const Bytes a1 = code_all(a), b1 = code_all(b), c1 = code_all(c);
  a.reset();
  b.reset();
  c.reset();
  EXPECT_EQ(code_all(a), a1);
  EXPECT_EQ(code_all(b), b1);
  EXPECT_EQ(code_all(c), c1);
}

// skip_lines counts no further than the height: of 4 lines the first call takes 3 and the second
// the 1 left, after which there is nothing to code.
TEST(LineCoder, SkippedLinesProduceNoCode) {
  const std::vector<int32_t> black = {0, 7, -1, -1};
  Fed<RstEncodeMMRLine> c(8, {kWhite, kWhite, kWhite, kWhite}, RstMMROption(false));
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.skip_lines(3), 3u);
  EXPECT_EQ(c.lines_coded(), 3u);
  EXPECT_EQ(c.skip_lines(3), 1u);
  Bytes out(c.capacity());
  EXPECT_EQ(c.encode_line(out.data()), 0u);
}

TEST(LineCoder, FinishEndsTheData) {
  Fed<RstEncodeMMRLine> c(8, {kWhite, kWhite}, RstMMROption());
  ASSERT_TRUE(c.init());
  Bytes out(c.capacity());
  EXPECT_EQ(c.encode_line(out.data()), 0u);  // V0: one pending bit
  // Writes the pending V0 bit and the end marker. The second line is marked as coded without being
  // coded; its own V0 would make the first byte 0xC0.
  const unsigned n = c.finish(out.data());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0x80, 0x08, 0x00, 0x80}));
  EXPECT_EQ(c.lines_coded(), 2u);
}

// Malformed run lists are coded as their mended form and counted.
TEST(LineCoder, MalformedRunListsAreMendedAndCounted) {
  const struct {
    const char* name;
    std::vector<int32_t> bad;
    std::vector<int32_t> mended;
    // Touching runs are joined as well, but a list that has only those is not counted as bad.
    bool counted;
  } cases[] = {
      {"touching runs join", {2, 3, 4, 5, -1, -1}, {2, 5, -1, -1}, false},
      {"overlapping runs join", {2, 6, 4, 9, -1, -1}, {2, 9, -1, -1}, true},
      {"run beyond the line is clamped", {5, 400, -1, -1}, {5, 15, -1, -1}, true},
      {"run starting beyond the line is dropped", {3, 4, 20, 22, -1, -1}, {3, 4, -1, -1}, true},
      {"earlier run is dropped", {8, 9, 1, 2, -1, -1}, {8, 9, -1, -1}, true},
      {"reversed run is dropped", {9, 8, -1, -1}, {-1, -1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int scheme = 0; scheme < 3; ++scheme) {
      // Each list is given twice, so the count must reach 2, and in MMR the second line is coded
      // against the mended first one.
      const RunLists bad = {c.bad, c.bad}, good = {c.mended, c.mended};
      std::unique_ptr<RstEncodeRLEToCCITTBW> x, y;
      if (scheme == 0) {
        x = std::make_unique<Fed<RstEncodeMMRLine>>(16, bad, RstMMROption());
        y = std::make_unique<Fed<RstEncodeMMRLine>>(16, good, RstMMROption());
      } else if (scheme == 1) {
        x = std::make_unique<Fed<RstEncodeMHLine>>(16, bad, RstMHOption());
        y = std::make_unique<Fed<RstEncodeMHLine>>(16, good, RstMHOption());
      } else {
        x = std::make_unique<Fed<RstEncodeMRLine>>(16, bad,
                                                   RstMROption(true, false, false, false, 2));
        y = std::make_unique<Fed<RstEncodeMRLine>>(16, good,
                                                   RstMROption(true, false, false, false, 2));
      }
      ASSERT_TRUE(x->init());
      ASSERT_TRUE(y->init());
      EXPECT_EQ(code_all(*x), code_all(*y));
      EXPECT_EQ(x->bad_lines(), c.counted ? 2u : 0u);
    }
  }
}

TEST(LineCoder, MissingLinesAreCodedWhiteAndCounted) {
  const std::vector<int32_t> black = {0, 7, -1, -1};
  Fed<RstEncodeMMRLine> short_input(8, {black, black, black}, RstMMROption());
  short_input.deliver_only(1);
  Fed<RstEncodeMMRLine> whole(8, {black, kWhite, kWhite}, RstMMROption());
  ASSERT_TRUE(short_input.init());
  ASSERT_TRUE(whole.init());
  EXPECT_EQ(code_all(short_input), code_all(whole));
  EXPECT_EQ(short_input.missing_lines(), 2u);
}

// The line capacities rest on these bounds of the run codes: a white run of
// L >= 1 pixels costs at most 4.5 L + 1.5 bits, a black one 4.5 L - 1.5.
TEST(LineCoder, RunCodesStayWithinTheCapacityBounds) {
  const RstCCITTRunCoder white(rst_ccitt::kWhiteRuns), black(rst_ccitt::kBlackRuns);
  // Both sides are doubled to keep half bits out of the comparison. The bounds are met exactly at
  // a length of 1: white 000111 has 6 bits and 12 = 9 + 3, black 010 has 3 bits and 6 = 9 - 3.
  for (uint32_t l = 1; l <= 12000; ++l) {
    ASSERT_LE(2 * white.run_bits(l), 9 * l + 3) << l;
    ASSERT_LE(2 * black.run_bits(l), 9 * l - 3) << l;
  }
  // A run of 0 costs more than the bound's formula would give, so it is checked apart. W0 opens a
  // line that starts black, and both codes end runs that are multiples of 64.
  EXPECT_EQ(white.run_bits(0), 8u);
  EXPECT_EQ(black.run_bits(0), 10u);
}

// Every pair of reference and coding line of widths up to 7, and of random
// first lines, codes within the line capacity in each scheme.
TEST(LineCoder, EveryLinePairFitsTheCapacity) {
  std::mt19937 rng(11);
  for (uint32_t width = 1; width <= 7; ++width) {
    SCOPED_TRACE(width);
    const uint32_t patterns = 1u << width;
    std::vector<std::vector<int32_t>> lists;
    for (uint32_t p = 0; p < patterns; ++p) {
      std::vector<uint8_t> row(2);
      // Left-aligns the pattern in 16 bits, so that its highest bit is pixel 0: width 3 and p = 5
      // give 0xA000, the row A0 00.
      row[0] = static_cast<uint8_t>(p << (16 - width) >> 8);
      row[1] = static_cast<uint8_t>(p << (16 - width));
      lists.push_back(rst_testing::scan_image({row}, width)[0]);
    }
    for (uint32_t r = 0; r < patterns; ++r) {
      for (uint32_t c = 0; c < patterns; ++c) {
        // MMR codes c against r. As c is also the last line, its room must hold the end marker and
        // the pending bits too.
        const RunLists lines = {lists[rng() % patterns], lists[r], lists[c]};
        Fed<RstEncodeMMRLine> a(width, lines, RstMMROption());
        Fed<RstEncodeMRLine> b(width, lines, RstMROption(true, false, false, true, 2));
        Fed<RstEncodeMHLine> d(width, lines, RstMHOption(true, false, true, false, true));
        for (RstEncodeRLEToCCITTBW* coder :
             std::initializer_list<RstEncodeRLEToCCITTBW*>{&a, &b, &d}) {
          ASSERT_TRUE(coder->init());
          code_all(*coder);
          // An overflow stays recorded in fault, which in the base class only reset clears, so one
          // look after the last line is enough.
          ASSERT_EQ(coder->fault(), RstEncodeRLEToCCITTBW::Fault::kNone) << r << " " << c;
        }
      }
    }
  }
}

TEST(PackBits, WorstCaseFillsMaxLineBytesExactly) {
  const struct { uint64_t n, max; } sizes[] = {{1, 2}, {2, 4}, {3, 5}, {216, 289}, {4960, 6614}};
  for (const auto& s : sizes) EXPECT_EQ(RstPackBits::max_line_bytes(s.n), s.max) << s.n;
  Bytes line(4960);
  // Each group of one A5 and two 3C costs a literal and a repeat packet, 4 bytes for 3. 4960 bytes
  // are 1653 groups and one more A5: 1653 x 4 + 2 = 6614.
  for (size_t i = 0; i < line.size(); ++i) line[i] = i % 3 == 0 ? 0xA5 : 0x3C;
  EXPECT_EQ(packbits(line).size(), 6614u);
}

// Decodes PackBits as TIFF defines it.
Bytes unpack(const Bytes& code) {
  Bytes out;
  for (size_t i = 0; i < code.size();) {
    // The count is signed: from 0 up, n + 1 literal bytes follow; from -1 to -127 the next byte is
    // repeated 1 - n times (0xFE is -2, three copies); -128 is skipped and has no data.
    const int8_t n = static_cast<int8_t>(code[i++]);
    if (n >= 0) {
      out.insert(out.end(), code.begin() + i, code.begin() + i + n + 1);
      i += n + 1;
    } else if (n != -128) {
      out.insert(out.end(), 1 - n, code[i++]);
    }
  }
  return out;
}

TEST(PackBits, EveryShortLineRoundTripsWithinItsBound) {
  for (unsigned n = 0; n <= 8; ++n) {
    uint32_t count = 1;
    for (unsigned i = 0; i < n; ++i) count *= 3;
    for (uint32_t p = 0; p < count; ++p) {
      Bytes line(n);
      // The base-3 digits of p, lowest first, are the bytes: p = 5 with n = 3 gives 2, 1, 0.
      for (unsigned i = 0, q = p; i < n; ++i, q /= 3) line[i] = static_cast<uint8_t>(q % 3);
      const Bytes code = packbits(line);
      ASSERT_LE(code.size(), RstPackBits::max_line_bytes(n));
      ASSERT_EQ(unpack(code), line);
    }
  }
}

TEST(PackBits, BytesBeyondTheCapacityAreDropped) {
  Bytes out(8, 0xEE);
  RstEncodeBuffer buf(out.data(), 3);
  const Bytes line = {1, 2, 3, 4, 5};
  // The header 4 announces five literals but only two fit behind it; the returned count is what
  // was stored, not what the line needs.
  EXPECT_EQ(RstPackBits::encode_line(buf, line.data(), 5), 3u);
  EXPECT_EQ(out, (Bytes{4, 1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(BitWriter, NeverStoresPastItsCapacity) {
  for (uint32_t cap = 0; cap < 12; ++cap) {
    Bytes out(16, 0xEE);
    // Three pending bits and twenty codes of 13 make 263 bits, 33 bytes, so each capacity tried
    // here overflows, 0 included.
    RstBitWriter w(out.data(), cap, 0xA0, 3);
    for (int i = 0; i < 20; ++i) w.put_bits(0x1FFF, 13);
    w.flush();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.length(), cap);
    for (uint32_t i = cap; i < 16; ++i) EXPECT_EQ(out[i], 0xEE) << cap;
  }
}

TEST(BitWriter, PendingBitsTravelBetweenWriters) {
  Bytes out(8);
  uint8_t pb = 0;
  uint32_t pn = 0;
  {
    RstBitWriter w(out.data(), 8, pb, pn);
    w.put_bits(0b101, 3);
    w.save(pb, pn);
    EXPECT_EQ(w.length(), 0u);
  }
  EXPECT_EQ(pn, 3u);
  {
    RstBitWriter w(out.data(), 8, pb, pn);
    w.put_bits(0b11111, 5);  // the pending byte is now full and stays pending
    w.save(pb, pn);
    EXPECT_EQ(w.length(), 0u);
  }
  // 101 and 11111 make 10111111. The pending count can thus be 8, not just up to 7, and the next
  // writer must accept a full byte.
  EXPECT_EQ(pn, 8u);
  EXPECT_EQ(pb, 0xBF);
  RstBitWriter w(out.data(), 8, pb, pn);
  w.put_bits(1, 1);
  w.flush();
  EXPECT_EQ(Bytes(out.begin(), out.begin() + w.length()), (Bytes{0xBF, 0x80}));
}

}  // namespace
