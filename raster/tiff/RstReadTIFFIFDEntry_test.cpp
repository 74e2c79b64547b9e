/*
 * Builds small TIFF files in memory, reads their first IFD and checks the entries, the converted
 * values and the reports. ReadIfd does the common work: its constructor finds the byte order and
 * the first IFD offset in the file header and reads the directory with reporting on. The directory
 * tests look at entry counts and at a short or empty IFD. The entry tests then pass the entries,
 * together with the same input, to the value readers, since values outside an entry are fetched
 * from the storage only at that point.
 */
#include "raster/tiff/RstReadTIFFIFDEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/RstReadTIFFImageFileDirectory.h"
#include "raster/tiff/testing/TiffTestFile.h"

namespace {

// Reads the first IFD of `bytes` in the file's byte order.
struct ReadIfd {
  explicit ReadIfd(const std::vector<uint8_t>& file)
      : bytes(file),
        storage(bytes.data(), static_cast<int64_t>(bytes.size())),
        in(&storage, bytes[0] == 'M' ? 0 : 1) {
    // The offset of the first IFD is in bytes 4 to 7, in the file's own order. It is put together
    // by hand here, so that the position does not depend on the reader under test: 8, 0, 0, 0 in a
    // little-endian file gives 8.
    const uint32_t first =
        bytes[0] == 'M' ? uint32_t{bytes[4]} << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]
                        : uint32_t{bytes[7]} << 24 | bytes[6] << 16 | bytes[5] << 8 | bytes[4];
    storage.seek(first);
    count = directory.read(in, true);
  }
  // These members are constructed in this order, and each of the next two needs the one before:
  // storage points into bytes, and in points at storage. Moving bytes below storage would hand out
  // a pointer from a vector not yet built.
  std::vector<uint8_t> bytes;
  ByteArrayInputStorage storage;
  RstTIFFDataInput in;
  RstReadTIFFImageFileDirectory directory;
  unsigned count = 0;
};

std::vector<uint8_t> one_ifd(const std::vector<TiffTestEntry>& entries, bool big = false) {
  TiffTestFile f(big);
  f.add_ifd(entries);
  return f.bytes();
}

TEST(RstReadTIFFImageFileDirectoryTest, EntryCountLimits) {
  struct Case {
    size_t entries;
    unsigned expected;
  };
  // 1024 is kMaxEntries and still passes; 1025 is refused on the count alone, before any entry is
  // read.
  const Case cases[] = {{1, 1}, {1024, 1024}, {1025, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // All entries share one tag, which the directory accepts because it checks neither the order
    // nor the uniqueness of tags.
    std::vector<TiffTestEntry> entries(c.entries, TiffTestEntry{700, 4, {5}});
    // The scope has to exist before ReadIfd, whose constructor does the reading and so raises the
    // reports.
    RstTestReportScope reports;
    ReadIfd r(one_ifd(entries));
    EXPECT_EQ(r.count, c.expected);
    EXPECT_EQ(reports.has_error(-11, "RstReadTIFFImageFileDirectory::read() - can't get # of IFD"),
              c.expected == 0);
  }
}

TEST(RstReadTIFFImageFileDirectoryTest, ZeroEntriesFailWithoutReportWhenAsked) {
  // An 8-byte header that points to offset 8, where the entry count is 0; four more zero bytes
  // follow it.
  const std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstTIFFDataInput in(&storage, 1);
  storage.seek(8);
  RstReadTIFFImageFileDirectory d;
  RstTestReportScope reports;
  EXPECT_EQ(d.read(in, false), 0u);
  EXPECT_TRUE(reports.messages().empty());
}

TEST(RstReadTIFFImageFileDirectoryTest, ShortNextOffsetEndsTheChain) {
  const std::vector<uint8_t> whole = one_ifd({{256, 3, {7}}});
  // The single SHORT fits inside its entry, so the next-IFD offset is the last field of the file.
  // Cutting two bytes leaves only half of it, while the entry itself stays whole.
  const std::vector<uint8_t> file(whole.begin(), whole.end() - 2);
  RstTestReportScope reports;
  ReadIfd r(file);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.directory.next_ifd_offset, 0u);
  EXPECT_TRUE(
      reports.has_error(-11, "RstReadTIFFImageFileDirectory::read() - can't get Next IFD Offset."));
}

TEST(RstReadTIFFIFDEntryTest, BothByteOrdersGiveEqualEntriesAndValues) {
  // The list mixes values held inside the entry (one SHORT, two SHORTs) with values stored outside
  // it (three LONGs are 12 bytes, a RATIONAL 8, three SHORTs 6, five BYTEs 5), so both paths are
  // compared in both byte orders.
  const std::vector<TiffTestEntry> entries = {
      {256, 3, {1728}},           {258, 3, {8, 8}},    {273, 4, {1, 2, 3}},      {282, 5, {300, 1}},
      tiff_test_ascii(305, "kr"), {339, 3, {1, 2, 3}}, {700, 1, {1, 2, 3, 4, 5}}};
  ReadIfd little(one_ifd(entries, false));
  ReadIfd big(one_ifd(entries, true));
  ASSERT_EQ(little.count, entries.size());
  ASSERT_EQ(big.count, entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const RstReadTIFFIFDEntry& a = little.directory.entries[i];
    const RstReadTIFFIFDEntry& b = big.directory.entries[i];
    EXPECT_EQ(a.tag, b.tag);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.single_value(), b.single_value());
    // RATIONAL is not an integer type, so the conversion functions would refuse it; it goes
    // through read_values() instead.
    if (a.type != 5) {
      std::vector<uint32_t> va, vb;
      EXPECT_TRUE(rst_read_tiff_ifd_entry_values(a, little.in, va));
      EXPECT_TRUE(rst_read_tiff_ifd_entry_values(b, big.in, vb));
      std::vector<uint32_t> expected(entries[i].values.begin(), entries[i].values.end());
      EXPECT_EQ(va, expected);
      EXPECT_EQ(vb, expected);
    } else {
      std::vector<RstRational> va, vb;
      EXPECT_TRUE(a.read_values(little.in, va));
      EXPECT_TRUE(b.read_values(big.in, vb));
      EXPECT_EQ(va, (std::vector<RstRational>{{300, 1}}));
      EXPECT_EQ(vb, va);
    }
  }
}

TEST(RstReadTIFFIFDEntryTest, ShortValuesInsideOrOutsideTheEntry) {
  struct Case {
    std::vector<uint32_t> values;
    bool outside;
  };
  // Two SHORTs fill the four bytes of the entry exactly; three need six bytes and move outside.
  // 0xFFFE next to 7 would show halves that were swapped or had their bytes exchanged.
  const Case cases[] = {{{0xFFFE, 7}, false}, {{1, 2, 3}, true}};
  for (bool big : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.values.size());
      ReadIfd r(one_ifd({{258, 3, c.values}}, big));
      ASSERT_EQ(r.count, 1u);
      const RstReadTIFFIFDEntry& e = r.directory.entries[0];
      EXPECT_EQ(e.values_outside_entry(), c.outside);
      std::vector<uint16_t> out;
      ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e, r.in, out));
      EXPECT_EQ(out, std::vector<uint16_t>(c.values.begin(), c.values.end()));
    }
  }
}

TEST(RstReadTIFFIFDEntryTest, ValuesPastTheEndFailTheDirectory) {
  // The values of the last entry end exactly at the end of the file; moving
  // their offset one byte on makes them end one byte beyond it.
  for (int past : {0, 1}) {
    SCOPED_TRACE(past);
    TiffTestFile g;
    g.add_ifd({{256, 3, {1}}, {273, 4, {0, 0}, -1, 0}});
    // The size before the values are appended is the offset at which they will start. Two LONGs
    // take the 8 bytes added below.
    const uint32_t at = static_cast<uint32_t>(g.bytes().size());
    g.entry(0, 273).offset = at + past;
    std::vector<uint8_t> bytes = g.bytes();
    bytes.insert(bytes.end(), {1, 0, 2, 0, 3, 0, 4, 0});
    RstTestReportScope reports;
    ReadIfd r(bytes);
    // One bad entry fails the whole directory: the count is 0 even though the first entry was
    // read.
    EXPECT_EQ(r.count, past ? 0u : 2u);
  }
}

TEST(RstReadTIFFIFDEntryTest, ConversionsIntoTargets) {
  // The cases cover SSHORT -2 widened with its sign to 0xFFFFFFFE, SHORT 0xFFFE cut to its low
  // byte 0xFE, SBYTE 0x80 widened to 0xFF80, and SLONG -1 cut to 0xFFFF.
  ReadIfd r(one_ifd({{700, 8, {0xFFFE}},
                     {701, 3, {0xFFFE}},
                     tiff_test_ascii(702, std::string("ABC") + '\0'),
                     {703, 6, {0x80, 1, 2, 3, 4}},
                     {704, 9, {0xFFFFFFFF}}}));
  ASSERT_EQ(r.count, 5u);
  const auto& e = r.directory.entries;
  std::vector<uint32_t> longs;
  ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e[0], r.in, longs));
  EXPECT_EQ(longs, std::vector<uint32_t>{0xFFFFFFFE});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e[1], r.in, bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>{0xFE});
  std::string text;
  ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e[2], r.in, text));
  // Only one trailing NUL is dropped, so the one that belongs to the text remains.
  EXPECT_EQ(text, std::string("ABC") + '\0');
  std::vector<uint16_t> shorts;
  ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e[3], r.in, shorts));
  EXPECT_EQ(shorts, (std::vector<uint16_t>{0xFF80, 1, 2, 3, 4}));
  // The target still holds five values from the previous call; the result must replace them, not
  // follow them.
  ASSERT_TRUE(rst_read_tiff_ifd_entry_values(e[4], r.in, shorts));
  EXPECT_EQ(shorts, std::vector<uint16_t>{0xFFFF});
}

TEST(RstReadTIFFIFDEntryTest, NonIntegerTypesWarnAndLeaveTheTarget) {
  for (uint16_t type : {5, 10, 11, 12, 14}) {
    SCOPED_TRACE(type);
    ReadIfd r(one_ifd({{700, type, {1, 1}}}));
    ASSERT_EQ(r.count, 1u);
    // The 9 is a marker that shows whether a refused conversion touched the target.
    std::vector<uint32_t> out = {9};
    // Opened after the directory is read, so that the single message counted below can only come
    // from the conversion.
    RstTestReportScope reports;
    EXPECT_FALSE(rst_read_tiff_ifd_entry_values(r.directory.entries[0], r.in, out));
    EXPECT_EQ(out, std::vector<uint32_t>{9});
    ASSERT_EQ(reports.messages().size(), 1u);
    EXPECT_EQ(reports.messages()[0].code, 14);
  }
}

}  // namespace
