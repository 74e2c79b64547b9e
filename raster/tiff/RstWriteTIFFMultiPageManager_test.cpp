/*
 * Checks the page chain by the bytes it leaves behind. write_page plays a page writer against a
 * manager: page_start, an IFD of filler bytes, set_link, then page_done unless the page is meant
 * to stay incomplete. Most tests pad 8 bytes first, as room for the file header, so page 1 starts
 * at offset 8. The next-IFD fields are then read back at offsets worked out from the page sizes,
 * or the manager's getters are compared with them.
 */
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// Closes the storage: tests read it at their end.
std::vector<uint8_t> bytes_of(MemoryOutputStorage& out) {
  // The size is taken first, while the storage is still open.
  std::vector<uint8_t> b(static_cast<size_t>(out.size()));
  auto input = out.to_input();
  if (input && !b.empty()) input->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Stands in for a page writer: `ifd_bytes` of IFD whose next-IFD field is
// its last four bytes, written at the storage's position.
void write_page(RstWriteTIFFMultiPageManager& m, OutputStorage& out, int ifd_bytes,
                bool complete = true) {
  // An ASSERT only leaves this helper, not the calling test, so a failed page start shows up as a
  // test failure while the test itself runs on.
  ASSERT_TRUE(m.page_start());
  // Taken after page_start, so a pad byte is already counted: after a page that ends at 23, `at`
  // is 24.
  const int64_t at = out.tell();
  std::vector<uint8_t> ifd(static_cast<size_t>(ifd_bytes), 0xAA);
  for (int i = 0; i < 4; ++i) ifd[ifd.size() - 4 + i] = 0;
  ASSERT_EQ(out.write(ifd.data(), ifd_bytes), ifd_bytes);
  // The field is the IFD's last four bytes: 15 bytes written at 8 put it at 8 + 15 - 4 = 19.
  m.set_link(0, static_cast<unsigned>(at + ifd_bytes - 4));
  // Without page_done the page stays pending, which is what drop_page and finish act on.
  if (complete) m.page_done();
}

// The top byte is made unsigned before its shift by 24, because 0x80 or more would otherwise reach
// the sign bit of an int.
uint32_t read32(const std::vector<uint8_t>& b, size_t at, bool little) {
  return little ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24
                : static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(RstWriteTIFFMultiPageManagerTest, CreateRefusesAMissingOrFailedStorage) {
  for (bool null_storage : {true, false}) {
    SCOPED_TRACE(null_storage);
    RstTestReportScope reports;
    MemoryOutputStorage closed;
    closed.close();
    EXPECT_EQ(RstWriteTIFFMultiPageManager::create(null_storage ? nullptr : &closed, 0, 0x4949),
              nullptr);
    EXPECT_TRUE(
        reports.has_error(-2, "RstWriteTIFFMultiPageManager* RstWriteTIFFMultiPageManager()"));
  }
  MemoryOutputStorage out;
  RstWriteTIFFMultiPageManager* m = RstWriteTIFFMultiPageManager::create(&out, 3, 0x4D4D);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->write_file_header());
  EXPECT_EQ(m->expected_pages(), 3u);
  EXPECT_EQ(m->byte_order(), 0x4D4D);
  EXPECT_EQ(m->page_count(), 0u);
  RstWriteMultiPageManager::release(m);
  RstWriteMultiPageManager::release(nullptr);
}

struct ChainCase {
  int byte_order;
  bool little;
};

TEST(RstWriteTIFFMultiPageManagerTest, LaterPagesStartEvenAndAreLinked) {
  // 0x1234 is neither byte order mark and has to come out little-endian, like "II".
  const ChainCase cases[] = {{0x4949, true}, {0x4D4D, false}, {0x1234, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte_order);
    MemoryOutputStorage out;
    {
      RstWriteTIFFMultiPageManager m(&out, 0, c.byte_order);
      out.pad(8);              // the image file header's place
      write_page(m, out, 15);  // page 1 ends at 23, odd
      write_page(m, out, 10);  // page 2 at 24
      write_page(m, out, 10);  // page 3 at 34
      EXPECT_EQ(m.page_count(), 3u);
      m.finish();  // nothing pending: writes nothing
    }
    const std::vector<uint8_t> b = bytes_of(out);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(b[23], 0);  // the pad byte
    // Page 1's field at 19 points past the pad byte to 24. Page 2's lies at 24 + 10 - 4 = 30 and
    // points to 34, and page 3's at 40 keeps 0 as the end of the chain.
    EXPECT_EQ(read32(b, 19, c.little), 24u);
    EXPECT_EQ(read32(b, 30, c.little), 34u);
    EXPECT_EQ(read32(b, 40, c.little), 0u);
  }
}

TEST(RstWriteTIFFMultiPageManagerTest, AFirstPageNeedsNoLink) {
  MemoryOutputStorage out;
  RstWriteTIFFMultiPageManager m(&out, 1, 0x4949);
  out.pad(8);
  write_page(m, out, 10);
  m.finish();
  // 8 + 10 bytes and no more: a lone page gets neither a pad nor a link.
  EXPECT_EQ(out.size(), 18);
  EXPECT_EQ(m.link_value(), 0u);
}

TEST(RstWriteTIFFMultiPageManagerTest, APendingLinkIsTakenBackWhenTheManagerGoes) {
  for (bool by_release : {true, false}) {
    SCOPED_TRACE(by_release);
    MemoryOutputStorage out;
    {
      auto* m = new RstWriteTIFFMultiPageManager(&out, 0, 0x4949);
      out.pad(8);
      write_page(*m, out, 10);
      // Page 2 is linked, then its writer fails before its IFD is complete.
      ASSERT_TRUE(m->page_start());
      // Page 1 ends at 18, already even, so page 2 starts there without a pad.
      EXPECT_EQ(m->link_value(), 18u);
      out.pad(5);
      if (by_release) {
        m->release();
      } else {
        delete m;
      }
    }
    const std::vector<uint8_t> b = bytes_of(out);
    // Page 1's field at 8 + 10 - 4 = 14 held 18 and is 0 again. The five bytes of the abandoned
    // page stay in the storage (18 + 5 = 23), but nothing points at them.
    EXPECT_EQ(read32(b, 14, true), 0u);
    EXPECT_EQ(b.size(), 23u);
  }
}

TEST(RstWriteTIFFMultiPageManagerTest, ADroppedPageIsUnlinkedAndTheNextLinksFromBefore) {
  MemoryOutputStorage out;
  RstWriteTIFFMultiPageManager m(&out, 0, 0x4D4D);
  out.pad(8);
  write_page(m, out, 10);         // page 1 at 8, field at 14
  write_page(m, out, 10, false);  // page 2 at 18, not completed
  EXPECT_EQ(m.link_position(), 24u);
  ASSERT_TRUE(m.drop_page());
  // Page 1's field is the chain's end again, so the next page will be linked from 14 and not from
  // the dropped page's 24.
  EXPECT_EQ(m.link_position(), 14u);
  EXPECT_EQ(m.page_count(), 1u);
  write_page(m, out, 10);  // page 3 at 28
  m.finish();
  const std::vector<uint8_t> b = bytes_of(out);
  // The dropped page's bytes at 18 to 27 are not reused: page 3 starts behind them at 28, and its
  // own field lies at 28 + 10 - 4 = 34.
  EXPECT_EQ(read32(b, 14, false), 28u);
  EXPECT_EQ(read32(b, 34, false), 0u);
}

TEST(RstWriteTIFFMultiPageManagerTest, AFailedFirstPageStaysCounted) {
  MemoryOutputStorage out;
  RstWriteTIFFMultiPageManager m(&out, 0, 0x4949);
  out.pad(8);
  write_page(m, out, 10, false);
  // There is no earlier field to set back to 0, so the call succeeds without unlinking anything.
  EXPECT_TRUE(m.drop_page());
  EXPECT_EQ(m.page_count(), 1u);
}

TEST(RstWriteTIFFMultiPageManagerTest, AChildWritesNoFileHeader) {
  MemoryOutputStorage out;
  RstWriteTIFFChildMultiPageManager child(&out, 4, 0x4949);
  EXPECT_FALSE(child.write_file_header());
  EXPECT_EQ(child.expected_pages(), 4u);
}

TEST(RstWriteTIFFMultiPageManagerTest, APadThatCannotBeWrittenIsReported) {
  RstTestReportScope reports;
  uint8_t buffer[23];
  ByteArrayOutputStorage out(buffer, sizeof buffer);
  RstWriteTIFFMultiPageManager m(&out, 0, 0x4949);
  out.pad(8);
  write_page(m, out, 15);  // fills the buffer up to 23: no room for the pad
  EXPECT_FALSE(m.page_start());
  EXPECT_TRUE(
      reports.has_error(-11, "RstWriteTIFFMultiPageManager::page_start() - can't seek forward."));
}

}  // namespace
