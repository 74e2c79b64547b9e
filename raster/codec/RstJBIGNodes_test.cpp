/*
 * Runs pages through the T.85 and T.43 writer nodes, checks the bytes they produce and reads them
 * back through the reader nodes. Input comes from seeded random lines, so each stream is
 * repeatable, and several tests then patch a written stream at known offsets to reach cases the
 * writers do not produce. Messages are collected by an RstTestReportScope, which has to be open
 * before the call whose reports are checked. Offsets are counted from the bi-level image header
 * (BIH), at byte 0 in T.85 and found by `bih_offset` in T.43.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstPushWriteJBIG.h"
#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstWriteJBIG.h"
#include "raster/codec/testing/JbigNodeTesting.h"
#include "raster/codec/testing/JbigTesting.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using jbig_node_testing::clear_padding;
using jbig_node_testing::Lines;
using jbig_node_testing::read_t43;
using jbig_node_testing::read_t85;
using jbig_node_testing::write_t43;
using jbig_node_testing::write_t85;

// Reads four bytes, most significant first, without a bounds check: the caller makes sure that at
// + 3 is inside the vector.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The same seed gives the same lines, so two calls with equal arguments can stand for one image.
Lines random_lines(uint64_t line_bytes, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(height, std::vector<uint8_t>(line_bytes));
  for (uint32_t y = 0; y < height; ++y) {
    if (y % 4 == 3) {
      lines[y] = lines[y - 1];
      continue;
    }
    // ANDing two random values sets about a quarter of the bits, so the lines are sparser than
    // plain noise.
    for (auto& b : lines[y]) b = static_cast<uint8_t>(rng() & rng());
  }
  return lines;
}

// One bit and one sample per pixel with a set bit as black, the layout that the T.85 reader also
// reports.
RstHeader bilevel(uint32_t width, uint32_t height) {
  return RstHeader(width, height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
}

// The code must match exactly, the text just has to contain `part`.
bool has_message(const RstTestReportScope& scope, int code, const std::string& part) {
  for (const auto& m : scope.messages()) {
    if (m.code == code && m.text.find(part) != std::string::npos) return true;
  }
  return false;
}

int count_code(const RstTestReportScope& scope, int code) {
  int n = 0;
  for (const auto& m : scope.messages()) n += m.code == code ? 1 : 0;
  return n;
}

// ---- options ----

TEST(RstEncodeJBIGOption, DefaultsTypesAndClonesCarryEveryField) {
  const RstEncodeJBIGT85Option t85;
  EXPECT_EQ(t85.type(), 6);
  EXPECT_EQ(t85.stripe_lines, 128);
  EXPECT_EQ(t85.max_at_shift, 0);
  EXPECT_EQ(t85.options, 0);
  const RstEncodeJBIGT43Option t43;
  EXPECT_EQ(t43.type(), 7);
  EXPECT_EQ(t43.stripe_lines, 128);
  EXPECT_EQ(t43.resolution, 200);
  EXPECT_EQ(t43.options, 0);

  // Every value differs from its default (128, 0, 0 and, for T.43, 200), so a field that `clone`
  // missed would show. The cast proves that the clone keeps its concrete type.
  const RstEncodeJBIGT85Option a(16, 8, 0x48);
  std::unique_ptr<RstCodingOption> ca(a.clone());
  const auto* pa = dynamic_cast<const RstEncodeJBIGT85Option*>(ca.get());
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(pa->stripe_lines, 16);
  EXPECT_EQ(pa->max_at_shift, 8);
  EXPECT_EQ(pa->options, 0x48);
  const RstEncodeJBIGT43Option b(32, 4, 300, 0x81);
  std::unique_ptr<RstCodingOption> cb(b.clone());
  const auto* pb = dynamic_cast<const RstEncodeJBIGT43Option*>(cb.get());
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->stripe_lines, 32);
  EXPECT_EQ(pb->max_at_shift, 4);
  EXPECT_EQ(pb->resolution, 300);
  EXPECT_EQ(pb->options, 0x81);
}

// ---- T.85 writing ----

TEST(RstWriteJBIGT85, WithoutOptionTheBIHCarriesTheDefaults) {
  const Lines lines = random_lines(2, 5, 1);
  const std::vector<uint8_t> s = write_t85(bilevel(13, 5), lines);
  // The BIH is 20 bytes long; this guards the fixed offsets below.
  ASSERT_GE(s.size(), 20u);
  EXPECT_EQ(s[0], 0);  // DL
  EXPECT_EQ(s[1], 0);  // D
  EXPECT_EQ(s[2], 1);  // P
  EXPECT_EQ(s[3], 0);
  // Three big-endian words follow: the width at 4, the height at 8 and the lines per stripe at 12.
  EXPECT_EQ(be32(s, 4), 13u);
  EXPECT_EQ(be32(s, 8), 5u);
  EXPECT_EQ(be32(s, 12), 128u);
  EXPECT_EQ(s[16], 0);  // MX
  EXPECT_EQ(s[17], 0);  // MY
  EXPECT_EQ(s[18], 0);  // order
  EXPECT_EQ(s[19], 0);  // options
  // The last stripe closes with the marker 0xFF 0x02, and nothing follows it in a T.85 stream.
  EXPECT_EQ(s[s.size() - 2], 0xFF);
  EXPECT_EQ(s.back(), 0x02);
}

// Of the option bits 0xFF, 0x68 is left in the header: bits 0x40, 0x20 and 0x08. The stripe length
// and the largest AT shift pass through unchanged.
TEST(RstWriteJBIGT85, OnlyTheCoderOptionsReachTheBIH) {
  const RstEncodeJBIGT85Option option(7, 3, 0xFF);
  const std::vector<uint8_t> s = write_t85(bilevel(40, 20), random_lines(5, 20, 2), &option);
  ASSERT_GE(s.size(), 20u);
  EXPECT_EQ(be32(s, 12), 7u);
  EXPECT_EQ(s[16], 3);
  EXPECT_EQ(s[19], 0x68);
}

// The message text tells which layer refused: the sample layout is turned down by the push writer,
// the coded link and the missing storage by the node itself. The strings have to match the reports
// exactly, single colon included.
TEST(RstWriteJBIGT85, RefusesWhatItCannotCode) {
  struct Case {
    const char* name;
    RstHeader header;
    bool storage;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"8-bit link", RstHeader(8, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray()), true, -3,
       "RstPushWriteT85:create()"},
      {"coded link", RstHeader(8, 2, 1, 1, RstEncodeType::kMMR, RstColorType::gray_reverse()), true,
       -5, "RstWriteJBIGT85::create()"},
      {"no storage", bilevel(8, 2), false, -2, "RstWriteJBIGT85::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope scope;
    RstTestSource* source = RstTestSource::create(c.header);
    MemoryOutputStorage out;
    EXPECT_EQ(RstWriteJBIGT85::create(source, c.storage ? &out : nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(scope.has_error(c.code, c.text));
    // A refused create does not take the source over, so the test ends it.
    source->end();
  }
}

// The small widths lie on either side of a byte boundary. With 32 lines per stripe, 70 lines make
// two full stripes and one of 6, so a short last stripe is covered as well.
TEST(RstWriteJBIGT85, RoundTripsThroughTheReaderAtEveryWidth) {
  for (uint32_t width : {1u, 7u, 8u, 9u, 1728u, 4961u}) {
    for (int32_t options : {0, 0x08, 0x40, 0x48}) {
      SCOPED_TRACE(testing::Message() << "width " << width << " options " << options);
      const uint32_t height = 70;
      // Bits past the width are not part of the image and do not survive coding. They are cleared
      // first so that whole bytes can be compared; at width 9 that is 7 bits of the second byte.
      const Lines lines = clear_padding(random_lines((width + 7) / 8, height, width), width);
      const RstEncodeJBIGT85Option option(32, 0, options);
      const std::vector<uint8_t> s = write_t85(bilevel(width, height), lines, &option);
      const auto r = read_t85(s);
      ASSERT_TRUE(r.made);
      EXPECT_EQ(r.header.width, width);
      EXPECT_EQ(r.header.height, height);
      EXPECT_EQ(r.header.color_type, RstColorType::gray_reverse());
      EXPECT_EQ(r.lines, lines);
    }
  }
}

// The reversal covers the whole stream, the BIH included: the stripe length 128 puts 0x80 at byte
// 15, which becomes 0x01.
TEST(RstWriteJBIGT85, BitReversalReversesEveryByte) {
  const Lines lines = random_lines(3, 9, 4);
  const std::vector<uint8_t> plain = write_t85(bilevel(24, 9), lines);
  const std::vector<uint8_t> reversed = write_t85(bilevel(24, 9), lines, nullptr, true);
  ASSERT_EQ(plain.size(), reversed.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    uint8_t r = 0;
    // Bit b of the plain byte moves to bit 7 - b.
    for (int b = 0; b < 8; ++b) r = static_cast<uint8_t>(r | ((plain[i] >> b) & 1) << (7 - b));
    ASSERT_EQ(reversed[i], r) << "byte " << i;
  }
}

// The header promises 10 lines and the source gives 4. The writer warns with code 3 and fills up
// the rest, so that the stream still holds the height its BIH announces.
TEST(RstWriteJBIGT85, AnInputThatEndsEarlyIsCompletedWithWhiteLines) {
  RstTestReportScope scope;
  const Lines given = random_lines(3, 4, 5);
  const std::vector<uint8_t> s = write_t85(bilevel(20, 10), given);
  EXPECT_TRUE(has_message(scope, 3, "input ended early"));
  const jbig_testing::Decoded d = jbig_testing::decode(s);
  ASSERT_EQ(d.status, 0u);
  ASSERT_EQ(d.planes.size(), 1u);
  ASSERT_EQ(d.planes[0].size(), 10u);
  const Lines expected_given = clear_padding(given, 20);
  for (size_t y = 0; y < 10; ++y) {
    // A set bit is black in this layout, so the added white lines are zero bytes; 20 pixels take 3
    // of them.
    EXPECT_EQ(d.planes[0][y], y < 4 ? expected_given[y] : std::vector<uint8_t>(3, 0)) << y;
  }
}

// ---- T.85 reading ----

TEST(RstReadJBIGT85, AnUnknownHeightReadsAsTheLargestAndEndsAtNewLen) {
  const Lines lines = random_lines(2, 6, 8);
  const RstEncodeJBIGT85Option option(128, 0, 0x20);  // VLENGTH
  std::vector<uint8_t> s = write_t85(bilevel(16, 6), lines, &option);
  ASSERT_GE(s.size(), 20u);
  // YD not yet known; the real height follows the last stripe.
  for (int i = 8; i < 12; ++i) s[i] = 0xFF;
  // Marker 0xFF 0x05 (NEWLEN) with the real height, 6, as a big-endian word. All six lines fit in
  // one stripe of 128, so it comes right after that stripe's end.
  for (uint8_t b : {0xFF, 0x05, 0x00, 0x00, 0x00, 0x06}) s.push_back(b);
  RstTestReportScope scope;
  const auto r = read_t85(s);
  ASSERT_TRUE(r.made);
  // The reader has to give a height before it has seen NEWLEN, so it reports the largest positive
  // 32-bit value. Callers must go by the lines actually read.
  EXPECT_EQ(r.header.height, 0x7FFFFFFFu);
  EXPECT_EQ(r.lines, lines);
  // Ending before the reported height counts as an early end and gives one warning.
  EXPECT_EQ(count_code(scope, 3), 1);
}

// One failed create leaves two reports, -1 from reading the header and -12 from the reader. The
// storage is back at its start afterwards, so a caller can try another format on it.
TEST(RstReadJBIGT85, RefusesWhatIsNotAStream) {
  RstTestReportScope scope;
  const std::vector<uint8_t> junk(40, 0x33);
  ByteArrayInputStorage in(junk.data(), static_cast<int64_t>(junk.size()));
  EXPECT_EQ(RstReadJBIGT85::create(&in, nullptr), nullptr);
  EXPECT_TRUE(scope.has_error(-1, "RstReadJBIGT85::private_header()"));
  EXPECT_TRUE(scope.has_error(-12, "RstReadJBIGT85::create()"));
  EXPECT_EQ(in.tell(), 0);
  EXPECT_EQ(RstReadJBIGT85::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(scope.has_error(-2, "RstReadJBIGT85::create()"));
}

// Five foreign bytes come before the stream, so a reset that went to position 0 instead of the
// stream's start would fail here.
TEST(RstReadJBIGT85, ResetReadsTheStreamAgainFromWhereItStarts) {
  const Lines lines = random_lines(4, 30, 9);
  const std::vector<uint8_t> s = write_t85(bilevel(32, 30), lines);
  std::vector<uint8_t> placed(5, 0x77);
  placed.insert(placed.end(), s.begin(), s.end());
  ByteArrayInputStorage in(placed.data(), static_cast<int64_t>(placed.size()));
  in.seek(5);
  RstRead* reader = RstReadJBIGT85::create(&in, nullptr);
  ASSERT_NE(reader, nullptr);
  std::vector<uint8_t> line(4);
  // Stopping after 7 of 30 lines leaves the decoder in mid-image, and the reset must drop that
  // state. `read` returns the bytes of a line, 32 / 8 = 4.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(reader->read(line.data()), 4u);
  reader->reset();
  EXPECT_EQ(rst_test_read_all(reader), lines);
  reader->end();
}

// Reading the header alone consumes the 20 bytes of the BIH. The reader continues with the same
// decoder from there, so the storage must not be moved between the two calls.
TEST(RstReadJBIGT85, ATakenHeaderHandsItsDecoderToTheReader) {
  const Lines lines = random_lines(1, 3, 10);
  const std::vector<uint8_t> s = write_t85(bilevel(8, 3), lines);
  ByteArrayInputStorage in(s.data(), static_cast<int64_t>(s.size()));
  std::unique_ptr<RstReadJBIGT85Header> h(RstReadJBIGT85::private_header(&in));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->width, 8);
  EXPECT_EQ(h->height, 3);
  EXPECT_EQ(in.tell(), 20);
  RstRead* reader = RstReadJBIGT85::create(&in, h.get());
  ASSERT_NE(reader, nullptr);
  // Ownership has moved: the header object still lives when the reader ends and must not destroy
  // the decoder a second time.
  EXPECT_EQ(h->decoder, nullptr);
  EXPECT_EQ(rst_test_read_all(reader), lines);
  reader->end();
}

// Every cut of a stream: a refused create, or lines that are the stream's own
// followed by exactly one warning.
template <class Reader>
void check_truncations(const std::vector<uint8_t>& s, const Lines& lines, size_t step) {
  // Cut lengths run from 0, an empty stream, up to one byte short of the whole; a larger `step`
  // tries fewer of them.
  for (size_t n = 0; n < s.size(); n += step) {
    SCOPED_TRACE(testing::Message() << "cut at " << n << " of " << s.size());
    // A new scope for each cut keeps the warnings of one from being counted in the next.
    RstTestReportScope scope;
    const std::vector<uint8_t> cut(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    const auto r = jbig_node_testing::read<Reader>(cut);
    if (!r.made) {
      EXPECT_TRUE(scope.last_error() <= 0);
      continue;
    }
    // Checked first, so that the comparison below cannot index past the original lines.
    ASSERT_LE(r.lines.size(), lines.size());
    // Each line delivered must be the stream's own. A reader that repeated its buffer after
    // running out of data would fail here.
    for (size_t y = 0; y < r.lines.size(); ++y) ASSERT_EQ(r.lines[y], lines[y]) << "line " << y;
    int warnings = 0;
    // Codes above 1 are warnings; errors are 0 or less.
    for (const auto& m : scope.messages()) warnings += m.code > 1 ? 1 : 0;
    // Only the bytes after the last stripe (the T.43 end marker) may go
    // without the image losing a line.
    EXPECT_EQ(warnings, r.lines.size() < lines.size() ? 1 : 0);
  }
}

// Forty lines in stripes of 8 make five stripes, and a step of 1 cuts at every byte of the header,
// the coded data and the markers.
TEST(RstReadJBIGT85, EveryTruncationEndsWithOneWarningAndNoStaleLine) {
  const Lines lines = random_lines(6, 40, 11);
  const RstEncodeJBIGT85Option option(8, 0, 0x08);
  const std::vector<uint8_t> s = write_t85(bilevel(48, 40), lines, &option);
  check_truncations<RstReadJBIGT85>(s, lines, 1);
}

// ---- T.43 ----

struct KindCase {
  const char* name;
  RstHeader header;
  // Colour kind byte that the writer puts in the version segment.
  uint8_t kind;
  // Bits of each component in that segment; their sum is the plane count in the BIH.
  uint8_t b[3];
  // The type the reader reports, which can differ from the one written: grey comes back as L*.
  const RstColorType* read_type;
  // Whether the header read back must carry a colour map.
  bool palette;
};

// The three components run differently over the entries, so swapped components or entries would
// show: entry 5 is (5, 35, 250), and entry 40 wraps to (40, 24, 215).
CountedPointer<RstColormap> lab_palette() {
  auto map = make_counted<RstColormap>(8, 3, 256);
  for (uint32_t i = 0; i < 256; ++i) {
    map->set_value(i, 0, i);
    map->set_value(i, 1, (i * 7) & 0xFF);
    map->set_value(i, 2, 255 - i);
  }
  return map;
}

// Tests pick cases by position (3 palette, 4 grey, 6 ITU Lab), so new kinds belong at the end. The
// width of 37 leaves padding in the one-bit layouts: RGB has 111 bits in 14 bytes.
std::vector<KindCase> kind_cases() {
  return {
      {"RGB",
       RstHeader(37, 21, 1, 3, RstEncodeType::kRaw, RstColorType::rgb()),
       0,
       {3, 0, 0},
       RstColorType::rgb(),
       false},
      {"CMY",
       RstHeader(37, 21, 1, 3, RstEncodeType::kRaw, RstColorType::cmy()),
       1,
       {3, 0, 0},
       RstColorType::cmy(),
       false},
      {"CMYK",
       RstHeader(37, 21, 1, 4, RstEncodeType::kRaw, RstColorType::cmyk()),
       2,
       {4, 0, 0},
       RstColorType::cmyk(),
       false},
      {"palette",
       RstHeader(37, 21, 8, 1, RstEncodeType::kRaw, RstColorType::itu_lab(), lab_palette()),
       16,
       {8, 0, 0},
       RstColorType::itu_lab(),
       true},
      {"grey",
       RstHeader(37, 21, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
       32,
       {8, 0, 0},
       RstColorType::lstar(),
       false},
      {"L*",
       RstHeader(37, 21, 8, 1, RstEncodeType::kRaw, RstColorType::lstar()),
       32,
       {8, 0, 0},
       RstColorType::lstar(),
       false},
      {"ITU Lab",
       RstHeader(37, 21, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab()),
       48,
       {8, 8, 8},
       RstColorType::itu_lab(),
       false},
  };
}

// The offset of the BIH: after the start marker and the marker segments.
size_t bih_offset(const std::vector<uint8_t>& s) {
  // Skips the two-byte start marker.
  size_t at = 2;
  for (;;) {
    // Returns 0 when no marker is found where a segment should begin; no valid BIH can be there.
    // Running off the end throws from `at` instead.
    if (s.at(at) != 0xFF) return 0;
    // A 0xE3 segment has a four-byte length, the others a two-byte one.
    const bool wide = s.at(at + 1) == 0xE3;
    const uint32_t length = wide ? be32(s, at + 2) : uint32_t{s.at(at + 2)} << 8 | s.at(at + 3);
    // The type byte comes after the marker, the length field and the five characters of the
    // identifier.
    const uint8_t type = s.at(at + 2 + (wide ? 4 : 2) + 5);
    // The length counts its own bytes but not the marker. The version segment at 2 has length 18,
    // so the next one starts at 2 + 2 + 18 = 22.
    at += 2 + length;
    // Type 0xFF is the end segment, and the BIH follows it directly.
    if (type == 0xFF) return at;
  }
}

TEST(RstWriteJBIGT43, EveryKindRoundTripsWithItsFraming) {
  for (const KindCase& c : kind_cases()) {
    for (int32_t options : {0, 0x01, 0x08}) {
      SCOPED_TRACE(testing::Message() << c.name << " options " << options);
      // Bits in one line over all samples, worked out in 64 bits: 37 * 4 = 148 for CMYK, which
      // rounds up to 19 bytes.
      const uint64_t bits =
          uint64_t{c.header.width} * c.header.samples_per_pixel * c.header.bits_per_sample;
      const Lines lines =
          clear_padding(random_lines((bits + 7) / 8, c.header.height, c.kind), bits);
      const RstEncodeJBIGT43Option option(8, 0, 300, options);
      const std::vector<uint8_t> s = write_t43(c.header, lines, &option);
      ASSERT_GT(s.size(), 40u);
      EXPECT_EQ(s[0], 0xFF);
      EXPECT_EQ(s[1], 0xA8);
      // The segment carries the resolution as a big-endian pair, 0x01 0x2C for 300, then the kind
      // and the bits of each component.
      const std::vector<uint8_t> version = {0xFF, 0xE1,   0x00,   0x12,   'G',    '3',  'F',
                                            'A',  'X',    0x00,   0x07,   0xCD,   0x01, 0x2C,
                                            0x00, c.kind, c.b[0], c.b[1], c.b[2], 0x00};
      EXPECT_EQ(std::vector<uint8_t>(s.begin() + 2, s.begin() + 22), version);
      const size_t bih = bih_offset(s);
      ASSERT_GT(bih, 0u);
      // One plane for each bit of a pixel: 4 for CMYK, 8 for a palette index, 24 for ITU Lab.
      EXPECT_EQ(s[bih + 2], c.b[0] + c.b[1] + c.b[2]);  // P
      // Option 0x01 selects the order byte; 0x08 must leave it alone. With 0x03 the planes
      // alternate stripe by stripe, with 0x02 each plane is sent whole.
      EXPECT_EQ(s[bih + 18], (options & 1) ? 0x02 : 0x03);
      EXPECT_EQ(s[s.size() - 2], 0xFF);
      EXPECT_EQ(s.back(), 0xA9);
      const auto r = read_t43(s);
      ASSERT_TRUE(r.made);
      EXPECT_EQ(r.header.width, c.header.width);
      EXPECT_EQ(r.header.height, c.header.height);
      EXPECT_EQ(r.header.samples_per_pixel, c.header.samples_per_pixel);
      EXPECT_EQ(r.header.bits_per_sample, c.header.bits_per_sample);
      EXPECT_EQ(r.header.color_type, c.read_type);
      EXPECT_EQ(static_cast<bool>(r.header.colormap), c.palette);
      if (c.palette) {
        // Compares the contents of the two maps, since the reader builds its own.
        EXPECT_TRUE(*r.header.colormap == *c.header.colormap);
      }
      EXPECT_EQ(r.lines, lines);
    }
  }
}

// The segments have fixed places: version at 2, gamut at 22, illuminant at 44, and at 58 either
// the palette or the end segment.
TEST(RstWriteJBIGT43, LabPagesCarryGamutAndIlluminantAndPalettesTheirSegment) {
  const std::vector<uint8_t> gamut = {0xFF, 0xE1, 0x00, 0x14, 'G', '3', 'F', 'A', 'X', 0x01, 0,
                                      0,    0,    100,  0,    128, 0,   1,   0,   96,  0,    1};
  const std::vector<uint8_t> illuminant = {0xFF, 0xE1, 0x00, 0x0C, 'G', '3', 'F',
                                           'A',  'X',  0x02, 0x00, 'D', '5', '0'};
  const auto cases = kind_cases();
  const KindCase& lab = cases[6];
  const std::vector<uint8_t> s = write_t43(lab.header, random_lines(111, 21, 3));
  EXPECT_EQ(std::vector<uint8_t>(s.begin() + 22, s.begin() + 44), gamut);
  EXPECT_EQ(std::vector<uint8_t>(s.begin() + 44, s.begin() + 58), illuminant);
  EXPECT_EQ(s[58], 0xFF);  // the end segment follows: no palette
  EXPECT_EQ(s[59], 0xE1);

  const KindCase& pal = cases[3];
  const std::vector<uint8_t> p = write_t43(pal.header, random_lines(37, 21, 4));
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 22, p.begin() + 44), gamut);
  ASSERT_EQ(p[58], 0xFF);
  ASSERT_EQ(p[59], 0xE3);
  // 16 bytes of length, identifier, type, component depth and entry count, then 256 entries of 3
  // bytes.
  EXPECT_EQ(be32(p, 60), 16u + 768u);
  EXPECT_EQ(p[69], 0x03);
  EXPECT_EQ(be32(p, 72), 256u);
  // Entry 5: (5, 35, 250).
  EXPECT_EQ(p[76 + 15], 5);
  EXPECT_EQ(p[76 + 16], 35);
  EXPECT_EQ(p[76 + 17], 250);

  // Option 0x80 changes the digit of the identifier from 3 to 4 in all the segments, and the
  // reader must accept both.
  const RstEncodeJBIGT43Option g4(128, 0, 200, 0x80);
  const std::vector<uint8_t> q = write_t43(lab.header, random_lines(111, 21, 3), &g4);
  EXPECT_EQ(q[7], '4');
  EXPECT_EQ(q[27], '4');
  EXPECT_EQ(q[49], '4');
  EXPECT_TRUE(read_t43(q).made);
}

// RGB is coded with one bit per sample only, grey needs more than one bit but not 16, and CIE Lab
// does not pass for ITU Lab. No lines are supplied because the writer refuses on the header alone.
TEST(RstWriteJBIGT43, RefusesLayoutsItCannotCode) {
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"16-bit grey", RstHeader(8, 2, 16, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"RGB 24", RstHeader(8, 2, 8, 3, RstEncodeType::kRaw, RstColorType::rgb())},
      {"1-bit grey", RstHeader(8, 2, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse())},
      {"CIE Lab", RstHeader(8, 2, 8, 3, RstEncodeType::kRaw, RstColorType::lab())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope scope;
    EXPECT_TRUE(write_t43(c.header, {}).empty());
    EXPECT_TRUE(scope.has_error(-3, "RstPushWriteT43::create()"));
  }
}

// Even when the input stops after 5 of 12 lines, the stream must be complete, with all its stripes
// and the closing 0xFF 0xA9.
TEST(RstWriteJBIGT43, AnInputThatEndsEarlyIsCompletedWithWhiteAndTheEndMarker) {
  RstTestReportScope scope;
  const RstHeader h(9, 12, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab());
  const Lines given = random_lines(27, 5, 6);
  const std::vector<uint8_t> s = write_t43(h, given);
  EXPECT_TRUE(has_message(scope, 3, "input ended early"));
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], 0xFF);
  EXPECT_EQ(s.back(), 0xA9);
  const auto r = read_t43(s);
  ASSERT_EQ(r.lines.size(), 12u);
  for (size_t y = 0; y < 12; ++y) {
    if (y < 5) {
      EXPECT_EQ(r.lines[y], given[y]);
    } else {
      // The samples are interleaved, so every third byte starting at 0 is L*, which is 0xFF in the
      // added lines; the other two components are 0x80.
      for (size_t i = 0; i < 27; ++i) ASSERT_EQ(r.lines[y][i], i % 3 == 0 ? 0xFF : 0x80);
    }
  }
}

TEST(RstReadJBIGT43, GarbageBeforeTheStartIsSkippedAndNoStartIsRefused) {
  const auto cases = kind_cases();
  const KindCase& grey = cases[4];
  const Lines lines = random_lines(37, 21, 12);
  const std::vector<uint8_t> s = write_t43(grey.header, lines);
  // The garbage holds 0xFF bytes that do not begin a start marker, so the search must test the
  // byte after each one and go on.
  std::vector<uint8_t> g = {0x00, 0x12, 0xFF, 0xFF, 0x34};
  g.insert(g.end(), s.begin(), s.end());
  EXPECT_EQ(read_t43(g).lines, lines);

  RstTestReportScope scope;
  // Drops the start marker and damages the first segment marker as well.
  std::vector<uint8_t> none(s.begin() + 2, s.end());
  none[0] = 0x00;  // no 0xFF 0xA8 anywhere now
  // Coded data or segment contents could hold the pair by chance, which would count as a start, so
  // any such pair is broken up.
  for (size_t i = 0; i + 1 < none.size(); ++i) {
    if (none[i] == 0xFF && none[i + 1] == 0xA8) none[i + 1] = 0;
  }
  ByteArrayInputStorage in(none.data(), static_cast<int64_t>(none.size()));
  int32_t status = 1;
  // The decoder's creator reports through its status argument; the reader node turns the same
  // failure into a report, checked below.
  EXPECT_EQ(rstCreateJBIGT43Decoder(&in, 0, -1, &status), nullptr);
  EXPECT_EQ(status, -12);
  EXPECT_FALSE(read_t43(none).made);
  EXPECT_TRUE(scope.has_error(-12, "RstReadJBIGT43::create()"));
}

// The grey page announces 8 bits in its version segment, so 8 is the one plane count that fits.
// Neighbours and a count valid for another kind are all refused with -3.
TEST(RstReadJBIGT43, APlaneCountThatDisagreesWithTheVersionSegmentIsRefused) {
  const auto cases = kind_cases();
  std::vector<uint8_t> s = write_t43(cases[4].header, random_lines(37, 21, 13));
  const size_t bih = bih_offset(s);
  for (uint8_t p : {7, 9, 24}) {
    SCOPED_TRACE(int{p});
    s[bih + 2] = p;
    ByteArrayInputStorage in(s.data(), static_cast<int64_t>(s.size()));
    int32_t status = 1;
    EXPECT_EQ(rstCreateJBIGT43Decoder(&in, 0, -1, &status), nullptr);
    EXPECT_EQ(status, -3);
  }
}

TEST(RstReadJBIGT43, TwelveBitPalettesGiveTheirTopBits) {
  const auto cases = kind_cases();
  const KindCase& pal = cases[3];
  const Lines lines = random_lines(37, 21, 14);
  const std::vector<uint8_t> s = write_t43(pal.header, lines);
  // Rebuild the palette segment with 12-bit components: v << 4 | 0xA.
  std::vector<uint8_t> t(s.begin(), s.begin() + 58);
  // Components deeper than 8 bits take two bytes each, so an entry is 6 bytes long: 16 + 1536 =
  // 1552.
  const uint32_t length = 16 + 6 * 256;
  for (uint8_t b : {0xFF, 0xE3}) t.push_back(b);
  for (int k = 3; k >= 0; --k) t.push_back(static_cast<uint8_t>(length >> (8 * k)));
  for (char ch : {'G', '3', 'F', 'A', 'X'}) t.push_back(static_cast<uint8_t>(ch));
  // Type 3, then the component depth 12 in two bytes and the entry count 256 in four.
  for (uint8_t b : {0x03, 0x00, 0x0C, 0x00, 0x00, 0x01, 0x00}) t.push_back(b);
  for (uint32_t i = 0; i < 256; ++i) {
    for (uint32_t k = 0; k < 3; ++k) {
      // The low four bits are noise that the reader must drop: 250 becomes 0xFAA, stored as 0x0F
      // 0xAA, and has to come back as 0xFA.
      const uint32_t v = pal.header.colormap->value(i, k) << 4 | 0xA;
      t.push_back(static_cast<uint8_t>(v >> 8));
      t.push_back(static_cast<uint8_t>(v));
    }
  }
  // Leaves out the old palette segment: 2 marker bytes, 16 bytes of segment header and 768 of
  // entries.
  t.insert(t.end(), s.begin() + 58 + 18 + 768, s.end());
  const auto r = read_t43(t);
  ASSERT_TRUE(r.made);
  ASSERT_TRUE(r.header.colormap);
  EXPECT_TRUE(*r.header.colormap == *pal.header.colormap);
  EXPECT_EQ(r.lines, lines);
}

// When the planes come one after another, no line is complete before the last plane arrives, so
// the decoder needs the height in advance. It refuses with -50 instead of waiting for NEWLEN.
TEST(RstReadJBIGT43, APlaneSequentialStreamOfUnknownHeightIsRefused) {
  const auto cases = kind_cases();
  const RstEncodeJBIGT43Option option(128, 0, 200, 0x01);
  std::vector<uint8_t> s = write_t43(cases[4].header, random_lines(37, 21, 15), &option);
  const size_t bih = bih_offset(s);
  for (size_t i = 8; i < 12; ++i) s[bih + i] = 0xFF;
  ByteArrayInputStorage in(s.data(), static_cast<int64_t>(s.size()));
  int32_t status = 1;
  EXPECT_EQ(rstCreateJBIGT43Decoder(&in, 0, -1, &status), nullptr);
  EXPECT_EQ(status, -50);
}

TEST(RstReadJBIGT43, AHeightShortenedByNewLenEndsTheImageWithOneWarning) {
  const auto cases = kind_cases();
  const Lines lines = random_lines(37, 6, 18);
  const RstEncodeJBIGT43Option option(3, 0, 200, 0x20);  // VLENGTH
  std::vector<uint8_t> s = write_t43(cases[4].header, lines, &option);
  const size_t bih = bih_offset(s);
  // The height word was 6, so changing its last byte is enough to announce 10.
  s[bih + 11] = 10;  // YD 10 announced
  // The real height follows the first plane's stripe that ends with the
  // last line: the ninth stripe (stripe 1 of plane 0).
  size_t at = bih + 20;
  // Counts stripe ends from the first byte after the BIH. Coded data cannot imitate one, because
  // JBIG stuffs a zero after each 0xFF it produces. Six lines in stripes of 3 over 8 planes put
  // stripe 0 of all planes first, so the ninth end closes stripe 1 of plane 0.
  for (int found = 0; found < 9; ++at) {
    if (s.at(at) == 0xFF && s.at(at + 1) == 0x02) ++found;
  }
  const std::vector<uint8_t> newlen = {0xFF, 0x05, 0x00, 0x00, 0x00, 0x06};
  // The loop leaves `at` on the 0x02 of the ninth marker, so at + 1 is the first byte after it.
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(at + 1), newlen.begin(), newlen.end());
  RstTestReportScope scope;
  const auto r = read_t43(s);
  ASSERT_TRUE(r.made);
  EXPECT_EQ(r.header.height, 10u);
  EXPECT_EQ(r.lines, lines);
  EXPECT_EQ(count_code(scope, 3), 1);
  EXPECT_EQ(scope.messages().size(), 1u);
}

TEST(RstReadJBIGT43, PlaneBuffersBeyondTheCapAreRefusedBeforeAllocating) {
  const auto cases = kind_cases();
  std::vector<uint8_t> s = write_t43(cases[6].header, random_lines(111, 21, 19));
  const size_t bih = bih_offset(s);
  // 24 planes of 32768 pixels, stripes of 100000 lines in an image of as
  // many: 9.8e9 bytes of plane rows.
  auto set32 = [&](size_t at, uint32_t v) {
    // Writes v big-endian at an offset within the BIH, most significant byte first.
    for (int k = 0; k < 4; ++k) s[bih + at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  };
  // Width, height and lines per stripe. A row of a plane takes 4096 bytes, and 4096 * 100000 * 24
  // is the 9.8e9 above.
  set32(4, 32768);
  set32(8, 100000);
  set32(12, 100000);
  ByteArrayInputStorage in(s.data(), static_cast<int64_t>(s.size()));
  int32_t status = 1;
  EXPECT_EQ(rstCreateJBIGT43Decoder(&in, 0, -1, &status), nullptr);
  // The limit is reported as not supported rather than as a lack of memory, and the storage is
  // back where it started.
  EXPECT_EQ(status, RST_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(in.tell(), 0);
}

TEST(RstReadJBIGT43, EveryTruncationEndsWithOneWarningAndNoStaleLine) {
  const auto cases = kind_cases();
  for (size_t k : {4u, 6u}) {
    SCOPED_TRACE(cases[k].name);
    // Both kinds have 8-bit samples, so a line has as many bytes as samples: 37 for grey, 111 for
    // ITU Lab.
    const uint64_t bytes = uint64_t{cases[k].header.width} * cases[k].header.samples_per_pixel;
    const Lines lines = random_lines(bytes, 21, 16);
    const RstEncodeJBIGT43Option option(4, 0, 200, 0x08);
    const std::vector<uint8_t> s = write_t43(cases[k].header, lines, &option);
    // Stripes of 4 lines put a single line in the last stripe. Every third length is tried here,
    // which still cuts inside segments, the BIH and the coded data.
    check_truncations<RstReadJBIGT43>(s, lines, 3);
  }
}

// A reset has no return value, so a stream that can no longer be opened shows up as a report and
// as a `read` of 0 bytes. The reader must still be ended.
TEST(RstReadJBIGT43, ResetOverAStorageThatNoLongerHoldsAStreamReadsNothing) {
  const auto cases = kind_cases();
  std::vector<uint8_t> s = write_t43(cases[4].header, random_lines(37, 21, 17));
  ByteArrayInputStorage in(s.data(), static_cast<int64_t>(s.size()));
  RstRead* reader = RstReadJBIGT43::create(&in, nullptr);
  ASSERT_NE(reader, nullptr);
  // The test counts on the storage reading from s in place, so overwriting the bytes takes the
  // stream away under the open reader.
  std::fill(s.begin(), s.end(), 0x00);
  RstTestReportScope scope;
  reader->reset();
  EXPECT_TRUE(scope.has_error(0, "RstReadJBIGT43::reset()"));
  std::vector<uint8_t> line(37);
  EXPECT_EQ(reader->read(line.data()), 0u);
  reader->end();
}

}  // namespace
