/*
 * Drives the JBIG context through its public calls and checks the status, the line order and the
 * bytes that come out. The context keeps a sticky status, so most tests run a sequence of calls
 * and look at the result at the end. Encoding follows initialise, set parameters, write the header
 * or start, code the lines, finish; decoding mirrors it with a byte source. Helpers from
 * JbigTesting.h wrap those sequences into whole-image encode and decode calls. The later tests
 * patch an encoded stream byte by byte, at fixed offsets in the 20-byte header or just after it,
 * and check how the decoder ends.
 */
#include "raster/codec/JbigContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "raster/codec/testing/JbigTesting.h"

namespace {

using jbig_testing::ByteVector;
using jbig_testing::decode;
using jbig_testing::encode;
using jbig_testing::new_context;
using jbig_testing::Params;
using jbig_testing::random_rows;
using jbig_testing::Rows;

// --- Parameters, states and the sticky status ---------------------------

struct StateCase {
  const char* name;
  // Runs on a fresh context; return values inside the steps are ignored, because the status kept
  // by the context is what gets compared.
  std::function<void(JbigContext*)> steps;
  uint32_t status;
};

// Passes the check values 1, 4 and the struct size that initialisation insists on. The cases below
// change one of them at a time and expect status 1.
uint32_t init_encoder(JbigContext* c, int32_t profile = 0) {
  return rstJbigInitEncoder(c, profile, 1, 4, sizeof(JbigContext));
}

TEST(JbigContext, StateAndParameterCasesGiveTheirStatus) {
  const StateCase cases[] = {
      {"right check values", [](JbigContext* c) { init_encoder(c); }, 0},
      {"wrong first check value",
       [](JbigContext* c) { rstJbigInitEncoder(c, 0, 2, 4, sizeof(JbigContext)); }, 1},
      {"wrong size check value",
       [](JbigContext* c) { rstJbigInitDecoder(c, 0, 1, 4, sizeof(JbigContext) - 1); }, 1},
      {"wrong check value sticks until a right initialisation",
       [](JbigContext* c) {
         // The third check value is 3 instead of 4. The two calls after it are refused as well,
         // but must not replace status 1 with a state error.
         rstJbigInitEncoder(c, 0, 1, 3, sizeof(JbigContext));
         rstJbigSetSize(c, 10, 10);
         rstJbigWriteHeader(c);
       },
       1},
      {"right initialisation clears the status",
       [](JbigContext* c) {
         rstJbigInitEncoder(c, 0, 1, 3, sizeof(JbigContext));
         init_encoder(c);
       },
       0},
      {"XD 32768 accepted",
       [](JbigContext* c) {
         // 32768 is the largest width accepted, so this case and the next pin both sides of the
         // limit.
         init_encoder(c);
         rstJbigSetSize(c, 32768, 1);
         rstJbigWriteHeader(c);
       },
       0},
      {"XD 32769 refused",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetSize(c, 32769, 1);
         rstJbigWriteHeader(c);
       },
       kJbigBadWidth},
      {"XD 0 refused",
       [](JbigContext* c) {
         // Goes through the start instead of the header call: a start straight from Init must run
         // the same parameter check.
         init_encoder(c);
         rstJbigSetSize(c, 0, 1);
         rstJbigStartEncoder(c);
       },
       kJbigBadWidth},
      {"YD 0 refused",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetSize(c, 5, 0);
         rstJbigWriteHeader(c);
       },
       kJbigBadHeight},
      {"L0 0 refused",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetStripeLines(c, 0);
         rstJbigWriteHeader(c);
       },
       kJbigBadStripeLines},
      {"MX 127 accepted",
       [](JbigContext* c) {
         // No size is set here and the header is still accepted, so the size left by
         // initialisation has to pass the parameter check. Other cases rely on that to have a
         // single bad parameter.
         init_encoder(c);
         rstJbigSetMaxATShift(c, 127);
         rstJbigWriteHeader(c);
       },
       0},
      {"MX 128 refused",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetMaxATShift(c, 128);
         rstJbigWriteHeader(c);
       },
       kJbigBadMX},
      {"P 35 accepted in profile 3",
       [](JbigContext* c) {
         // Profile 3 takes 1 to 35 planes; the neighbours 0 and 36 are refused below, while
         // profile 0 already refuses 2.
         init_encoder(c, 3);
         rstJbigSetPlanes(c, 35);
         rstJbigWriteHeader(c);
       },
       0},
      {"P 36 refused in profile 3",
       [](JbigContext* c) {
         init_encoder(c, 3);
         rstJbigSetPlanes(c, 36);
         rstJbigWriteHeader(c);
       },
       kJbigBadPlanes},
      {"P 0 refused in profile 3",
       [](JbigContext* c) {
         init_encoder(c, 3);
         rstJbigSetPlanes(c, 0);
         rstJbigWriteHeader(c);
       },
       kJbigBadPlanes},
      {"P 2 refused in profile 0",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetPlanes(c, 2);
         rstJbigWriteHeader(c);
       },
       kJbigBadPlanes},
      {"setter after the header",
       [](JbigContext* c) {
         // Writing the header leaves the Init phase, and a size changed afterwards would no longer
         // match the bytes already written.
         init_encoder(c);
         rstJbigWriteHeader(c);
         rstJbigSetSize(c, 8, 8);
       },
       kJbigBadState},
      {"byte source set on an encoder",
       [](JbigContext* c) {
         init_encoder(c);
         rstJbigSetByteSource(c, jbig_testing::get_byte, nullptr);
       },
       kJbigBadState},
      {"line before the start",
       [](JbigContext* c) {
         init_encoder(c);
         const uint8_t line[1] = {};
         rstJbigEncodeLine(c, line);
       },
       kJbigBadState},
      {"first error sticks",
       [](JbigContext* c) {
         // Width 40000 is over the limit and gives the first error. Neither a later valid size nor
         // an explicit status may overwrite it, so the caller sees the original cause.
         init_encoder(c);
         rstJbigSetSize(c, 40000, 1);
         rstJbigWriteHeader(c);
         rstJbigSetSize(c, 8, 8);
         rstJbigSetStatus(c, kJbigIoFailed);
       },
       kJbigBadWidth},
      {"finish before every line",
       [](JbigContext* c) {
         // One line of three is coded, so the image is still open when the finish is asked for.
         init_encoder(c);
         rstJbigSetSize(c, 8, 3);
         rstJbigStartEncoder(c);
         const uint8_t line[1] = {0x5a};
         rstJbigEncodeLine(c, line);
         rstJbigFinishEncoder(c);
       },
       kJbigBadState},
      {"decoder without a byte source",
       [](JbigContext* c) {
         // A missing source shows up as a failed read, not as a wrong state, since the phase
         // itself is right for reading a header.
         rstJbigInitDecoder(c, 0, 1, 4, sizeof(JbigContext));
         rstJbigReadHeader(c);
       },
       kJbigIoFailed},
  };
  for (const StateCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = new_context();
    k.steps(c.get());
    EXPECT_EQ(rstJbigGetStatus(c.get()), k.status);
    // With a status set, the getters report 0 instead of stored values. In the early finish case
    // the width was 8 and one line had been coded, yet both must read 0.
    if (k.status != 0) {
      EXPECT_EQ(rstJbigGetWidth(c.get()), 0u);
      EXPECT_EQ(rstJbigGetLine(c.get()), 0u);
    }
  }
}

TEST(JbigContext, RefusedHeaderWritesNothingAndKeepsInit) {
  auto c = new_context();
  ByteVector sink;
  init_encoder(c.get());
  rstJbigSetSize(c.get(), 8, 0);
  rstJbigSetByteSink(c.get(), jbig_testing::put_byte, &sink);
  EXPECT_EQ(rstJbigWriteHeader(c.get()), kJbigBadHeight);
  // The parameter check has to come before the first byte goes out; otherwise the sink would hold
  // part of a header for an image that was refused.
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(c->state, kJbigEncoder | kJbigInit);
}

TEST(JbigContext, StatusMapsToTheSystemCodes) {
  // Each pair is a context status and its system code. Success becomes 1, so the 0 given for 2 and
  // 20 stays distinct from it.
  const std::pair<uint32_t, int> cases[] = {{0, 1},   {1, -3},  {3, -3},  {6, -3},  {7, -3},
                                            {8, -3},  {9, -3},  {4, -11}, {5, -11}, {10, -2},
                                            {17, -2}, {19, -2}, {2, 0},   {20, 0}};
  for (const auto& [code, system] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(rstJbigSystemStatus(code), system);
  }
}

// Lines are asked for stripe by stripe of every plane with SMID, plane by
// plane without it.
TEST(JbigContext, ProgressionFollowsSmid) {
  for (const uint8_t order : {uint8_t{kJbigSMID | kJbigILeave}, uint8_t{kJbigILeave}}) {
    SCOPED_TRACE(static_cast<int>(order));
    auto c = new_context();
    // Profile 3 is needed because profile 0 refuses more than one plane.
    init_encoder(c.get(), 3);
    rstJbigSetSize(c.get(), 8, 5);
    // Five lines in stripes of two give stripes of 2, 2 and 1 lines, so the order strings below
    // also cover a short last stripe.
    rstJbigSetStripeLines(c.get(), 2);
    rstJbigSetPlanes(c.get(), 3);
    rstJbigSetOrder(c.get(), order);
    rstJbigStartEncoder(c.get());
    std::string seen;
    const uint8_t line[1] = {0x81};
    // The plane number reaches the plane count once the last line of the last plane is coded,
    // which ends the loop.
    while (rstJbigGetPlane(c.get()) < 3) {
      seen += std::to_string(rstJbigGetPlane(c.get())) + ":" +
              std::to_string(rstJbigGetLine(c.get())) + " ";
      // The assertion also guards the loop: a failed context stops advancing, and the plane number
      // might then never reach 3.
      ASSERT_EQ(rstJbigEncodeLine(c.get(), line), 0u);
    }
    if (order & kJbigSMID) {
      EXPECT_EQ(seen, "0:0 0:1 1:0 1:1 2:0 2:1 0:2 0:3 1:2 1:3 2:2 2:3 0:4 1:4 2:4 ");
    } else {
      EXPECT_EQ(seen, "0:0 0:1 0:2 0:3 0:4 1:0 1:1 1:2 1:3 1:4 2:0 2:1 2:2 2:3 2:4 ");
    }
    EXPECT_EQ(rstJbigGetLine(c.get()), 5u);
    EXPECT_EQ(rstJbigGetStripeLine(c.get()), 2u);
    EXPECT_EQ(rstJbigEncodeLine(c.get(), line), 0u);  // ignored after the last line
    EXPECT_EQ(rstJbigFinishEncoder(c.get()), 0u);
  }
}

// --- Round trips through our own decoder --------------------------------

struct RoundTrip {
  uint32_t width;
  uint32_t height;
  // Lines per stripe. It may exceed the height, in which case the image is a single short stripe.
  uint32_t l0;
  // Option bits handed to the encoder unchanged.
  uint8_t options;
  int percent;
};

class JbigRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(JbigRoundTrip, DecodesToTheEncodedLines) {
  const RoundTrip& k = GetParam();
  const Rows rows = random_rows(k.width, k.height, k.percent, k.width * 31 + k.l0);
  Params p;
  p.l0 = k.l0;
  p.options = k.options;
  const std::vector<uint8_t> bie = encode(rows, k.width, p);
  const jbig_testing::Decoded d = decode(bie);
  EXPECT_EQ(d.status, 0u);
  // Stops the test here if no plane came back, because the next line indexes the first one.
  ASSERT_EQ(d.planes.size(), 1u);
  EXPECT_TRUE(d.planes[0] == rows);
}

// Widths 1, 7, 8, 9 and 13 sit around byte boundaries, and 32768 is the widest accepted. Stripe
// heights cover one line per stripe, a height above the image (30 lines with 128) and a remainder:
// 300 lines with 128 split into 128, 128 and 44. The last two cases take the fill percentage to
// its ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, JbigRoundTrip,
    testing::Values(RoundTrip{1, 9, 1, 0, 50}, RoundTrip{7, 20, 7, 8, 50},
                    RoundTrip{8, 30, 128, 64, 30}, RoundTrip{9, 17, 4, 72, 40},
                    RoundTrip{13, 40, 3, 8, 50}, RoundTrip{1728, 100, 32, 72, 3},
                    RoundTrip{4961, 20, 128, 0, 50}, RoundTrip{32768, 6, 4, 8, 1},
                    RoundTrip{200, 300, 128, 0, 0}, RoundTrip{200, 300, 64, 64, 100}));

TEST(JbigContext, PlanesRoundTripInBothOrders) {
  for (const uint8_t order : {uint8_t{kJbigSMID | kJbigILeave}, uint8_t{kJbigILeave}}) {
    SCOPED_TRACE(static_cast<int>(order));
    std::vector<Rows> planes;
    // Each plane has its own fill, 10 to 40 percent, so planes returned in the wrong order would
    // fail the comparison.
    for (uint32_t i = 0; i < 4; ++i) planes.push_back(random_rows(21, 11, 10 * (i + 1), i));
    Params p;
    p.profile = 3;
    p.order = order;
    // Eleven lines make stripes of 4, 4 and 3, so the interleaved order has to switch planes in
    // the middle of the image.
    p.l0 = 4;
    p.options = kJbigTpBOn;
    std::vector<uint8_t> bie;
    ASSERT_EQ(encode(planes, 21, p, bie), 0u);
    const jbig_testing::Decoded d = decode(bie, 3);
    EXPECT_EQ(d.status, 0u);
    EXPECT_TRUE(d.planes == planes);
  }
}

// --- Stream shape --------------------------------------------------------

bool stuffed_everywhere(const std::vector<uint8_t>& s, size_t from) {
  // Every 0xff must be followed by 0x00, the stuffed byte, or 0x02, the stripe end. For example ff
  // 00 12 ff 02 passes, while ff 03 or a lone ff at the end fails.
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] != 0xff) continue;
    if (i + 1 >= s.size()) return false;
    // Steps over the marker's second byte; the loop's own increment then moves on to the next
    // stripe.
    if (s[i + 1] == 0x02) {
      ++i;
      continue;
    }
    if (s[i + 1] != 0x00) return false;
  }
  return true;
}

TEST(JbigContext, AllWhitePageIsHeaderShortStripeAndSdnorm) {
  const Rows rows(100, std::vector<uint8_t>(200 / 8));
  const std::vector<uint8_t> bie = encode(rows, 200, Params{});
  // Header and end marker take 22 bytes, so a larger size proves that at least one data byte is
  // left and that the third byte from the end belongs to the data.
  ASSERT_GT(bie.size(), 22u);
  EXPECT_LE(bie.size(), 20u + 8u);
  // Numbers are stored high byte first: width 200 in bytes 4 to 7, height 100 in bytes 8 to 11,
  // stripe height 128 in bytes 12 to 15.
  const uint8_t bih[20] = {0, 0, 1, 0, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 0, 128, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bie.data(), bih, 20), 0);
  EXPECT_EQ(bie[bie.size() - 2], 0xff);
  EXPECT_EQ(bie[bie.size() - 1], 0x02);
  EXPECT_NE(bie[bie.size() - 3], 0x00);  // trailing zero bytes are dropped
}

TEST(JbigContext, EveryDataFfIsStuffedAndStripesEndInSdnorm) {
  const Rows rows = random_rows(333, 70, 50, 7);
  Params p;
  p.l0 = 16;
  const std::vector<uint8_t> bie = encode(rows, 333, p);
  // Begins at 20 because the header fields are not stuffed.
  EXPECT_TRUE(stuffed_everywhere(bie, 20));
  size_t ends = 0;
  // Adds one for each ff 02 pair. Stuffing puts 00 after a data ff, so such a pair can't come from
  // coded pixels.
  for (size_t i = 20; i + 1 < bie.size(); ++i) ends += bie[i] == 0xff && bie[i + 1] == 0x02;
  EXPECT_EQ(ends, 5u);  // 70 lines in stripes of 16
}

TEST(JbigContext, HeaderlessStartWritesStripesOnly) {
  const Rows rows = random_rows(50, 10, 20, 3);
  Params p;
  const std::vector<uint8_t> with = encode(rows, 50, p);
  p.header = false;
  const std::vector<uint8_t> without = encode(rows, 50, p);
  // Must hold before the comparison below, which reads the longer stream from offset 20 for the
  // length of the shorter one.
  ASSERT_EQ(with.size(), without.size() + 20);
  EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin() + 20));

  // The decoder starts the same way from parameters set by the caller.
  auto c = new_context();
  ByteVector source;
  source.bytes = without;
  rstJbigInitDecoder(c.get(), 0, 1, 4, sizeof(JbigContext));
  // Without a header the decoder can't learn the size, so the caller sets it before the start. The
  // remaining parameters stay as initialised and have to agree with those the encoder used.
  rstJbigSetSize(c.get(), 50, 10);
  rstJbigSetByteSource(c.get(), jbig_testing::get_byte, &source);
  ASSERT_EQ(rstJbigStartDecoder(c.get()), 0u);
  // 50 pixels need (50 + 7) / 8 = 7 bytes.
  std::vector<uint8_t> line(7);
  for (const auto& row : rows) {
    ASSERT_EQ(rstJbigDecodeLine(c.get(), line.data()), 0u);
    EXPECT_EQ(line, row);
  }
  EXPECT_EQ(rstJbigFinishDecoder(c.get()), 0u);
}

TEST(JbigContext, PadBitsBeyondTheWidthAreIgnored) {
  Rows clean = random_rows(13, 30, 50, 9);
  Rows dirty = clean;
  // Width 13 uses two bytes and leaves 16 - 13 = 3 spare bits, the low three of the second byte.
  // The templates look up to two pixels right on the line above, so unmasked spare bits would leak
  // into the contexts of the last pixels and change the stream.
  for (auto& row : dirty) row[1] |= 0x07;
  // The second set also covers the two-line template and typical prediction, where spare bits
  // could make equal lines look different.
  for (const uint8_t options : {uint8_t{0}, uint8_t{kJbigTpBOn | kJbigLrlTwo}}) {
    Params p;
    p.options = options;
    EXPECT_EQ(encode(clean, 13, p), encode(dirty, 13, p));
  }
}

TEST(JbigContext, TypicalLineCostsOneDecision) {
  // A page of identical busy lines: with TPBON all but the first are one
  // decision each, so the stream hardly grows with the height.
  Rows rows = random_rows(800, 1, 50, 4);
  rows.resize(64, rows[0]);
  Params p;
  p.options = kJbigTpBOn;
  // The stream of one line serves as the base, holding the header, the busy line and the end
  // marker. All 64 lines fit in one stripe of 128, so the 63 repeats add no further markers and
  // must cost less than 8 bytes together.
  const size_t one = encode(Rows(rows.begin(), rows.begin() + 1), 800, p).size();
  EXPECT_LT(encode(rows, 800, p).size(), one + 8);
}

// --- Damage --------------------------------------------------------------

std::vector<uint8_t> small_bie(uint8_t options = 0) {
  Params p;
  // Ten lines in stripes of four give 4, 4 and 2; the tests that insert segments or cut the stream
  // count on these sizes.
  p.l0 = 4;
  p.options = options;
  return encode(random_rows(40, 10, 30, 11), 40, p);
}

TEST(JbigContext, EveryTruncationFailsCleanly) {
  const std::vector<uint8_t> bie = small_bie(kJbigTpBOn);
  // Proves the whole stream decodes, so that a failure below comes from the cut alone.
  ASSERT_EQ(decode(bie).status, 0u);
  // Lengths from 0 to one byte short of the whole, so cuts fall in the header, in the data and
  // between the two bytes of a marker.
  for (size_t n = 0; n < bie.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> cut(bie.begin(), bie.begin() + n);
    const uint32_t status = decode(cut).status;
    EXPECT_TRUE(status == kJbigIoFailed || status == kJbigNoMarker) << status;
  }
}

std::vector<uint8_t> be32(uint32_t v) {
  // High byte first, as the header and the marker segments store numbers: 10 becomes 00 00 00 0a.
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The BIE of small_bie() with `segment` put in front of the first stripe
// (after the 20-byte BIH), and BIH fields patched.
std::vector<uint8_t> with_segment(std::vector<uint8_t> bie, const std::vector<uint8_t>& segment,
                                  uint32_t yd = 10, uint8_t mx = 0, uint8_t options = 0) {
  const std::vector<uint8_t> y = be32(yd);
  // Height is at offset 8, and bytes 16 and 19 hold MX and the options. The stream was passed by
  // value, so the caller's copy stays intact for the next case.
  std::copy(y.begin(), y.end(), bie.begin() + 8);
  bie[16] = mx;
  // Added to the bits the encoder set, since clearing one of those would make the decoder read the
  // coded data differently.
  bie[19] |= options;
  bie.insert(bie.begin() + 20, segment.begin(), segment.end());
  return bie;
}

std::vector<uint8_t> at_move(uint32_t yat, uint8_t tx) {
  // A segment is 8 bytes: the two marker bytes, four for the line, then tx and a zero. The case
  // with 64 moves depends on that length when it drops the last 8 bytes of the list.
  std::vector<uint8_t> s = {0xff, 0x06};
  const std::vector<uint8_t> y = be32(yat);
  s.insert(s.end(), y.begin(), y.end());
  s.push_back(tx);
  s.push_back(0);
  return s;
}

TEST(JbigContext, DamagedStreamsGiveTheirStatus) {
  const std::vector<uint8_t> bie = small_bie();
  std::vector<uint8_t> many;
  for (int i = 0; i < 65; ++i) {
    const std::vector<uint8_t> m = at_move(100, 0);
    many.insert(many.end(), m.begin(), m.end());
  }
  std::vector<uint8_t> newlen_grow = {0xff, 0x05};
  for (uint8_t b : be32(11)) newlen_grow.push_back(b);
  std::vector<uint8_t> newlen_same = {0xff, 0x05};
  for (uint8_t b : be32(10)) newlen_same.push_back(b);
  // The length is 3 and the body contains 0xff on purpose: a decoder that looked for markers
  // instead of counting bytes would trip over it.
  std::vector<uint8_t> comment = {0xff, 0x07, 0, 0, 0, 3, 'a', 0xff, 'c'};
  // Claims 0xffffffff bytes, far more than the stream has, so skipping it must end when the source
  // runs dry.
  std::vector<uint8_t> long_comment = {0xff, 0x07, 0xff, 0xff, 0xff, 0xff, 1, 2};
  std::vector<uint8_t> bad_dl = bie;
  bad_dl[0] = 1;
  std::vector<uint8_t> bad_my = bie;
  bad_my[17] = 1;
  // The last stripe ends in ABORT instead of SDNORM.
  std::vector<uint8_t> aborted = bie;
  // Turns the final ff 02 into ff 04, leaving the coded data untouched.
  aborted.back() = 0x04;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t status;
  };
  // NEWLEN needs the VLENGTH option and may not raise the height: from 10, a new 10 passes and 11
  // is refused, while an unknown height of 0xffffffff may become 10. With MX at 8, a tx of 9 is
  // too large, and 0xf0 is refused as the signed value -16.
  const Case cases[] = {
      {"intact", bie, 0},
      {"ABORT before a stripe", with_segment(bie, {0xff, 0x04}), kJbigAborted},
      {"ABORT at a stripe end", aborted, kJbigAborted},
      {"NEWLEN without VLENGTH", with_segment(bie, newlen_same), kJbigBadNewLen},
      {"NEWLEN growing YD", with_segment(bie, newlen_grow, 10, 0, kJbigVLength), kJbigBadNewLen},
      {"NEWLEN keeping YD", with_segment(bie, newlen_same, 10, 0, kJbigVLength), 0},
      {"NEWLEN after unknown height", with_segment(bie, newlen_same, 0xffffffff, 0, kJbigVLength),
       0},
      {"65 ATMOVEs", with_segment(bie, many, 10, 8), kJbigTooManyAtMoves},
      {"64 ATMOVEs", with_segment(bie, std::vector<uint8_t>(many.begin(), many.end() - 8), 10, 8),
       0},
      {"tx above MX", with_segment(bie, at_move(100, 9), 10, 8), kJbigBadTx},
      {"negative tx", with_segment(bie, at_move(100, 0xf0), 10, 8), kJbigBadTx},
      {"comment", with_segment(bie, comment), 0},
      {"empty comment", with_segment(bie, {0xff, 0x07, 0, 0, 0, 0}), 0},
      {"comment longer than the stream", with_segment(bie, long_comment), kJbigIoFailed},
      {"DL not 0", bad_dl, kJbigBadDL},
      {"MY not 0", bad_my, kJbigBadMY},
      {"junk after the image",
       [&] {
         std::vector<uint8_t> b = bie;
         // Includes an ff followed by a byte that is no valid marker here; once the last stripe
         // has ended, such bytes must not turn into an error.
         b.insert(b.end(), {1, 2, 0xff, 3});
         return b;
       }(),
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(decode(k.bytes).status, k.status);
  }
}

TEST(JbigContext, NewLenShortensAnUnknownHeight) {
  const Rows rows = random_rows(40, 10, 30, 11);
  Params p;
  p.l0 = 4;
  p.options = kJbigVLength;
  std::vector<uint8_t> bie = encode(rows, 40, p);
  // YD unknown in the BIH; NEWLEN 6 after the first stripe.
  const std::vector<uint8_t> unknown = be32(0xffffffff);
  std::copy(unknown.begin(), unknown.end(), bie.begin() + 8);
  std::vector<uint8_t> newlen = {0xff, 0x05};
  for (uint8_t b : be32(6)) newlen.push_back(b);
  // The search starts after the header, whose height field now holds ff bytes. The first ff 02
  // found is a real stripe end because data ff bytes are stuffed.
  size_t first_end = 20;
  while (!(bie[first_end] == 0xff && bie[first_end + 1] == 0x02)) ++first_end;
  // Goes in behind both marker bytes, between the first stripe and the second.
  bie.insert(bie.begin() + first_end + 2, newlen.begin(), newlen.end());
  const jbig_testing::Decoded d = decode(bie);
  EXPECT_EQ(d.status, kJbigNoMarker);  // the stripe of lines 4..7 ends after line 5 now
  ASSERT_GE(d.planes[0].size(), 5u);
  EXPECT_TRUE(std::equal(d.planes[0].begin(), d.planes[0].begin() + 5, rows.begin()));
}

TEST(JbigContext, NewLenAfterTheLastStripeEndsTheStream) {
  const Rows rows = random_rows(40, 6, 30, 12);
  Params p;
  // The stripe height keeps its default, which is above 6, so the image is one stripe.
  p.options = kJbigVLength;
  std::vector<uint8_t> bie = encode(rows, 40, p);
  // YD unknown in the BIH; the real height after the only stripe, and the
  // data stops there.
  const std::vector<uint8_t> unknown = be32(0xffffffff);
  std::copy(unknown.begin(), unknown.end(), bie.begin() + 8);
  bie.push_back(0xff);
  bie.push_back(0x05);
  // No stripe follows the new height. The decoder has to take it in at the stripe end and stop
  // after six lines instead of asking for more data.
  for (uint8_t b : be32(6)) bie.push_back(b);
  const jbig_testing::Decoded d = decode(bie);
  EXPECT_EQ(d.status, 0u);
  ASSERT_EQ(d.planes.size(), 1u);
  EXPECT_EQ(d.planes[0], rows);
}

TEST(JbigContext, FailingSourceStopsAtOnce) {
  const std::vector<uint8_t> bie = small_bie();
  auto c = new_context();
  ByteVector source;
  // Keeps the 20 header bytes and 6 bytes of data, so the header and the start succeed and the
  // failure falls inside the lines.
  source.bytes.assign(bie.begin(), bie.begin() + 26);
  rstJbigInitDecoder(c.get(), 0, 1, 4, sizeof(JbigContext));
  rstJbigSetByteSource(c.get(), jbig_testing::get_byte, &source);
  ASSERT_EQ(rstJbigReadHeader(c.get()), 0u);
  ASSERT_EQ(rstJbigStartDecoder(c.get()), 0u);
  std::vector<uint8_t> line(5);
  uint32_t status = 0;
  for (int i = 0; i < 10 && status == 0; ++i) status = rstJbigDecodeLine(c.get(), line.data());
  EXPECT_EQ(status, kJbigIoFailed);
  // 26 reads that gave a byte plus the one that failed.
  EXPECT_EQ(source.reads, 27u);  // one failed read, none after it
  // The sticky status answers this call before the source is touched, so the count below stays at
  // 27.
  EXPECT_EQ(rstJbigDecodeLine(c.get(), line.data()), kJbigIoFailed);
  EXPECT_EQ(source.reads, 27u);
}

TEST(JbigContext, DecodeAfterTheLastLineLeavesTheBufferAlone) {
  const std::vector<uint8_t> bie = small_bie();
  auto c = new_context();
  ByteVector source;
  source.bytes = bie;
  rstJbigInitDecoder(c.get(), 0, 1, 4, sizeof(JbigContext));
  rstJbigSetByteSource(c.get(), jbig_testing::get_byte, &source);
  rstJbigReadHeader(c.get());
  rstJbigStartDecoder(c.get());
  std::vector<uint8_t> line(5);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(rstJbigDecodeLine(c.get(), line.data()), 0u);
  // A fill pattern that would show any byte written by the extra call.
  std::vector<uint8_t> marked(5, 0xa5);
  EXPECT_EQ(rstJbigDecodeLine(c.get(), marked.data()), 0u);
  EXPECT_EQ(marked, std::vector<uint8_t>(5, 0xa5));
  EXPECT_EQ(rstJbigFinishDecoder(c.get()), 0u);
  // Before the finish an extra line is quietly ignored; after it the same call is a state error.
  EXPECT_EQ(rstJbigDecodeLine(c.get(), line.data()), kJbigBadState);
}

}  // namespace
