// The page record against the page file's layout, byte for byte: the record
// forms (all-white, black only, red only, black then red), each plane's MMR
// stream wrapped in a minimal TIFF and decoded by libtiff back to the page's
// pixels, data segments and their copy pieces, three records back to back,
// and the failures that leave no record and keep the images.
#include "tiffops/tarnel/ZNMMRPageFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/system.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/testing/PageExportFixture.h"
#include "tiffops/common/testing/PageTestKit.h"
#include "tiffops/tarnel/TarnelPages.h"
#include "tiffops/tarnel/testing/ZNMMRTestReader.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;
using namespace znmmr_test;

// An output stream that keeps what it is given and the size of each write.
class RecordingStream : public OutputStream {
 public:
  bool fail() override { return false; }
  int put(int byte) override {
    bytes.push_back(static_cast<uint8_t>(byte));
    writes.push_back(1);
    return byte & 0xFF;
  }
  // The size of each call is kept beside the bytes, because the copy pieces of write_data_segments
  // cannot be told from the bytes alone.
  int64_t write(const void* buffer, int64_t n) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + n);
    writes.push_back(n);
    return n;
  }
  int64_t pad(int64_t n) override { return n > 0 ? write(Bytes(n).data(), n) : 0; }

  Bytes bytes;
  std::vector<int64_t> writes;
};

// The record the layout prescribes for these planes.
Bytes expected_record(const std::vector<Plane>& planes) {
  // The markers are spelled as numbers, so a changed constant in the header makes the comparison
  // fail instead of changing both sides together.
  Bytes r;
  auto word = [&](uint32_t marker, uint32_t value) {
    be16(r, marker);
    be16(r, 2);
    be16(r, value);
  };
  word(0x9B5E, planes.size() == 2 ? 1 : 0);
  for (size_t i = 0; i < planes.size(); ++i) {
    if (i == 1) word(0x9B5E, 1);
    word(0x9B60, planes[i].index);
    be16(r, 0x9B5F);
    be16(r, 8);
    be32(r, planes[i].width);
    be32(r, planes[i].height);
    word(0x9B5D, 0x0207);
    be16(r, 0x9B5C);
    // The whole stream goes into one data segment. parse_record joins segments, so a writer that
    // split a plane of this size would give a record that differs from this one.
    be32(r, static_cast<uint32_t>(planes[i].stream.size()));
    r.insert(r.end(), planes[i].stream.begin(), planes[i].stream.end());
    word(0x9B5D, 0x0200);
  }
  word(0x9B5E, 0);
  return r;
}

class ZNMMRPageFile : public page_test::PageExportFixture {
 protected:
  int create() {
    return run_page_export(0, [&] { return create_znmmr_file(&block_, &dirs_); });
  }

  // The plane's stream decodes through libtiff to `page`.
  void expect_plane_decodes_to(const Plane& plane, const RstTestPnm& page) {
    EXPECT_EQ(plane.width, page.width);
    EXPECT_EQ(plane.height, page.height);
    const Bytes tiff = mmr_tiff(plane);
    const std::string path = pages_ + "/plane.tif";
    // Several planes are decoded in one test under the same name, so the file of the previous
    // plane is removed first.
    ASSERT_TRUE(RstTestTempDir::read_file(path).empty() || fs::remove(path));
    {
      // The inner block closes the file before tiffinfo reads it.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(tiff.data()),
                static_cast<std::streamsize>(tiff.size()));
    }
    // With -D tiffinfo decodes the strip instead of only listing the tags. The error text must be
    // empty as well, since libtiff can warn about bad fax data and still exit with 0.
    const ToolRun info = ::run("tiffinfo -D '" + path + "'", pages_);
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.err, "");
    expect_same_pixels(tiff_pixels(path, pages_), page);
  }
};

const RstTestPnm& white_page() {
  static const RstTestPnm page = [] {
    RstTestPnm p = RstTestPnm::pbm(333, {});
    p.height = 120;
    p.rows.assign(p.height, RstTestPnm::Row(p.row_bytes(), 0));
    return p;
  }();
  return page;
}

TEST_F(ZNMMRPageFile, RecordFormsFollowTheLayout) {
  struct Case {
    std::string name;
    RstTestPnm black, red;
    std::vector<uint32_t> planes;  // plane indexes in the record
  };
  // The last column covers each choice in create_znmmr_file: black for a blank page, a single
  // inked plane, and black before red when both have ink.
  const Case cases[] = {
      {"all_white", white_page(), white_page(), {0}},
      {"black_only", text_page(333, 120, 1), white_page(), {0}},
      {"red_only", white_page(), random_page(333, 120, 2), {1}},
      {"black_then_red", random_page(333, 120, 3), text_page(333, 120, 4), {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The images are made anew for each case, because a successful export deletes both.
    set_images(c.black, c.red);
    ASSERT_EQ(create(), 1);
    const std::string record = page_slot_name(block_.pageFile);
    EXPECT_EQ(fs::path(record).parent_path(), fs::path(work_));
    EXPECT_EQ(fs::path(record).filename().string().rfind("ZN", 0), 0u);
    EXPECT_FALSE(fs::exists(black_));
    EXPECT_FALSE(fs::exists(red_));
    const Bytes bytes = RstTestTempDir::read_file(record);
    size_t at = 0;
    const auto planes = parse_record(bytes, at);
    ASSERT_TRUE(planes);
    ASSERT_EQ(planes->size(), c.planes.size());
    for (size_t i = 0; i < planes->size(); ++i) {
      EXPECT_EQ((*planes)[i].index, c.planes[i]);
      expect_plane_decodes_to((*planes)[i], (*planes)[i].index == 0 ? c.black : c.red);
    }
    // The parsed planes are laid out again and compared with the file, which catches stray bytes
    // and wrong lengths; the decoding above has already checked the sizes and pixels.
    EXPECT_EQ(bytes, expected_record(*planes));
    if (c.name == "all_white") {
      // One V0 bit per white line and the 24-bit EOFB.
      const size_t n = (120 + 24 + 7) / 8;
      EXPECT_EQ((*planes)[0].stream.size(), n);
      EXPECT_EQ(bytes.size(), 48 + n);
      const Bytes head = {0x9B, 0x5E, 0, 2, 0, 0, 0x9B, 0x60, 0, 2, 0, 0};
      EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    }
    fs::remove(record);
  }
}

TEST_F(ZNMMRPageFile, ThreePagesBackToBack) {
  const std::pair<RstTestPnm, RstTestPnm> pages[] = {
      {text_page(200, 90, 5), white_page()},
      {white_page(), text_page(96, 40, 6)},
      {random_page(64, 64, 7), random_page(64, 64, 8)},
  };
  Bytes job;
  for (const auto& [black, red] : pages) {
    set_images(black, red);
    ASSERT_EQ(create(), 1);
    const Bytes record = RstTestTempDir::read_file(page_slot_name(block_.pageFile));
    job.insert(job.end(), record.begin(), record.end());
    fs::remove(page_slot_name(block_.pageFile));
  }
  // One position runs through all three records, so each must end exactly where the next begins;
  // the last check shows that nothing is left over.
  size_t at = 0;
  for (const auto& [black, red] : pages) {
    const auto planes = parse_record(job, at);
    ASSERT_TRUE(planes);
    for (const Plane& plane : *planes) expect_plane_decodes_to(plane, plane.index ? red : black);
  }
  EXPECT_EQ(at, job.size());
}

TEST(ZNMMRDataSegments, LengthsAndCopyPieces) {
  struct Case {
    uint64_t n;
    uint32_t max_segment;
    std::vector<uint32_t> segments;
    std::vector<int64_t> pieces;  // the data writes, in order
  };
  // A copy piece never spans two segments. In the last case the first segment of 65533 bytes is
  // copied as 65532 and 1, and the second starts a fresh piece of 4467.
  const Case cases[] = {
      {100000, kZNMMRMaxDataSegment, {100000}, {65532, 34468}},
      {65532, kZNMMRMaxDataSegment, {65532}, {65532}},
      {65533, kZNMMRMaxDataSegment, {65533}, {65532, 1}},
      {1, kZNMMRMaxDataSegment, {1}, {1}},
      {0, kZNMMRMaxDataSegment, {0}, {}},
      {10, 4, {4, 4, 2}, {4, 4, 2}},
      {70000, 65533, {65533, 4467}, {65532, 1, 4467}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Bytes data(c.n);
    // The pattern repeats only every 256 bytes, and 65532 is no multiple of 256, so a piece copied
    // twice or from the wrong place shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    MemoryOutputStorage memory;
    ASSERT_EQ(memory.write(data.data(), static_cast<int64_t>(data.size())),
              static_cast<int64_t>(data.size()));
    MemoryInputStorage code(memory);
    RecordingStream out;
    ASSERT_TRUE(write_data_segments(out, code, c.n, c.max_segment));
    // Each segment: the marker (2 bytes) and length (4) written, then its
    // pieces.
    Bytes expected;
    std::vector<int64_t> writes;
    // Both counters run on across the segments: `from` is the place in the data, `piece` the place
    // in the list of expected writes.
    size_t from = 0, piece = 0;
    for (uint32_t length : c.segments) {
      be16(expected, 0x9B5C);
      be32(expected, length);
      expected.insert(expected.end(), data.begin() + from, data.begin() + from + length);
      from += length;
      writes.insert(writes.end(), {2, 4});
      for (int64_t done = 0; done < length && piece < c.pieces.size(); done += c.pieces[piece++]) {
        writes.push_back(c.pieces[piece]);
      }
    }
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(out.writes, writes);
  }
  // The 100,000-byte stream's segment header.
  MemoryOutputStorage memory;
  memory.pad(100000);
  MemoryInputStorage code(memory);
  RecordingStream out;
  ASSERT_TRUE(write_data_segments(out, code, 100000));
  // 100000 is 0x000186A0, written with the high byte first.
  const Bytes head = {0x9B, 0x5C, 0x00, 0x01, 0x86, 0xA0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), out.bytes.begin()));
  // A stream shorter than announced is reported, not padded.
  MemoryInputStorage short_code(memory);
  // The second piece asks for 34469 bytes where 34468 are left. No run_page_export stands around
  // this call, so the report arrives as a thrown RstStatus.
  EXPECT_THROW(write_data_segments(out, short_code, 100001), RstStatus);
}

TEST_F(ZNMMRPageFile, SegmentWritersWriteNothingForAMissingImage) {
  set_images(random_page(40, 10, 9), white_page());
  RecordingStream out;
  ASSERT_TRUE(WriteSizeSegment(out, black_.c_str()));
  // The length 8 covers the two 32-bit numbers, width 40 and height 10.
  EXPECT_EQ(out.bytes, (Bytes{0x9B, 0x5F, 0, 8, 0, 0, 0, 40, 0, 0, 0, 10}));
  const std::string missing = pages_ + "/none.tif";
  RecordingStream none;
  EXPECT_FALSE(WriteSizeSegment(none, missing.c_str()));
  EXPECT_FALSE(WriteMMRDataSegments(none, missing.c_str()));
  EXPECT_FALSE(WritePagePlane(none, missing.c_str()));
  EXPECT_FALSE(WritePagePlane(none, nullptr));
  EXPECT_TRUE(none.bytes.empty());
  RecordingStream plane;
  ASSERT_TRUE(WritePagePlane(plane, black_.c_str()));
  size_t at = 0;
  // parse_record takes whole records only, so the bare plane is given the opening, plane and
  // closing words of a record with one black plane.
  Bytes record = {0x9B, 0x5E, 0, 2, 0, 0, 0x9B, 0x60, 0, 2, 0, 0};
  record.insert(record.end(), plane.bytes.begin(), plane.bytes.end());
  record.insert(record.end(), {0x9B, 0x5E, 0, 2, 0, 0});
  const auto planes = parse_record(record, at);
  ASSERT_TRUE(planes);
  expect_plane_decodes_to((*planes)[0], random_page(40, 10, 9));
}

TEST_F(ZNMMRPageFile, FailuresLeaveNoRecordAndKeepTheImages) {
  set_images(white_page(), white_page());
  // The contents are taken beforehand, to show that failed exports leave the images unchanged and
  // not merely present.
  const Bytes black = RstTestTempDir::read_file(black_);
  const Bytes red = RstTestTempDir::read_file(red_);
  const std::string missing = pages_ + "/none.tif";
  const std::string junk = pages_ + "/junk.tif";
  { std::ofstream(junk, std::ios::binary) << "II*\x00\x08\x00\x00\x00\xC8"; }
  struct Case {
    std::string name;
    std::string black, red, work;
  };
  const Case cases[] = {
      // The black plane is due (no red ink) and cannot be opened.
      {"black_missing", missing, red_, work_},
      {"both_missing", missing, missing, work_},
      {"black_unnamed", "", red_, work_},
      // Data that is no image is reported, not taken as blank.
      {"red_corrupt", black_, junk, work_},
      {"work_folder_missing", black_, red_, work_ + "/none"},
      {"work_folder_is_a_file", black_, red_, black_},
      {"work_folder_unnamed", black_, red_, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_page_slot(block_.blackImage, c.black);
    set_page_slot(block_.redImage, c.red);
    set_page_slot(dirs_.workFolder, c.work);
    // A name left from an earlier page must not survive a failure, or a caller could take the old
    // record for this page's; the slot has to come back empty.
    set_page_slot(block_.pageFile, "stale");
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(page_slot_name(block_.pageFile), nullptr);
    EXPECT_EQ(files_in_work(), 0u);
    EXPECT_EQ(RstTestTempDir::read_file(black_), black);
    EXPECT_EQ(RstTestTempDir::read_file(red_), red);
  }
  EXPECT_EQ(run_page_export(0, [&] { return create_znmmr_file(nullptr, &dirs_); }), 0);
  EXPECT_EQ(run_page_export(0, [&] { return create_znmmr_file(&block_, nullptr); }), 0);
}

}  // namespace
