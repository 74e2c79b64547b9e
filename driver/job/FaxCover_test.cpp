/*
 * Runs the cover page steps against a test fax printer and compares what they hand on with bytes
 * the tests work out themselves. The fixture puts Record in place of the page-data writer, so a
 * test prepares items, driver data or a form file, runs a step and then looks at g_pieces. Setting
 * g_failFrom makes the writer fail at a chosen call. Both globals outlive a test, so SetUp resets
 * them, and TearDown puts the former writer back. The last test works without the fixture and lets
 * the bytes reach the job store.
 */
#include "driver/job/FaxCover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/job/FaxStream.h"
#include "driver/job/JobData.h"
#include "driver/job/testing/FaxTestPrinter.h"
#include "driver/job/testing/JobChannelTest.h"
#include "platform/files/files.h"
#include "platform/text/code_page.h"

namespace {

using Bytes = std::vector<BYTE>;

// What the steps handed on, piece by piece; the writer fails from call
// `failFrom` on (0: never).
std::vector<Bytes> g_pieces;
std::size_t g_failFrom = 0;

// Copies the bytes, so the pieces can still be compared after the step has returned. A refused
// piece is recorded too, which makes g_pieces.size() the number of calls since the last clear:
// with g_failFrom 1 the first call already answers -1.
int Record(RmPdev*, DWORD length, const void* bytes) {
  const auto* b = static_cast<const BYTE*>(bytes);
  g_pieces.emplace_back(b, b + length);
  return g_failFrom != 0 && g_pieces.size() >= g_failFrom ? -1 : 0;
}

class FaxCoverTest : public testing::Test {
 protected:
  void SetUp() override {
    // Code page 932 mixes one-byte and two-byte characters, so the length of a text in bytes can
    // differ from its length in characters.
    platform::set_ansi_code_page(932);
    platform::set_oem_code_page(932);
    g_pieces.clear();
    g_failFrom = 0;
    previous_ = FaxSetPageDataWriterForTest(Record);
  }
  void TearDown() override { FaxSetPageDataWriterForTest(previous_); }

  std::string FormPath() const { return printer_.folder() + "/KRTF30CV.FRM"; }
  Bytes WriteForm(std::size_t size) const {
    Bytes form(size);
    // The term i * 7 alone repeats after 256 bytes, and 16384 is a multiple of 256, so a piece
    // read from the wrong place could look right. Adding i / 251 breaks the repetition: byte 0 is
    // 0, byte 256 is 1 and byte 16384 is 65.
    for (std::size_t i = 0; i < size; ++i) form[i] = static_cast<BYTE>(i * 7 + i / 251);
    // Truncating lets a short form replace a longer one from an earlier case. The stream closes
    // when the function returns, so the form is complete on disk before a step opens it.
    std::ofstream out(FormPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(form.data()), static_cast<std::streamsize>(size));
    return form;
  }

  fax_test::FaxPrinter printer_;
  FaxPageDataWriter previous_ = nullptr;
};

TEST_F(FaxCoverTest, TheModelsStoredFormIsCopiedWhole) {
  std::ifstream in(std::string(KRT_MODEL_DIR) + "/KRTF30CV.FRM", std::ios::binary);
  const Bytes form((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(form.empty());
  EXPECT_EQ(JobPutCoverFormFile(printer_.pdev()), 0);
  // A single piece is expected, which holds only while the model's form is no larger than
  // kFaxFormChunkBytes.
  EXPECT_EQ(g_pieces, std::vector<Bytes>{form});
}

TEST_F(FaxCoverTest, AStoredFormGoesOnInPiecesOf16384Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> pieces;
  };
  // 40000 is two full pieces and 7232 bytes. 16384 must not be followed by an empty piece, 16385
  // leaves one byte over, 511 stays just below a single read, and an empty form succeeds without
  // any write.
  const Case cases[] = {
      {40000, {16384, 16384, 7232}}, {16384, {16384}}, {16385, {16384, 1}}, {511, {511}}, {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    g_pieces.clear();
    const Bytes form = WriteForm(c.size);
    EXPECT_EQ(JobPutCoverFormFile(printer_.pdev()), 0);
    std::vector<std::size_t> sizes;
    Bytes joined;
    for (const Bytes& p : g_pieces) {
      sizes.push_back(p.size());
      joined.insert(joined.end(), p.begin(), p.end());
    }
    EXPECT_EQ(sizes, c.pieces);
    EXPECT_TRUE(joined == form);
  }
}

TEST_F(FaxCoverTest, AfterAFailedWriteTheFormIsReadButNotWritten) {
  WriteForm(40000);
  g_failFrom = 1;
  EXPECT_EQ(JobPutCoverFormFile(printer_.pdev()), -1);
  // The form would fill three pieces, so a count of one shows that the writer was not called again
  // after its failure.
  EXPECT_EQ(g_pieces.size(), 1u);
  // The form was read to its end and closed: it opens again at once (it is
  // opened without sharing).
  const HANDLE again = FaxCoverFormOpen(printer_.pdev());
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(FaxCoverTest, TheStoredFormIsReadOnlyFromTheDriverFolder) {
  struct Case {
    const char* name;
    std::string field28;
  };
  // A file the names could reach, outside the driver folder.
  std::ofstream(printer_.root() + "/outside.frm") << "not a form of the driver";
  const Case cases[] = {
      {"no field 28", ""},
      {"an empty name", "field 28 text \"\"\n"},
      {"a parent folder", "field 28 text \"..\\\\..\\\\outside.frm\"\n"},
      {"a forward path", "field 28 text \"../../outside.frm\"\n"},
      {"a drive", "field 28 text \"C:outside.frm\"\n"},
      {"a missing file", "field 28 text \"NOFORM.FRM\"\n"},
  };
  // The model's own form would open, so each case swaps in driver data with its own field 28
  // before trying. Both the open and the whole step must fail, and nothing may have been handed
  // on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_pieces.clear();
    ASSERT_TRUE(printer_.UseCompiled(c.field28, ""));
    EXPECT_EQ(FaxCoverFormOpen(printer_.pdev()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(JobPutCoverFormFile(printer_.pdev()), -1);
    EXPECT_TRUE(g_pieces.empty());
  }
  EXPECT_EQ(FaxCoverFormOpen(nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(JobPutCoverFormFile(nullptr), -1);
}

TEST_F(FaxCoverTest, FormReadsCountTheBytesAndCloseAtTheEnd) {
  const Bytes form = WriteForm(1300);
  const HANDLE file = FaxCoverFormOpen(printer_.pdev());
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Opened without sharing: a second open fails while it is open.
  EXPECT_EQ(FaxCoverFormOpen(printer_.pdev()), INVALID_HANDLE_VALUE);
  Bytes got(1300);
  // 1000 is more than one read of kFaxFormReadBytes, so the count has to add up several reads,
  // such as 512 and 488. The next call asks for 1000 again but finds only the remaining 300, which
  // is a short count and not an error.
  EXPECT_EQ(FaxCoverFormRead(file, 1000, got.data()), 1000);
  EXPECT_EQ(FaxCoverFormRead(file, 1000, got.data() + 1000), 300);
  EXPECT_TRUE(got == form);
  EXPECT_EQ(FaxCoverFormRead(file, 1000, got.data()), 0);  // and closed
  // Because the file is opened without sharing, this open can succeed only if the read that
  // answered 0 closed the handle.
  const HANDLE again = FaxCoverFormOpen(printer_.pdev());
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FaxCoverFormRead(again, 10, nullptr), -1);  // and closed
  EXPECT_EQ(FaxCoverFormRead(INVALID_HANDLE_VALUE, 10, got.data()), -1);
}

TEST_F(FaxCoverTest, TheFormNameStepHandsOnTheEgRecord) {
  ASSERT_EQ(printer_.test().setText(378, u"C:\\Forms\\Cover.frm"), 0);
  EXPECT_EQ(JobPutCoverFormName(printer_.pdev()), 0);
  ASSERT_EQ(g_pieces.size(), 1u);
  EXPECT_EQ(g_pieces[0].size(), 5u + 29);
  // The folder and the extension are left out of the record: of the full path only "Cover" is
  // expected, starting at byte 4.
  EXPECT_EQ(std::string(g_pieces[0].begin() + 4, g_pieces[0].begin() + 9), "Cover");
  g_pieces.clear();
  ASSERT_EQ(printer_.test().setText(378, u""), 0);
  EXPECT_EQ(JobPutCoverFormName(printer_.pdev()), -1);
  EXPECT_TRUE(g_pieces.empty());
  EXPECT_EQ(JobPutCoverFormName(nullptr), -1);
}

TEST_F(FaxCoverTest, TheTextStepHandsOnTheBytesItWrote) {
  fax_test::Labels labels;
  FaxDestinationRecord destination{};
  const WORD kind = 2;
  // The kind must differ from kFaxDestinationNoNumber (1) for the destination to count as one with
  // a fax number. The number needs no terminator of its own, since the rest of the entry is zero.
  std::memcpy(destination.entry + kFaxEntryKind, &kind, 2);
  const std::u16string number = u"0123";
  std::memcpy(destination.entry + kFaxEntryNumber, number.data(), number.size() * 2);
  ASSERT_EQ(printer_.test().setText(1820, u"\u65e5\u672c office"), 0);
  EXPECT_EQ(JobPutCoverText(printer_.pdev(), &destination), 0);
  ASSERT_EQ(g_pieces.size(), 1u);

  FaxJobRecord job{};
  FaxDialPrefixes prefixes{};
  JobPaperGeometry paper{};
  ASSERT_EQ(FaxGetJobRecord(printer_.pdev(), &job), 0);
  ASSERT_EQ(FaxGetDialPrefixes(printer_.pdev(), &prefixes), 0);
  const int size = FaxStreamSize(&destination, &job, &prefixes);
  Bytes stream(static_cast<std::size_t>(size));
  const int length = FaxWriteTextStream(&destination, &job, &prefixes, printer_.pdev(), &paper,
                                        stream.data(), static_cast<DWORD>(size));
  ASSERT_GT(length, 0);
  ASSERT_LT(length, size);  // the estimate counts 5 bytes for each byte of a line
  // The buffer has the estimated size, so it is cut to the written length before comparing.
  // Equality then also shows that the step hands on the written count and not the estimate.
  stream.resize(static_cast<std::size_t>(length));
  EXPECT_TRUE(g_pieces[0] == stream);
}

// Each cause of failure is put right before the next one is set, so that every -1 comes from its
// own cause. The pieces are checked once for the first three cases together, as none of them may
// reach the writer.
TEST_F(FaxCoverTest, AFailedTextStreamHandsOnNothing) {
  FaxDestinationRecord destination{};
  ASSERT_EQ(printer_.test().setText(1820, u"Head\x7f"), 0);  // no width in the font
  EXPECT_EQ(JobPutCoverText(printer_.pdev(), &destination), -1);
  ASSERT_EQ(printer_.test().setText(1820, u"Head office"), 0);
  printer_.test().set(21, 0);  // no resolution
  EXPECT_EQ(JobPutCoverText(printer_.pdev(), &destination), -1);
  printer_.test().set(21, 300);
  // No cover paper in the driver data.
  ASSERT_TRUE(printer_.UseCompiled("field 27 u16 9\n", ""));
  EXPECT_EQ(JobPutCoverText(printer_.pdev(), &destination), -1);
  EXPECT_TRUE(g_pieces.empty());
  EXPECT_EQ(JobPutCoverText(printer_.pdev(), nullptr), -1);
  EXPECT_EQ(JobPutCoverText(nullptr, &destination), -1);
}

// Uses TEST and not the fixture, so Record is not installed and the steps write through
// JobWritePageData.
TEST(FaxCoverSteps, TheJobStoreTakesTheStepsBytesOnceThePageOutputBegan) {
  platform::set_ansi_code_page(932);
  job_test::JobChannel channel;
  ASSERT_EQ(channel.Open(), 0);
  // The fax model beside the channel's printer, for the driver data.
  for (const char* file : fax_test::kFaxModelFiles)
    std::filesystem::copy_file(std::string(KRT_MODEL_DIR) + "/" + file,
                               channel.base().folder() + "/" + file);
  channel.base().Install(u"Fax KRT", "KRTF30.DDD", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE fax = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Fax KRT", &fax, nullptr));
  RmPdev* pdev = channel.pdev();
  // The form file and the cover paper are looked up through the PDEV's printer, so it must be the
  // fax printer before any step runs.
  pdev->printer = fax;
  channel.test().set(20, 300);
  channel.test().set(21, 300);
  ASSERT_EQ(channel.test().setText(378, u"cover.frm"), 0);
  ASSERT_EQ(channel.test().setText(1820, u"Head office"), 0);
  FaxDestinationRecord destination{};
  EXPECT_EQ(JobPutCoverFormName(pdev), 0);
  EXPECT_EQ(JobPutCoverFormFile(pdev), 0);
  EXPECT_EQ(JobPutCoverText(pdev, &destination), 0);
  // Nothing else changes between the two rounds, so the three failures come from the job state
  // alone and show that each step passes the refusal on.
  pdev->job.state.flags = 0;  // before the page output
  EXPECT_EQ(JobPutCoverFormName(pdev), -1);
  EXPECT_EQ(JobPutCoverFormFile(pdev), -1);
  EXPECT_EQ(JobPutCoverText(pdev, &destination), -1);
  ClosePrinter(fax);
}

}  // namespace
