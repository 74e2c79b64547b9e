// The page-file reader over records the page library writes: each record
// form, a plane split over two data segments, three records back to back, an
// empty file, and damaged files (every truncation, flipped lengths, a plane
// without data, a length past the end) that end the reading with an error.
#include "preview/pivlen/CZNMMRFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "preview/pivlen/testing/PageFileFixture.h"
#include "raster/core/ByteArrayInputStorage.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;
using namespace znmmr_test;

// Collects what is written.
class ByteStream : public OutputStream {
 public:
  bool fail() override { return false; }
  int put(int byte) override {
    bytes.push_back(static_cast<uint8_t>(byte));
    return byte & 0xFF;
  }
  // The range form needs p + n to lie inside the caller's block. The count handed back is always
  // n, so a writer above this stream sees no short write.
  int64_t write(const void* buffer, int64_t n) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int64_t pad(int64_t n) override {
    bytes.insert(bytes.end(), static_cast<size_t>(n), 0);
    return n;
  }
  Bytes bytes;
};

// What a whole read of a file gives: the records' planes, then the last
// answer (0 at the end, -1 after an error).
struct Reading {
  std::vector<std::vector<Plane>> records;
  std::vector<int> kinds;
  // Starts at 1, the answer for a loaded record, and read_all overwrites it after each read. A
  // value other than 1 therefore means that the reader itself ended the walk.
  int last = 1;
  std::string error;
};

class PageFileReader : public page_file_test::PageFileFixture {
 protected:
  // Drives the reader in its calling order and copies out everything it reports, so that tests
  // compare plain data after the file is closed. Each block gets exactly dataBytes bytes, and the
  // page kind alone decides which of the two blocks becomes a plane: index 0 for black, 1 for red.
  Reading read_all(const std::string& path) {
    Reading r;
    CZNMMRFile file;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a Reading. After a failed open the loop still ends, as the first read then answers
    // -1.
    EXPECT_TRUE(file.OpenFile(path.c_str())) << file.GetErrorText();
    for (int got = file.ReadFirstPage();; got = file.ReadNextPage()) {
      r.last = got;
      if (got != 1) break;
      std::vector<Plane> planes;
      const int kind = file.GetPageKind();
      Bytes black(file.GetBlackInfo().dataBytes), red(file.GetRedInfo().dataBytes);
      EXPECT_EQ(file.GetPlaneData(black.data(), red.data()), 1);
      if (kind == kZNMMRBlackAndRed || kind == kZNMMRBlackOnly) {
        planes.push_back({0, file.GetBlackInfo().width, file.GetBlackInfo().height, black});
      }
      if (kind == kZNMMRBlackAndRed || kind == kZNMMRRedOnly) {
        planes.push_back({1, file.GetRedInfo().width, file.GetRedInfo().height, red});
      }
      r.records.push_back(planes);
      r.kinds.push_back(kind);
      // Stops a reader that never reaches an end, for example one that loads the same record again
      // and again. The walk then breaks off at 101 records with last still 1, so a test that
      // expects 0 or -1 fails instead of hanging.
      if (r.records.size() > 100) break;
    }
    r.error = file.GetErrorText();
    // Reading on after the end or an error gives the same answer.
    if (r.last != 1) {
      EXPECT_EQ(file.ReadNextPage(), r.last);
    }
    file.CloseFile();
    return r;
  }
};

// The size check must be fatal, since the loop indexes both vectors by the first one's size. It
// only leaves this helper, not the calling test, which goes on to its next statement.
void expect_same_planes(const std::vector<Plane>& got, const std::vector<Plane>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].index, want[i].index);
    EXPECT_EQ(got[i].width, want[i].width);
    EXPECT_EQ(got[i].height, want[i].height);
    EXPECT_TRUE(got[i].stream == want[i].stream);
  }
}

TEST_F(PageFileReader, RecordFormsGiveTheirKindSizesAndStreams) {
  struct Case {
    std::string name;
    RstTestPnm black, red;
    int kind;
  };
  // A plane without black or red pixels is expected to be left out of the record. The all_white
  // case is the exception: a page with nothing on either plane still gives one record, of the
  // black plane alone.
  const Case cases[] = {
      {"black_only", text_page(200, 90, 1), white(200, 90), kZNMMRBlackOnly},
      {"red_only", white(120, 64), random_page(120, 64, 2), kZNMMRRedOnly},
      {"both", random_page(96, 50, 3), text_page(96, 50, 4), kZNMMRBlackAndRed},
      {"all_white", white(333, 120), white(333, 120), kZNMMRBlackOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = record(c.black, c.red);
    size_t at = 0;
    // The expected planes come from the fixture's own parse of the same bytes, so the reader is
    // compared with a second walk of the record and not with its own results.
    const auto planes = parse_record(bytes, at);
    ASSERT_TRUE(planes);
    const Reading r = read_all(save(bytes));
    EXPECT_EQ(r.last, 0) << r.error;
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.kinds[0], c.kind);
    expect_same_planes(r.records[0], *planes);
  }
}

// The zeros matter to callers that size their blocks from dataBytes without looking at the page
// kind, as read_all does: the absent plane then asks for an empty block.
TEST_F(PageFileReader, AbsentPlaneInformationIsZero) {
  const Bytes bytes = record(white(64, 30), text_page(64, 30, 5));
  CZNMMRFile file;
  ASSERT_TRUE(file.OpenFile(save(bytes).c_str()));
  ASSERT_EQ(file.ReadFirstPage(), 1);
  EXPECT_EQ(file.GetPageKind(), kZNMMRRedOnly);
  EXPECT_EQ(file.GetBlackInfo().width, 0u);
  EXPECT_EQ(file.GetBlackInfo().height, 0u);
  EXPECT_EQ(file.GetBlackInfo().dataBytes, 0u);
  EXPECT_EQ(file.GetRedInfo().width, 64u);
  // No block is needed for the plane the record does not have.
  Bytes red(file.GetRedInfo().dataBytes);
  EXPECT_EQ(file.GetPlaneData(nullptr, red.data()), 1);
}

TEST_F(PageFileReader, PlaneSplitOverTwoDataSegmentsIsCopiedContiguously) {
  // A black plane whose 30 stream bytes the writer's segment function puts
  // in segments of 10 and 20 bytes.
  const Bytes real = record(text_page(200, 90, 6), white(200, 90));
  size_t at = 0;
  const auto planes = parse_record(real, at);
  ASSERT_TRUE(planes);
  // The stream is cut at 30 bytes below, so a shorter one would put the end iterator past its last
  // byte. Index 0 is the black plane, the only one here because the red page is white.
  ASSERT_GE((*planes)[0].stream.size(), 30u);
  const Bytes stream((*planes)[0].stream.begin(), (*planes)[0].stream.begin() + 30);
  ByteStream out;
  auto word = [&](uint32_t marker, uint32_t value) {
    be16(out.bytes, marker);
    be16(out.bytes, 2);
    be16(out.bytes, value);
  };
  // The record is built by hand around the split: plane count, plane index 0 for black, the size
  // segment, a coding segment, the data, the closing coding segment and the closing count. The
  // size segment's length of 8 covers its two 32-bit values, 200 and 90.
  word(0x9B5E, 0);
  word(0x9B60, 0);
  be16(out.bytes, 0x9B5F);
  be16(out.bytes, 8);
  be32(out.bytes, 200);
  be32(out.bytes, 90);
  word(0x9B5D, 0x0207);
  ByteArrayInputStorage code(stream.data(), static_cast<int64_t>(stream.size()));
  // Both calls draw on the same storage, so the second goes on where the first stopped: bytes 0 to
  // 9, then bytes 10 to 29. The reader has to add the two lengths up to 30 and drop the segment
  // header between them.
  ASSERT_TRUE(write_data_segments(out, code, 10));
  ASSERT_TRUE(write_data_segments(out, code, 20));
  word(0x9B5D, 0x0200);
  word(0x9B5E, 0);

  CZNMMRFile file;
  ASSERT_TRUE(file.OpenFile(save(out.bytes).c_str()));
  ASSERT_EQ(file.ReadFirstPage(), 1) << file.GetErrorText();
  EXPECT_EQ(file.GetBlackInfo().dataBytes, 30u);
  // The 8 spare bytes keep a small overrun inside the vector, where the 0xEE filling shows it.
  Bytes black(30 + 8, 0xEE);
  ASSERT_EQ(file.GetPlaneData(black.data(), nullptr), 1);
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), black.begin()));
  // Nothing written past the plane's bytes.
  EXPECT_EQ(black[30], 0xEE);
  EXPECT_EQ(file.ReadNextPage(), 0);
}

TEST_F(PageFileReader, ThreeRecordsThenTheEnd) {
  const Bytes bytes = job({{text_page(200, 90, 7), white(200, 90)},
                           {white(96, 40), text_page(96, 40, 8)},
                           {random_page(64, 64, 9), random_page(64, 64, 10)}});
  const auto expected = parse_records(bytes);
  ASSERT_TRUE(expected);
  const Reading r = read_all(save(bytes));
  EXPECT_EQ(r.last, 0) << r.error;
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.kinds, (std::vector<int>{kZNMMRBlackOnly, kZNMMRRedOnly, kZNMMRBlackAndRed}));
  for (size_t i = 0; i < 3; ++i) expect_same_planes(r.records[i], (*expected)[i]);
}

// One reader object serves both cases, so the failed open also follows a completed open and close.
TEST_F(PageFileReader, EmptyAndMissingFiles) {
  CZNMMRFile file;
  ASSERT_TRUE(file.OpenFile(save({}).c_str()));
  EXPECT_EQ(file.GetFileLength(), 0u);
  EXPECT_EQ(file.ReadFirstPage(), 0);
  EXPECT_EQ(file.GetPlaneData(nullptr, nullptr), 0);
  EXPECT_EQ(file.GetPageKind(), kZNMMRNoPlanes);
  file.CloseFile();
  EXPECT_FALSE(file.OpenFile((work_ + "/missing.znm").c_str()));
  EXPECT_NE(file.GetErrorText().find("missing.znm"), std::string::npos);
  // Without an open file the answer is -1, which keeps this case apart from the empty file's 0.
  EXPECT_EQ(file.ReadFirstPage(), -1);
}

TEST_F(PageFileReader, EveryTruncationEndsWithAnErrorOrAtARecordEnd) {
  const Bytes first = record(random_page(40, 12, 11), text_page(40, 12, 12));
  const Bytes second = record(text_page(24, 10, 13), white(24, 10));
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  // Starts at 1 because a file of 0 bytes is a valid empty file and ends with 0, not with an
  // error.
  for (size_t n = 1; n < both.size(); ++n) {
    SCOPED_TRACE(n);
    const Reading r = read_all(save(Bytes(both.begin(), both.begin() + n)));
    // A cut exactly between the records leaves a complete file of one record. Any other cut falls
    // inside a record: inside the first nothing is loaded, inside the second the first record has
    // already been delivered before the error.
    if (n == first.size()) {
      EXPECT_EQ(r.last, 0);
      EXPECT_EQ(r.records.size(), 1u);
    } else {
      EXPECT_EQ(r.last, -1);
      EXPECT_EQ(r.records.size(), n < first.size() ? 0u : 1u);
      EXPECT_NE(r.error.find("record at byte"), std::string::npos) << r.error;
    }
  }
}

TEST_F(PageFileReader, FlippedLengthsGiveAnError) {
  const Bytes one = record(random_page(40, 12, 14), random_page(40, 12, 15));
  // The length field of every segment: 16 bits after each marker but the
  // data marker's 32 bits.
  std::vector<std::pair<size_t, size_t>> fields;  // offset, bytes
  for (size_t at = 0; at + 2 <= one.size();) {
    const uint32_t marker = one[at] << 8 | one[at + 1];
    if (marker == 0x9B5C) {
      const uint32_t n = one[at + 2] << 24 | one[at + 3] << 16 | one[at + 4] << 8 | one[at + 5];
      fields.push_back({at + 2, 4});
      at += 6 + n;
    } else {
      fields.push_back({at + 2, 2});
      // A 16-bit length does not count the marker or itself: a length of 2 makes a segment of 4 +
      // 2 = 6 bytes. For the data marker the length field is 4 bytes wide, hence 6 + n.
      at += 4 + (one[at + 2] << 8 | one[at + 3]);
    }
  }
  // One opening count, five segments for each plane (index, size, coding, data, closing coding),
  // one segment between the planes and one closing count: 1 + 5 + 1 + 5 + 1 = 13.
  ASSERT_EQ(fields.size(), 13u);
  for (const auto& [offset, bytes] : fields) {
    for (const uint8_t flip : {0x80, 0x01}) {
      // Changes the highest or lowest bit of the field's first or last byte. A length of 2 (00 02)
      // becomes 0x8002, 0x0102, 0x0082 or 0x0003, so both huge and barely wrong lengths are tried.
      for (size_t k : {size_t{0}, bytes - 1}) {
        SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(k) + " " + std::to_string(flip));
        Bytes damaged = one;
        damaged[offset + k] ^= flip;
        const Reading r = read_all(save(damaged));
        EXPECT_EQ(r.last, -1);
        // Even damage in the closing segment must leave no record, so the whole record is checked
        // before any of it is handed out.
        EXPECT_TRUE(r.records.empty());
      }
    }
  }
}

TEST_F(PageFileReader, MalformedRecordsAreRefusedWithTheirReason) {
  // A record of one or two planes of 64 x 8 pixels, each with a data segment
  // of 5 bytes, changed as each case says.
  struct Case {
    std::string name;
    // The counts are one less than the number of planes: first_count 0 announces one plane, 1
    // announces two. Members that a case does not name keep these defaults, which form a valid
    // record.
    uint32_t first_count = 0, index = 0, width = 64, height = 8;
    std::vector<uint32_t> segments = {5};
    uint32_t extra = 0, closing = 0;
    std::string reason;
  };
  const Case cases[] = {
      {.name = "no_data_segment", .segments = {}, .reason = "without data segment"},
      {.name = "length_past_the_end", .extra = 1000, .reason = "runs past the end"},
      {.name = "zero_width", .width = 0, .reason = "0 x 8"},
      {.name = "too_high", .index = 1, .height = CZNMMRFile::kMaxPlaneSide + 1, .reason = "pixels"},
      {.name = "plane_index_2", .index = 2, .reason = "plane index of 2"},
      {.name = "two_planes_announced_one_given", .first_count = 1, .reason = "between the planes"},
      {.name = "closing_count_1", .closing = 1, .reason = "closing plane count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b;
    auto word = [&](uint32_t marker, uint32_t value) {
      be16(b, marker);
      be16(b, 2);
      be16(b, value);
    };
    word(0x9B5E, c.first_count);
    word(0x9B60, c.index);
    be16(b, 0x9B5F);
    be16(b, 8);
    be32(b, c.width);
    be32(b, c.height);
    word(0x9B5D, 0x0207);
    for (uint32_t n : c.segments) {
      be16(b, 0x9B5C);
      // Only the stated length grows by extra, not the bytes that follow. With 1000 the segment
      // claims 1005 bytes while 5 data bytes and 12 bytes of closing segments remain.
      be32(b, n + c.extra);
      b.insert(b.end(), n, 0);
    }
    word(0x9B5D, 0x0200);
    word(0x9B5E, c.closing);
    const Reading r = read_all(save(b));
    EXPECT_EQ(r.last, -1);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
  // Not a page file at all.
  const Reading r = read_all(save(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.last, -1);
  EXPECT_NE(r.error.find("expected"), std::string::npos) << r.error;
}

}  // namespace
