/*
 * Checks the getters for the cover page inputs and the two functions that let go of the PDEV's fax
 * block. Most tests start from an empty test PDEV, then hang a built block on it or set items, and
 * compare the record that comes back; the paper tests use a test fax printer with driver data
 * compiled for the case. Much of the attention goes to texts that fill their field without a
 * terminator, where a reader must stop at the field's end. Blocks are tracked memory, so a test
 * that builds one also has to release it.
 */
#include "driver/job/FaxRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/job/Fax.h"
#include "driver/job/testing/FaxTestPrinter.h"
#include "driver/settings/base/PsMem.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes no terminator, so a text ends only where the buffer around it is already zero. That is
// also what lets a test fill a field to its last byte. The caller must make sure that the text
// fits.
void PutText(BYTE* at, const std::u16string& text) {
  std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
}

// A destination entry: kind, fax number, line type and the two texts.
Bytes Entry(WORD kind, const std::u16string& number, WORD lineType = 1,
            const std::u16string& name = u"", const std::u16string& company = u"") {
  // Zero-filled, so that short texts end by themselves and unused bytes compare equal. A name of
  // more than 41 characters would run into the company field.
  Bytes e(kFaxRecordSize, 0);
  std::memcpy(&e[kFaxEntryKind], &kind, 2);
  PutText(&e[kFaxEntryNumber], number);
  std::memcpy(&e[kFaxEntryLineType], &lineType, 2);
  PutText(&e[kFaxEntryName], name);
  PutText(&e[kFaxEntryCompany], company);
  return e;
}

// A tracked fax block of the job's two texts and the entries in list order.
void* Block(const std::u16string& text1, const std::u16string& text2,
            const std::vector<Bytes>& entries) {
  Bytes texts(kFaxJobTextsSize, 0);
  PutText(texts.data(), text1);
  // Offsets here count from the first text and not from the start of the block. The first text
  // takes 82 bytes, so the second starts at 82, which is byte 18 + 82 = 100 of the finished
  // header.
  PutText(texts.data() + 82, text2);
  std::vector<const void*> records;
  // Only pointers are collected, so the entries must stay alive until the block is built.
  for (const Bytes& e : entries) records.push_back(e.data());
  void* block = nullptr;
  DWORD size = 0;
  // Success is 1 here, unlike the 0 of the getters. The block then belongs to the caller, who
  // hands it to a PDEV or frees it.
  EXPECT_EQ(FaxBlockBuild(texts.data(), records.data(), static_cast<DWORD>(records.size()), &block,
                          &size),
            1);
  return block;
}

TEST(FaxBlockHandle, ClearForgetsAndFreeReleasesTheBlock) {
  auto t = pdev_test::MakeEmptyPdev();
  // Taken after the PDEV is made, so the comparisons below count only the blocks this test builds.
  const LONG live = PsMemLiveCount();
  t->pdev.job.fax.faxBlock = Block(u"a", u"b", {Entry(2, u"1")});
  EXPECT_EQ(PsMemLiveCount(), live + 1);
  EXPECT_EQ(FaxFreeBlock(&t->pdev), 0);
  EXPECT_EQ(t->pdev.job.fax.faxBlock, nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
  EXPECT_EQ(FaxFreeBlock(&t->pdev), 0);  // nothing left to free

  // The pointer is kept aside because FaxClearBlock drops the PDEV's only reference; without it
  // the block could not be freed at the end.
  void* kept = Block(u"a", u"b", {});
  t->pdev.job.fax.faxBlock = kept;
  EXPECT_EQ(FaxClearBlock(&t->pdev), 0);
  EXPECT_EQ(t->pdev.job.fax.faxBlock, nullptr);
  EXPECT_EQ(PsMemLiveCount(), live + 1);  // the block is forgotten, not freed
  PsMemFree(kept, "test", __LINE__);
  EXPECT_EQ(FaxClearBlock(nullptr), -1);
  EXPECT_EQ(FaxFreeBlock(nullptr), -1);
}

TEST(FaxGetDestination, CopiesTheEntryAndTheJobTextsWithinTheirFields) {
  auto t = pdev_test::MakeEmptyPdev();
  // The first text fills its 82 bytes without a terminator; the second is
  // cut at the block's 1442-byte header.
  const std::u16string full(41, u'x');
  const std::u16string message(671, u'm');
  const Bytes first = Entry(2, u"0123", 2, u"Ann", u"Works");
  const Bytes second = Entry(1, u"999");
  t->pdev.job.fax.faxBlock = Block(full, message, {first, second});
  std::vector<Bytes> stored;  // in the block's own order
  for (DWORD i = 0; i < 2; ++i) {
    FaxDestinationRecord r;
    ASSERT_EQ(FaxGetDestination(&t->pdev, i, &r), 0);
    stored.emplace_back(r.entry, r.entry + kFaxRecordSize);
    EXPECT_EQ(std::u16string(r.headerText1), std::u16string(40, u'x'));
    EXPECT_EQ(std::u16string(r.headerText2), std::u16string(670, u'm'));
  }
  // The entry given last is found at index 0. Callers must not expect the index to follow the
  // order in which the entries were passed.
  EXPECT_TRUE((stored == std::vector<Bytes>{second, first}));
  FaxDestinationRecord r;
  // With two entries, index 2 is the first one that does not exist.
  EXPECT_EQ(FaxGetDestination(&t->pdev, 2, &r), -1);
  EXPECT_EQ(FaxGetDestination(&t->pdev, 0, nullptr), -1);
  FaxFreeBlock(&t->pdev);
  // FaxFreeBlock also cleared the pointer in the PDEV, so this is the case of a missing block and
  // not a read of freed memory.
  EXPECT_EQ(FaxGetDestination(&t->pdev, 0, &r), -1);
  EXPECT_EQ(FaxGetDestination(nullptr, 0, &r), -1);
}

TEST(FaxEntryText, ReadsNoFurtherThanItsFieldAndTheEntry) {
  FaxDestinationRecord r{};
  // Every 16-bit character becomes 'z', so the entry holds no terminator at all and only the
  // limits can end a read.
  for (std::size_t i = 0; i < kFaxRecordSize; i += 2) r.entry[i] = 'z';
  WCHAR out[300];
  FaxEntryText(&r, kFaxEntryName, 41, out, 300);
  EXPECT_EQ(std::u16string(out), std::u16string(41, u'z'));
  FaxEntryText(&r, kFaxEntryCompany, 1000, out, 300);
  // Of the 1000 characters asked for, the entry has (742 - 344) / 2 = 199 left.
  EXPECT_EQ(std::u16string(out), std::u16string((kFaxRecordSize - kFaxEntryCompany) / 2, u'z'));
  FaxEntryText(&r, kFaxEntryNumber, 129, out, 10);
  // Here the output is the tightest limit: ten places hold nine characters and the terminator.
  EXPECT_EQ(std::u16string(out), std::u16string(9, u'z'));
  FaxEntryText(&r, kFaxRecordSize - 1, 10, out, 10);  // no whole character left
  EXPECT_EQ(std::u16string(out), u"");
  EXPECT_EQ(FaxEntryWord(&r, kFaxRecordSize - 1), 0);
}

TEST(FaxGetJobRecord, TheCommonTextNeedsTwoDestinations) {
  struct Case {
    ULONGLONG item379;
    ULONGLONG destinations;
    WORD common;
  };
  // Item 379 counts from two destinations on: set to 1 it gives 0 for one or no destination and 1
  // for two or five. Set to 0 it stays 0 even with two.
  for (const Case& c :
       {Case{1, 1, 0}, Case{1, 2, 1}, Case{1, 5, 1}, Case{0, 2, 0}, Case{1, 0, 0}}) {
    SCOPED_TRACE(c.destinations);
    auto t = pdev_test::MakeEmptyPdev();
    ASSERT_EQ(t->set(379, c.item379), 0);
    ASSERT_EQ(t->set(380, c.destinations), 0);
    ASSERT_EQ(t->set(1804, 3), 0);
    ASSERT_EQ(t->set(1807, 2), 0);
    ASSERT_EQ(t->set(1808, 1), 0);
    ASSERT_EQ(t->set(1809, 1), 0);
    ASSERT_EQ(t->setText(1805, u"12"), 0);
    ASSERT_EQ(t->setText(1806, u"All branches"), 0);
    ASSERT_EQ(t->setText(1820, u"Head office"), 0);
    ASSERT_EQ(t->setText(1821, u"1 Main Street"), 0);
    ASSERT_EQ(t->setText(1822, u"555 0100"), 0);
    ASSERT_EQ(t->setText(1823, u"555 0199"), 0);
    FaxJobRecord r;
    ASSERT_EQ(FaxGetJobRecord(&t->pdev, &r), 0);
    EXPECT_EQ(r.commonText, c.common);
    // The value is passed on as stored and not reduced to 0 or 1; choosing the variant is left to
    // the user of the record.
    EXPECT_EQ(r.layoutVariant, 3);
    EXPECT_EQ(r.mark1807, 2);
    EXPECT_EQ(r.mark1808, 1);
    EXPECT_EQ(r.prefixSwitch, 1);
    EXPECT_EQ(std::u16string(r.pageCount), u"12");
    EXPECT_EQ(std::u16string(r.commonName), u"All branches");
    EXPECT_EQ(std::u16string(r.senderName), u"Head office");
    EXPECT_EQ(std::u16string(r.senderAddress), u"1 Main Street");
    EXPECT_EQ(std::u16string(r.senderPhone), u"555 0100");
    EXPECT_EQ(std::u16string(r.senderFax), u"555 0199");
  }
  FaxJobRecord r;
  EXPECT_EQ(FaxGetJobRecord(nullptr, &r), -1);
}

TEST(FaxGetJobRecord, ATextFillingItsFieldIsCutWithinIt) {
  auto t = pdev_test::MakeEmptyPdev();
  // Written straight into the settings buffer: five characters, no room
  // for a terminator in the 10-byte field of item 1805.
  const SettingItemDef* row = ItemFindRow(1805);
  ASSERT_NE(row, nullptr);
  auto* settings = reinterpret_cast<BYTE*>(&t->pdev.settings);
  // Item offsets count from the end of the driver's DEVMODE part, so its size is added to reach
  // the field.
  PutText(settings + kDriverDevmodeSize + row->offset, u"12345");
  // A reader that ran past the 10-byte field would pick this up as a sixth character. The expected
  // text is shorter still, because the five places of pageCount include the terminator.
  settings[kDriverDevmodeSize + row->offset + 10] = 'x';  // the next field
  FaxJobRecord r;
  ASSERT_EQ(FaxGetJobRecord(&t->pdev, &r), 0);
  EXPECT_EQ(std::u16string(r.pageCount), u"1234");
}

TEST(FaxGetDialPrefixes, ReadsThePrefixOfEachLineType) {
  auto t = pdev_test::MakeEmptyPdev();
  // Item 4629 belongs to line type 2 and item 4631 to line type 1, so the lower item number goes
  // with the higher line type. The two different texts would reveal a swap.
  ASSERT_EQ(t->setText(4629, u"0"), 0);
  ASSERT_EQ(t->setText(4631, u"9,"), 0);
  FaxDialPrefixes p;
  ASSERT_EQ(FaxGetDialPrefixes(&t->pdev, &p), 0);
  EXPECT_EQ(std::u16string(p.lineType2), u"0");
  EXPECT_EQ(std::u16string(p.lineType1), u"9,");
  t->pdev.deviceBlock = nullptr;
  EXPECT_EQ(FaxGetDialPrefixes(&t->pdev, &p), -1);
  EXPECT_EQ(FaxGetDialPrefixes(nullptr, &p), -1);
}

TEST(FaxGetCoverPaper, EachMarginGoesToItsOwnWord) {
  fax_test::FaxPrinter printer;
  // Size 2100 x 2970, smallest 2000 x 2901, margins left 31, top 32,
  // right 33, bottom 34.
  ASSERT_TRUE(printer.UseCompiled("",
                                  "size 1 2100 2970\nsize 2 2000 2901\nsize 3 31 32 33 34\n"
                                  "paper 9 \"A4\" size=1 range=2 margin=3 code=9\n"));
  JobPaperGeometry g{};
  ASSERT_EQ(FaxGetCoverPaper(printer.pdev(), &g), 0);
  EXPECT_EQ(g.paperId, 9);
  EXPECT_EQ(g.width, 2100);
  EXPECT_EQ(g.height, 2970);
  EXPECT_EQ(g.printableWidth, 2000);
  EXPECT_EQ(g.printableHeight, 2901);
  EXPECT_EQ(g.printableX, 50);  // (100 + 1) / 2
  EXPECT_EQ(g.printableY, 35);  // (69 + 1) / 2
  EXPECT_EQ(g.zero1, 0);
  EXPECT_EQ(g.zero2, 0);
  EXPECT_EQ(g.marginLeft, 31);
  EXPECT_EQ(g.marginRight, 33);
  EXPECT_EQ(g.marginTop, 32);
  EXPECT_EQ(g.marginBottom, 34);
}

TEST(FaxGetCoverPaper, FailsWithoutPaperNineOrDriverData) {
  fax_test::FaxPrinter printer;
  JobPaperGeometry g{};
  // Reading the installed model first shows that the printer works, so the next failure comes from
  // the replaced driver data, which has paper 8 but no paper 9.
  EXPECT_EQ(FaxGetCoverPaper(printer.pdev(), &g), 0);  // the fax model's A4
  EXPECT_EQ(g.width, 2100);
  EXPECT_EQ(g.marginTop, 42);
  ASSERT_TRUE(
      printer.UseCompiled("", "size 1 2100 2970\npaper 8 \"A3\" size=1 range=1 margin=1\n"));
  EXPECT_EQ(FaxGetCoverPaper(printer.pdev(), &g), -1);
  auto t = pdev_test::MakeEmptyPdev();  // no printer
  EXPECT_EQ(FaxGetCoverPaper(&t->pdev, &g), -1);
  EXPECT_EQ(FaxGetCoverPaper(printer.pdev(), nullptr), -1);
}

}  // namespace
