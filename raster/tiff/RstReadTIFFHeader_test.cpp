/*
 * Builds small TIFF files in memory and reads them through the three ways in: one page, all pages,
 * or an IFD at an offset. The cases cover page selection, what counts as a TIFF file, SubIFD
 * trees, and damage in chains and directories. Where a RstTestReportScope is set, reported errors
 * are collected for checking; where none is set, a reported error would surface as an exception.
 */
#include "raster/tiff/RstReadTIFFHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/testing/TiffTestRead.h"

namespace {

// Pages of widths 10, 20, 30, ... chained in order.
TiffTestFile pages(size_t n, bool big = false) {
  TiffTestFile f(big);
  for (size_t i = 0; i < n; ++i) f.add_ifd(tiff_test_page(8, static_cast<uint32_t>(10 * (i + 1))));
  for (size_t i = 0; i + 1 < n; ++i) f.link(i, i + 1);
  return f;
}

TEST(RstReadTIFFHeaderTest, ReadsThePageAskedFor) {
  struct Case {
    uint32_t page;
    int status;
    uint32_t width;
  };
  // Page 0 means the first page. Page 4 and the largest page number lie behind the end of the
  // chain, so they give -206 with no field read and no report.
  const Case cases[] = {{0, 1, 10}, {1, 1, 10},   {2, 1, 20},
                        {3, 1, 30}, {4, -206, 0}, {0xFFFFFFFF, -206, 0}};
  for (bool big : {false, true}) {
    TiffTestRead file(pages(3, big).bytes());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.page) + (big ? " MM" : " II"));
      RstTestReportScope reports;
      auto h = file.page(c.page);
      EXPECT_EQ(h->status, c.status);
      EXPECT_EQ(h->image_width, c.width);
      EXPECT_TRUE(reports.messages().empty());
      // Holds for the missing pages too, because read_page stores the byte order before it follows
      // the chain.
      EXPECT_EQ(h->byte_order, big ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian);
    }
  }
}

// The magic word is read but not compared, so 43 and 0 both pass. A mixed byte-order word or a
// header cut short gives -12, and none of these cases reports anything.
TEST(RstReadTIFFHeaderTest, ImageFileHeaderDecidesWhatIsATIFFFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> start;
    int status;
  };
  const Case cases[] = {
      {"magic 43", {'I', 'I', 43, 0}, 1},
      {"magic 0", {'I', 'I', 0, 0}, 1},
      {"MI", {'M', 'I', 0, 42}, -12},
      {"one byte", {'I'}, -12},
      {"cut in the magic", {'I', 'I', 42}, -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = pages(1).bytes();
    std::copy(c.start.begin(), c.start.end(), bytes.begin());
    // Starts shorter than four bytes stand for a truncated file; the four-byte ones only overwrite
    // the beginning of a whole one.
    if (c.start.size() < 4) bytes.resize(c.start.size());
    TiffTestRead file(bytes);
    RstTestReportScope reports;
    EXPECT_EQ(file.page(1)->status, c.status);
    EXPECT_TRUE(reports.messages().empty());
  }
}

// The file header itself is good, so the answer is -206 and not -12, and asking for page 2 ends
// the same way as there is no chain to follow.
TEST(RstReadTIFFHeaderTest, FirstIFDOffsetZeroHasNoPage) {
  TiffTestFile f = pages(1);
  f.set_first(0);
  TiffTestRead file(f.bytes());
  EXPECT_EQ(file.page(1)->status, -206);
  EXPECT_EQ(file.page(2)->status, -206);
}

// The following pages do not read the file header again; they must get their byte order from the
// first page.
TEST(RstReadTIFFHeaderTest, AllPagesChainThroughNext) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    TiffTestRead file(pages(3, big).bytes());
    auto h = file.all();
    EXPECT_EQ(h->status, 1);
    std::vector<uint32_t> widths;
    for (RstReadTIFFHeaderBase* p = h.get(); p != nullptr; p = p->next()) {
      widths.push_back(p->tiff_header().image_width);
      EXPECT_EQ(p->tiff_header().byte_order, h->byte_order);
    }
    EXPECT_EQ(widths, (std::vector<uint32_t>{10, 20, 30}));
  }
}

TEST(RstReadTIFFHeaderTest, SubIFDsGetHeadersOfTheirOwn) {
  TiffTestFile f;
  f.add_ifd(tiff_test_page(8, 10));
  f.add_ifd(tiff_test_page(8, 20));
  f.add_ifd(tiff_test_page(8, 30));
  f.entry(0, 330) = {330, 13, {0, 0}};
  // The entry is put in with two placeholders first, so the offsets are asked for once the
  // directory has its final shape.
  f.entry(0, 330).values = {f.ifd_offset(1), f.ifd_offset(2)};
  TiffTestRead file(f.bytes());
  for (bool with : {true, false}) {
    SCOPED_TRACE(with);
    auto h = file.page(1, 3, with);
    // Without SubIFD reading the vector stays empty, although the page names two offsets.
    ASSERT_EQ(h->sub_headers().size(), with ? 2u : 0u);
    if (with) {
      EXPECT_EQ(h->sub_headers()[0]->tiff_header().image_width, 20u);
      EXPECT_EQ(h->sub_headers()[1]->tiff_header().image_width, 30u);
    }
  }
}

// Damaged chains and trees end with an error, never looping or recursing
// without bound.
TEST(RstReadTIFFHeaderTest, LoopsAndDeepTreesEndWithAnError) {
  const std::string loop =
      "RstReadTIFFHeaderBase::read() - an IFD offset points back to an IFD read before.";
  struct ChainCase {
    const char* name;
    size_t pages;    // in the chain, the last linked back to
    size_t back_to;  // this page
  };
  for (const ChainCase& c :
       {ChainCase{"last page back to the first", 3, 0}, ChainCase{"IFD pointing at itself", 1, 0},
        ChainCase{"third page back to the second", 3, 1}}) {
    SCOPED_TRACE(c.name);
    TiffTestFile f = pages(c.pages);
    f.link(c.pages - 1, c.back_to);
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.all();
    size_t read = 0;
    for (RstReadTIFFHeaderBase* p = h.get(); p != nullptr; p = p->next()) ++read;
    // The offset that points back is refused before a header is made for it, so each page appears
    // once in the chain.
    EXPECT_EQ(read, c.pages);
    EXPECT_TRUE(reports.has_error(-13, loop));
    // Looking for a page beyond the loop must end as well: for three pages, page 5 passes all
    // three, meets the visited offset and gives -206.
    EXPECT_EQ(file.page(static_cast<uint32_t>(c.pages + 2))->status, -206);
  }
  {
    SCOPED_TRACE("SubIFD pointing at its parent");
    TiffTestFile f;
    f.add_ifd(tiff_test_page(8));
    f.add_ifd(tiff_test_page(8));
    f.entry(0, 330) = {330, 4, {0}};
    f.entry(1, 330) = {330, 4, {0}};
    f.entry(0, 330).values = {f.ifd_offset(1)};
    f.entry(1, 330).values = {f.ifd_offset(0)};
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.page(1);
    ASSERT_EQ(h->sub_headers().size(), 1u);
    ASSERT_NE(h->sub_headers()[0], nullptr);
    EXPECT_EQ(h->sub_headers()[0]->sub_headers().size(), 1u);
    // The child names its parent, which this walk has already read, so the slot exists but holds
    // no header.
    EXPECT_EQ(h->sub_headers()[0]->sub_headers()[0], nullptr);
    EXPECT_TRUE(reports.has_error(-13, loop));
  }
  {
    SCOPED_TRACE("SubIFDs nested deeper than any page needs");
    TiffTestFile f;
    // 18 IFDs make a page with 17 levels below it. Levels 1 to 16 get headers, and the header at
    // level 16 keeps an empty slot for the last one.
    const size_t n = RstReadTIFFHeaderBase::kMaxSubIFDDepth + 2;
    for (size_t i = 0; i < n; ++i) f.add_ifd(tiff_test_page(8));
    for (size_t i = 0; i + 1 < n; ++i) f.entry(i, 330) = {330, 4, {0}};
    for (size_t i = 0; i + 1 < n; ++i) f.entry(i, 330).values = {f.ifd_offset(i + 1)};
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.page(1);
    size_t depth = 0;
    for (const RstReadTIFFHeaderBase* p = h.get(); !p->sub_headers().empty() && p->sub_headers()[0];
         p = p->sub_headers()[0].get()) {
      ++depth;
    }
    EXPECT_EQ(depth, RstReadTIFFHeaderBase::kMaxSubIFDDepth);
    EXPECT_TRUE(reports.has_error(-13, "RstReadTIFFHeaderBase::read() - SubIFDs nest too deep."));
  }
}

// No report scope is set here, so the error for the repeated offset leaves all() as a thrown
// RstStatus.
TEST(RstReadTIFFHeaderTest, DefaultObserverEndsALoopingChainWithTheException) {
  TiffTestFile f = pages(2);
  f.link(1, 0);
  TiffTestRead file(f.bytes());
  EXPECT_THROW(file.all(), RstStatus);
}

TEST(RstReadTIFFHeaderTest, UnreadableIFDRefusesThePage) {
  struct Case {
    const char* name;
    std::vector<TiffTestEntry> entries;
  };
  std::vector<TiffTestEntry> past_end = tiff_test_page(8);
  // Two LONG values take 8 bytes and can't sit in the entry, so the field is an offset, here far
  // past the end of the small file.
  tiff_test_set(past_end, {273, 4, {8, 8}, -1, 0x7FFFFFF0});
  const Case cases[] = {
      {"value past the end of the file", past_end},
      {"1025 entries", std::vector<TiffTestEntry>(1025, TiffTestEntry{256, 3, {1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffTestFile f;
    f.add_ifd(c.entries);
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.page(1);
    // Both cases fail while the directory itself is read, which is what turns the status to -11
    // instead of keeping the page.
    EXPECT_EQ(h->status, -11);
    EXPECT_TRUE(reports.has_error(-11, "RstReadTIFFHeaderBase::read() - can't read the IFD."));
  }
}

// read_tree reports an unreadable directory only at depth 0. Here the failure is recorded in the
// SubIFD header alone, and the page keeps status 1 with no exception.
TEST(RstReadTIFFHeaderTest, UnreadableSubIFDLeavesItsPageReadable) {
  TiffTestFile f;
  f.add_ifd(tiff_test_page(8));
  f.entry(0, 330) = {330, 4, {0x7FFFFFF0}};
  TiffTestRead file(f.bytes());
  auto h = file.page(1);
  EXPECT_EQ(h->status, 1);
  ASSERT_EQ(h->sub_headers().size(), 1u);
  EXPECT_EQ(h->sub_headers()[0]->tiff_header().status, -11);
}

// The directory can be read, but no reader takes tag 700. The read therefore counts as failed
// without touching the status: the width survives, while the valid SubIFD offset is not followed.
TEST(RstReadTIFFHeaderTest, UnknownTagKeepsThePageButSkipsItsSubIFDs) {
  TiffTestFile f;
  f.add_ifd(tiff_test_page(8));
  f.add_ifd(tiff_test_page(8));
  f.entry(0, 700) = {700, 1, {1}};
  f.entry(0, 330) = {330, 4, {0}};
  f.entry(0, 330).values = {f.ifd_offset(1)};
  TiffTestRead file(f.bytes());
  RstTestReportScope reports;
  auto h = file.page(1);
  EXPECT_EQ(h->status, 1);
  EXPECT_EQ(h->image_width, 64u);
  EXPECT_TRUE(h->sub_headers().empty());
  EXPECT_TRUE(reports.messages().empty());
}

// This way in never looks at the image file header, so the byte order has to come with the offset;
// a big-endian file shows that it is applied.
TEST(RstReadTIFFHeaderTest, ReadsTheIFDAtAnOffset) {
  TiffTestFile f = pages(2, true);
  TiffTestRead file(f.bytes());
  auto h = file.at(f.ifd_offset(1));
  EXPECT_EQ(h->status, 1);
  EXPECT_EQ(h->image_width, 20u);
  EXPECT_EQ(h->byte_order, RstTIFFTypes::kBigEndian);
}

TEST(RstReadTIFFHeaderTest, StripRows) {
  struct Case {
    const char* name;
    std::vector<TiffTestEntry> extra;
    std::vector<uint32_t> rows;
  };
  // Both ways must agree on 250 rows: the first case copies the counts from tag 559, the second
  // works them out from 100 rows per strip, which leaves 50 for the third.
  const Case cases[] = {
      {"StripRowCounts", {{559, 4, {100, 100, 50}}}, {100, 100, 50}},
      {"RowsPerStrip", {}, {100, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TiffTestEntry> entries = tiff_test_page(8, 8, 250);
    tiff_test_set(entries, {273, 4, {8, 8, 8}});
    tiff_test_set(entries, {279, 4, {1, 1, 1}});
    tiff_test_set(entries, {278, 3, {100}});
    for (const TiffTestEntry& e : c.extra) tiff_test_set(entries, e);
    TiffTestFile f;
    f.add_ifd(entries);
    TiffTestRead file(f.bytes());
    auto h = file.page(1);
    std::vector<uint32_t> rows;
    ASSERT_TRUE(h->strip_rows(rows));
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
