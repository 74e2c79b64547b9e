// The JPEG marker readers through RstReadJPEGHeader, on byte fixtures.
#include "raster/jpeg/RstReadJPEGHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/jpeg/testing/JPEGSegments.h"

namespace {

using Check = std::function<void(RstReadJPEGHeader&)>;

// Both marks are negative so that they cannot be mistaken for a real offset, which is 0 or more.
constexpr int64_t kAtStart = -1;
constexpr int64_t kAtEnd = -2;

struct MarkerCase {
  MarkerCase(std::string n, JPEGBytes b, bool s, int32_t st, int64_t p, Check c,
             std::vector<int> r = {})
      : name(std::move(n)),
        bytes(std::move(b)),
        strict(s),
        status(st),
        position(p),
        check(std::move(c)),
        reports(std::move(r)) {}
  // Becomes part of the GoogleTest test name, so it must be unique and made of letters and digits.
  std::string name;
  JPEGBytes bytes;
  bool strict;
  // This is the combined word, so a case can expect the scanner's 13 while the header's own
  // status_word is still 1.
  int32_t status;    // what status() points at
  int64_t position;  // after reading: kAtStart, kAtEnd or an offset
  Check check;
  // Compared as a whole list, so a case that leaves it out demands that nothing is reported.
  std::vector<int> reports;  // codes reported while reading
};

// The least that strict reading accepts before a scan: one quantisation table, one DC table and
// one AC table, each with id 0.
JPEGBytes tables() { return jpeg_cat({jpeg_dqt(0), jpeg_dht(0, 0), jpeg_dht(1, 0)}); }

// The two bytes after the scan header stand for coded data. Neither they nor the EOI are reached,
// because reading ends at the SOS.
JPEGBytes baseline() {
  return jpeg_cat({jpeg_soi(), jpeg_jfif(1, 1, 72, 72), jpeg_dqt(0), jpeg_sof(), jpeg_dht(0, 0),
                   jpeg_dht(1, 0), jpeg_sos(), JPEGBytes{0x12, 0x34}, jpeg_eoi()});
}

// A stream with tables whose header differs by the segments given.
JPEGBytes stream_with(std::initializer_list<JPEGBytes> middle) {
  // Two DHT segments and one DQT segment always come first, so segment counts and indexes in the
  // cases start after these.
  JPEGBytes s = jpeg_cat({jpeg_soi(), tables()});
  for (const JPEGBytes& m : middle) s.insert(s.end(), m.begin(), m.end());
  return s;
}

std::vector<MarkerCase> marker_cases() {
  const JPEGBytes sos = jpeg_sos();
  const JPEGBytes sof = jpeg_sof();
  // Sample precision 16 is refused, since a frame header must say 8 or 12.
  JPEGBytes frame16 = jpeg_sof(0xC0, 16);
  // The high nibble of 0xE0 is 14, one above the largest value the scan header accepts.
  JPEGBytes scan_ah14 = jpeg_sos(1, 0, 63, 0xE0);
  return {
      {"Baseline", baseline(), true, 1, kAtStart,
       [](RstReadJPEGHeader& h) {
         EXPECT_EQ(h.frame_header.marker, 0xFFC0u);
         EXPECT_EQ(h.frame_header.width, 16);
         EXPECT_EQ(h.frame_header.height, 8);
         EXPECT_EQ(h.applications.size(), 1u);
         EXPECT_EQ(h.scan_header.component_count, 1);
         // With no arguments jpeg_sof() describes one 8-bit component, 16 wide and 8 high, and
         // these values must arrive in the link header unchanged.
         const RstHeader& r = h.rst_header();
         EXPECT_EQ(r.width, 16u);
         EXPECT_EQ(r.height, 8u);
         EXPECT_EQ(r.bits_per_sample, 8u);
         EXPECT_EQ(r.samples_per_pixel, 1u);
         EXPECT_EQ(r.encode_type, RstEncodeType::kJPEG);
         EXPECT_EQ(r.color_type, nullptr);
       }},
      {"TablesOnlyStopsAtEOI", jpeg_cat({jpeg_soi(), tables(), jpeg_eoi(), JPEGBytes{0, 0}}), true,
       1, 2 + static_cast<int64_t>(tables().size()) + 2,
       [](RstReadJPEGHeader& h) {
         // No frame marker was met, so the length keeps its initial 0 and rst_header() leaves the
         // size at zero. The expected position is just past the EOI: 2 bytes of SOI, the tables
         // and 2 bytes of EOI, with the two trailing zeros unread.
         EXPECT_EQ(h.frame_header.length, 0);
         EXPECT_EQ(h.rst_header().width, 0u);
         EXPECT_TRUE(h.quantization_tables.tables());
       }},
      {"NoSOIStrict", jpeg_cat({tables(), sof, sos}), true, -12, 2, nullptr},
      {"NoSOILoose", jpeg_cat({tables(), sof, sos}), false, 1, kAtStart, nullptr},
      {"BytesBeforeSOILoose", jpeg_cat({JPEGBytes{1, 2, 3}, baseline()}), false, 13, kAtStart,
       nullptr},
      {"ProgressiveReadLikeBaseline", stream_with({jpeg_sof(0xC2), jpeg_sos(1, 0, 0, 0)}), true, 1,
       kAtStart, [](RstReadJPEGHeader& h) { EXPECT_EQ(h.frame_header.marker, 0xFFC2u); }},
      {"ArithmeticConditioning", stream_with({jpeg_seg(0xCC, {0x00, 0x10}), sof, sos}), true, -13,
       kAtStart, nullptr},
      {"Precision16", stream_with({frame16, sos}), true, -13, kAtStart, nullptr},
      {"NoComponents", stream_with({jpeg_sof(0xC0, 8, 16, 8, 0), sos}), true, -13, kAtStart,
       nullptr},
      {"FiveComponents", stream_with({jpeg_sof(0xC0, 8, 16, 8, 5), sos}), true, -13, kAtStart,
       nullptr},
      {"ScanWithoutComponents", stream_with({sof, jpeg_sos(0)}), true, 1, kAtStart,
       [](RstReadJPEGHeader& h) { EXPECT_EQ(h.scan_header.component_count, 0); }},
      {"SpectralEndBelowStart", stream_with({sof, jpeg_sos(1, 5, 4)}), true, -13, kAtStart,
       nullptr},
      {"SpectralEnd64", stream_with({sof, jpeg_sos(1, 0, 64)}), true, -13, kAtStart, nullptr},
      {"ApproximationHigh14", stream_with({sof, scan_ah14}), true, -13, kAtStart, nullptr},
      {"LaterDQTWins", stream_with({jpeg_dqt(0, 0, 50), sof, sos}), true, 1, kAtStart,
       [](RstReadJPEGHeader& h) {
         // Table 0 comes twice, first from tables() and then with the value 50; the slot must hold
         // the second.
         const auto& t = h.quantization_tables.tables();
         ASSERT_TRUE(t && (*t)[0]);
         EXPECT_EQ((*t)[0]->values[0], 50u);
       }},
      {"QuantisationId5",
       stream_with({jpeg_dqt(5), sof, sos}),
       true,
       1,
       kAtStart,
       [](RstReadJPEGHeader& h) {
         // Id 5 has no slot, so it is skipped with a -4 report and the header is still accepted.
         // The slots were derived during strict reading, so this call returns the same array and
         // adds no second -4 to the expected list.
         const auto& t = h.quantization_tables.tables();
         ASSERT_TRUE(t);
         EXPECT_EQ(t->size(), 4u);
         EXPECT_FALSE((*t)[1] || (*t)[2] || (*t)[3]);
       },
       {-4}},
      {"HuffmanClassAndId", stream_with({jpeg_dht(1, 2), jpeg_dht(1, 4), sof, sos}), true, 1,
       kAtStart,
       [](RstReadJPEGHeader& h) {
         const auto& ac = h.huffman_tables.ac();
         const auto& dc = h.huffman_tables.dc();
         ASSERT_TRUE(ac && dc);
         // Class 1 with id 2 must land in AC slot 2 and leave DC slot 2 empty. The table with id 4
         // has no slot and is dropped silently.
         EXPECT_TRUE((*ac)[0] && (*ac)[2]);
         EXPECT_FALSE((*ac)[1] || (*ac)[3] || (*dc)[2]);
         // Two segments from tables() and two from this case: a segment is kept even when its
         // table finds no slot.
         EXPECT_EQ(h.huffman_tables.segments().size(), 4u);
       }},
      {"EmptyDHT", stream_with({jpeg_seg(0xC4, {}), sof, sos}), true, 1, kAtStart,
       [](RstReadJPEGHeader& h) {
         // A segment with an empty body is valid and is kept without tables, as the third after
         // the two from tables().
         ASSERT_EQ(h.huffman_tables.segments().size(), 3u);
         EXPECT_TRUE(h.huffman_tables.segments()[2]->tables.empty());
       }},
      {"SixteenBitDQT", stream_with({jpeg_dqt(1, 1, 256), sof, sos}), true, 1, kAtStart,
       [](RstReadJPEGHeader& h) {
         const auto& t = h.quantization_tables.tables();
         ASSERT_TRUE(t && (*t)[1]);
         // 256 does not fit in one byte, so this passes only if both bytes of each value are read,
         // the high one first.
         EXPECT_EQ((*t)[1]->values[0], 256u);
       }},
      {"StrayByteBetweenSegments", stream_with({JPEGBytes{0x00}, sof, sos}), true, 13, kAtStart,
       [](RstReadJPEGHeader& h) { EXPECT_EQ(h.status_word, 1); }},
      {"JPG0", stream_with({jpeg_seg(0xF0, {1, 2}), sof, sos}), true, 14, kAtStart,
       [](RstReadJPEGHeader& h) { EXPECT_EQ(h.frame_header.width, 16); }},
      {"JPG0ThenDamage", stream_with({jpeg_seg(0xF0, {1, 2}), jpeg_sof(0xC0, 16), sos}), true, -13,
       kAtStart, nullptr},
      {"DQTWithoutDHT", jpeg_cat({jpeg_soi(), jpeg_dqt(0), sof, sos}), true, -13, kAtStart,
       nullptr},
      {"DQTWithoutDHTLoose", jpeg_cat({jpeg_soi(), jpeg_dqt(0), sof, sos}), false, 1, kAtStart,
       nullptr},
      {"DHTLengthOneShort",
       stream_with({jpeg_seg(0xC4, jpeg_cat({jpeg_dht_table(0, 1, {1}), JPEGBytes{0}})), sof, sos}),
       true, -13, kAtStart, nullptr},
      {"DQTPrecision2", stream_with({jpeg_dqt(0, 2), sof, sos}), true, -13, kAtStart, nullptr},
      {"TruncatedFrame", jpeg_cat({jpeg_soi(), tables(), JPEGBytes{0xFF, 0xC0, 0, 11, 8, 0}}), true,
       -13, kAtStart, nullptr},
      {"RestartMarkerInHeader", stream_with({JPEGBytes{0xFF, 0xD0}, sof, sos}), true, -13, kAtStart,
       nullptr},
      {"RestartIntervalAndComment",
       stream_with({jpeg_seg(0xDD, {0, 7}), jpeg_seg(0xFE, {'h', 'i'}),
                    jpeg_seg(0xFE, {'o', 'k', '!'}), sof, sos}),
       true, 1, kAtStart,
       [](RstReadJPEGHeader& h) {
         // The two bytes 0 and 7 are one big-endian number.
         EXPECT_EQ(h.restart_interval.restart_interval, 7);
         // The longer second comment must replace "hi" completely, not be appended to it.
         EXPECT_EQ(std::string(h.comment.text.begin(), h.comment.text.end()), "ok!");
       }},
      {"EmptyStream", {}, true, -12, 0, nullptr},
      {"EndsBeforeScan", jpeg_cat({jpeg_soi(), tables(), sof}), true, -13, kAtStart, nullptr},
  };
}

class MarkerReaderTest : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerReaderTest, ReadsTheHeader) {
  const MarkerCase& c = GetParam();
  // The stream sits behind three bytes of something else, as in a TIFF file.
  JPEGBytes file{9, 9, 9};
  file.insert(file.end(), c.bytes.begin(), c.bytes.end());
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  // Starting at 3 shows that positions are relative to where reading began, not to the start of
  // the storage.
  storage.seek(3);
  // Must exist before the header is constructed, because the expected codes are reported while it
  // reads.
  RstTestReportScope reports;
  RstReadJPEGHeader header(storage, c.strict);
  // Runs before the codes are gathered, so anything reported by the accessors used in a check
  // counts as well.
  if (c.check) c.check(header);
  EXPECT_EQ(*header.status(), c.status);
  // Offsets count from the stream's first byte. NoSOIStrict gives 2 and so expects 5: the failed
  // SOI check took two bytes and the storage is not moved back.
  const int64_t at = c.position == kAtStart ? 3
                     : c.position == kAtEnd ? static_cast<int64_t>(file.size())
                                            : 3 + c.position;
  EXPECT_EQ(storage.tell(), at);
  std::vector<int> codes;
  for (const auto& r : reports.messages()) codes.push_back(r.code);
  EXPECT_EQ(codes, c.reports);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MarkerReaderTest, testing::ValuesIn(marker_cases()),
                         [](const testing::TestParamInfo<MarkerCase>& i) { return i.param.name; });

// Tables that are no prefix code never reach a table set.
TEST(MarkerReaderTest, UnusableHuffmanTablesLeaveTheirSlotEmpty) {
  struct Bad {
    const char* name;
    JPEGBytes table;
  };
  // No code of length 1 and five of length 2, although two bits give only four codes.
  std::vector<uint8_t> too_many_of_length_2{0, 5};
  std::vector<uint8_t> seventeen_dc(16, 0);
  // Index 8 counts codes of length 9. Seventeen of them fit easily among 512 codes, so this table
  // is refused for its symbols, a DC table having just 16, and not for its code lengths.
  seventeen_dc[8] = 17;
  const Bad bad[] = {
      {"CodeSpaceOverflow", jpeg_dht_table(1, 1, too_many_of_length_2)},
      {"MoreValuesThanDCHolds", jpeg_dht_table(0, 1, seventeen_dc)},
      {"DCValueAbove15", jpeg_dht_table(0, 1, {0, 1}, {16})},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // A good table 1 of the same class comes first; the bad one replaces it.
    const uint8_t tc = b.table[0] >> 4;
    const JPEGBytes s = jpeg_cat(
        {jpeg_soi(), tables(), jpeg_dht(tc, 1), jpeg_seg(0xC4, b.table), jpeg_sof(), jpeg_sos()});
    ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
    RstReadJPEGHeader header(storage, true);
    // An unusable table does not make the header damaged; it only leaves its slot empty.
    EXPECT_EQ(*header.status(), 1);
    const auto& slots = tc ? header.huffman_tables.ac() : header.huffman_tables.dc();
    ASSERT_TRUE(slots);
    // Table 0 of the same class comes from tables() and must survive the bad table 1.
    EXPECT_TRUE((*slots)[0]);
    EXPECT_FALSE((*slots)[1]);
    std::unique_ptr<RstJPEGOption> option(header.create_option());
    ASSERT_TRUE(option && option->tables());
    const auto& set = tc ? option->tables()->ac : option->tables()->dc;
    // The option receives all four slots, with the emptied one still in its place.
    ASSERT_EQ(set.size(), 4u);
    EXPECT_FALSE(set[1]);
  }
}

TEST(MarkerReaderTest, CreateOptionSharesTheTablesAndFallsBackToDefaults) {
  // One quantisation table with id 2 and no Huffman table, so the Huffman kinds have to come from
  // the defaults.
  const JPEGBytes s = jpeg_cat({jpeg_soi(), jpeg_dqt(2), jpeg_eoi()});
  ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
  RstReadJPEGHeader header(storage, false);
  EXPECT_EQ(*header.status(), 1);

  const JPEGBytes full = jpeg_cat({jpeg_soi(), tables(), jpeg_eoi()});
  ByteArrayInputStorage full_storage(full.data(), static_cast<int64_t>(full.size()));
  RstReadJPEGHeader full_header(full_storage, true);
  std::unique_ptr<RstJPEGOption> defaults(full_header.create_option());
  ASSERT_TRUE(defaults);
  // A plain stream implies no colour type, and no defaults were passed that could supply one.
  EXPECT_EQ(defaults->color_type(), nullptr);

  std::unique_ptr<RstJPEGOption> option(header.create_option(defaults.get()));
  ASSERT_TRUE(option && option->tables());
  const RstJPEGTables& set = *option->tables();
  ASSERT_EQ(set.quantisation.size(), 4u);
  EXPECT_TRUE(set.quantisation[2]);
  // The defaults do have a table 0, but the stream brought quantisation tables of its own, so that
  // whole kind comes from the stream.
  EXPECT_FALSE(set.quantisation[0]);
  // Equal pointers prove that the option shares the header's table and does not hold a copy.
  EXPECT_EQ(set.quantisation[2].get(), (*header.quantization_tables.tables())[2].get());
  ASSERT_EQ(set.dc.size(), 4u);
  EXPECT_EQ(set.dc[0].get(), defaults->tables()->dc[0].get());
  EXPECT_EQ(set.ac[0].get(), defaults->tables()->ac[0].get());

  std::unique_ptr<RstJPEGOption> bare(header.create_option());
  ASSERT_TRUE(bare && bare->tables());
  // With neither stream tables nor defaults the arrays have size 0, not four empty slots, so code
  // that indexes them must check the size first.
  EXPECT_TRUE(bare->tables()->dc.empty());
  EXPECT_TRUE(bare->tables()->ac.empty());
}

}  // namespace
