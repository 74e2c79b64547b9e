// Tests of the document events: each event runs on a recording printer
// context over a printer of the monochrome sample model, whose escape sink
// answers as the graphics library does; the escapes, pages, fonts, texts
// and frames it records are checked, and the user details prompt is driven
// by the scripted user agent.
#include "driver/ui/DocEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/testing/SettledFile.h"
#include "driver/settings/ddd/DFile.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UserDetailsDlg.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/modules/resource_file.h"
#include "platform/system/system_info.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

using platform::PrinterCall;

// What the graphics library answers.
struct Library {
  // Points into the fixture's own settings block and is not owned. Answer copies from it at the
  // moment of the escape, so a SetWord made after SetUp still reaches the code under test.
  const void* settings = nullptr;
  AnnotationQuery answer{};
  JobInfoRecord job{};
  // With 0 the start of a page sends the device block after asking. With any other value the tests
  // expect no send.
  DWORD hasBlock = 0;
  // Compared before anything else in Answer, so it overrides the normal reply of that escape. 0
  // leaves all the DRVESC codes answering normally.
  int failEscape = 0;  // this escape fails (-1)
};

// Fixture that ties the recorder to the model printer. The device context calls Answer for its
// escapes, Answer reads library_, and the helpers below read the recorded calls back. A test may
// therefore change library_ after the context exists and see the effect on the next call.
class DocEventTest : public ui_test::ModelSheet {
 protected:
  // The order matters: the model is installed first because the settings pointer and the help copy
  // depend on it. An ASSERT inside InstallModel leaves only that function, hence the explicit
  // check before going on.
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    InstallModel();
    if (HasFatalFailure()) return;
    // The help is a folder tree, so the copy is recursive. The help test needs the topic to be
    // found beside the installed driver files.
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
    library_.settings = s();
    // The lambda holds this, so the context must not outlive the fixture; TearDown deletes it
    // first.
    dc_ = platform::create_recording_printer_dc(
        [this](int escape, const BYTE* in, int inSize, BYTE* out, int outSize) {
          return Answer(escape, in, inSize, out, outSize);
        });
    // Fixed names make the expected texts independent of the machine, for example "alice\desk7".
    platform::set_user_name(u"alice");
    platform::set_computer_name(u"desk7");
  }
  // The name overrides and the user agent belong to the whole process, so they are put back here;
  // otherwise a scripted dialog or a name would leak into the next test. dc_ is whichever context
  // the test created last.
  void TearDown() override {
    DeleteDC(dc_);
    platform::set_user_name(std::nullopt);
    platform::set_computer_name(std::nullopt);
    platform::UserAgent::instance().reset();
    ModelSheet::TearDown();
  }

  // Virtual so that a derived fixture can install an altered model while the rest of SetUp stays
  // the same.
  virtual void InstallModel() { InstallSample("KRTM35.DDD", "KRTM35CM.DDD"); }

  // Replies 1 for success, -1 for failure and 0 for an escape it does not know. The exact size
  // checks are part of the tests: a caller that passes a structure of another size gets -1, and
  // its test fails.
  int Answer(int escape, const BYTE* in, int inSize, BYTE* out, int outSize) {
    if (escape == library_.failEscape) return -1;
    switch (escape) {
      case DRVESC_GET_SETTINGS:
        if (outSize != 4956) return -1;
        std::memcpy(out, library_.settings, 4956);
        return 1;
      case DRVESC_QUERY_ANNOTATIONS:
        if (outSize != 44 || inSize != 4) return -1;
        std::memcpy(out, &library_.answer, 44);
        return 1;
      case DRVESC_GET_JOB_INFO:
        if (outSize != 768) return -1;
        std::memcpy(out, &library_.job, 768);
        return 1;
      case DRVESC_QUERY_DEVICE_BLOCK:
        if (outSize != 4) return -1;
        std::memcpy(out, &library_.hasBlock, 4);
        return 1;
      // Both drawing-mode escapes return the value they were given. That value is 1 to open the
      // mode and 0 to close it, as the expected sequences show.
      case DRVESC_HEADER_FOOTER_DRAWING:
      case DRVESC_ANNOTATION_DRAWING:
        if (inSize != 4 || outSize != 4) return -1;
        std::memcpy(out, in, 4);
        return 1;
      // The sending escapes only have their length checked here. The bytes themselves stay in the
      // recording, and tests fetch them with EscapeInput.
      case DRVESC_SET_JOB_INFO:
        return inSize == 768 ? 1 : -1;
      case DRVESC_SET_DEVICE_BLOCK:
        return inSize == 3504 ? 1 : -1;
      case DRVESC_SET_PAPER_MARGINS:
        return inSize == 10 ? 1 : -1;
      case DRVESC_SET_STAMP_POSITION:
        return inSize == 8 ? 1 : -1;
      default:
        return 0;
    }
  }

  // The escapes recorded, in order.
  std::vector<int> Escapes() const {
    std::vector<int> out;
    for (const PrinterCall& c : platform::printer_calls(dc_))
      if (c.name == "ExtEscape") out.push_back(static_cast<int>(c.args[0]));
    return out;
  }
  // The calls of one name.
  std::vector<PrinterCall> Calls(const std::string& name) const {
    std::vector<PrinterCall> out;
    for (const PrinterCall& c : platform::printer_calls(dc_))
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The names of the calls that are not state calls.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> out;
    for (const PrinterCall& c : platform::printer_calls(dc_)) {
      if (c.name == "ExtEscape") {
        char hex[16];
        // Writes the escape number in hex and, for a 4-byte input, its lowest byte; any other
        // input size gives -1. A DWORD 1 sent with escape 0x5003 becomes "5003:1", and an 8-byte
        // position sent with 0x5004 becomes "5004:-1".
        std::snprintf(hex, sizeof hex, "%X:%d", static_cast<unsigned>(c.args[0]),
                      c.bytes.size() == 4 ? static_cast<int>(c.bytes[0]) : -1);
        out.push_back(hex);
      } else if (c.name == "StartPage" || c.name == "EndPage" || c.name == "TextOutW" ||
                 c.name == "Polygon" || c.name == "Ellipse") {
        out.push_back(c.name);
      }
    }
    return out;
  }
  // Returns the input of the first matching escape only. An empty result means that it was not
  // sent, or was sent without input, so tests use emptiness as "not sent" for escapes that carry
  // data.
  std::vector<BYTE> EscapeInput(int escape) const {
    for (const PrinterCall& c : platform::printer_calls(dc_))
      if (c.name == "ExtEscape" && c.args[0] == escape) return c.bytes;
    return {};
  }

  // A devmode copy's tail carries the default margin, 46, on every side.
  void ExpectDefaultTail() {
    // Without item 387 the call succeeds but leaves the pointer null, and there would be no tail
    // to look at.
    SetWord(387, 1);
    void* copy = nullptr;
    ASSERT_EQ(DocEventMakeDevmodeCopy(printer_, s(), &copy), 1);
    ASSERT_NE(copy, nullptr);
    PaperMarginTail tail{};
    // The tail follows the 2884 bytes of the driver's devmode: one paper id word and four margin
    // words, 10 bytes together. It is copied out rather than cast, which avoids any question of
    // alignment.
    std::memcpy(&tail, static_cast<BYTE*>(copy) + 2884, 10);
    for (WORD m : tail.margins) EXPECT_EQ(m, 46);
    DocEventFreeDevmodeCopy(copy);
  }
  // A failed ASSERT in a void helper ends the helper, not the test that called it. The item number
  // is printed because the callers often loop over several items.
  void SetWord(WORD item, LONG value) { ASSERT_TRUE(DdmWriteInt(item, s(), d(), value)) << item; }
  // Clears the whole run 1296 to 1301 first, so 1298 and 1299 are off in every case and an earlier
  // case leaves nothing behind.
  void JobSwitches(LONG user, LONG computer, LONG date, LONG time) {
    for (WORD item = 1296; item <= 1301; ++item) SetWord(item, 0);
    SetWord(1296, user);
    SetWord(1297, computer);
    SetWord(1300, date);
    SetWord(1301, time);
  }
  // Gives the printer its id, so that its margin store is found, and stores
  // {11, 22, 33, 44} for the paper; once.
  void StoreMargins(WORD paperId) {
    BYTE id[kUsrRegPrnIdSize];
    // An existing id means the margins were stored by an earlier call. A second call in the same
    // test therefore does nothing, even with another paperId.
    if (UsrRegReadPrnId(printer_, id) == 1) return;
    ASSERT_EQ(UsrRegMakePrnId(printer_, id), 1);
    ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
    const LONG stored[4] = {11, 22, 33, 44};
    DddInstance* instance = CdddOpen(printer_);
    ASSERT_NE(instance, nullptr);
    DddWideText key{};
    const int read = DAccessGetRegistryKey(instance->model, 0, &key);
    // Margins are filed under the model's registry key together with the paper id, so the key is
    // read from an opened instance first. Key and instance are released before the result is
    // asserted, so a failure leaks neither.
    const int written = read == 0 ? PpMgnRegWriteMargins(printer_, key.text, paperId, stored) : 0;
    DddFreeText(&key);
    CdddClose(instance);
    ASSERT_EQ(written, kPpMgnOk);
  }
  // Converts the form number in item 8 to the paper id used by the margin store. It returns a
  // value, so it can only use EXPECT; callers check HasFailure afterwards and stop there.
  WORD DefaultPaperId() {
    LONG paper = 0;
    WORD paperId = 0;
    EXPECT_TRUE(DdmReadInt(8, s(), nullptr, &paper));
    EXPECT_EQ(FormToPaperId(printer_, static_cast<DWORD>(paper), &paperId), 1);
    return paperId;
  }
  // An A4 sheet at 600 dpi, 4960 by 7016 pixels, with a page area set in by 100 on each side: 4960
  // - 100 = 4860 and 7016 - 100 = 6916. Only the boxes are set, so the drawing flags keep their
  // values.
  void PageBoxes() {
    library_.answer.areaLeft = 100;
    library_.answer.areaTop = 100;
    library_.answer.areaRight = 4860;
    library_.answer.areaBottom = 6916;
    library_.answer.sheetLeft = 0;
    library_.answer.sheetTop = 0;
    library_.answer.sheetWidth = 4960;
    library_.answer.sheetLength = 7016;
  }

  Library library_;
  // Tests with several cases delete this and create a new one, because a recording grows for as
  // long as its context lives.
  HDC dc_ = nullptr;
};

// ------------------------------------------------------------ devmode copy

TEST_F(DocEventTest, CreateDcCopyCarriesTheTailAndIsFreedOnce) {
  SetWord(387, 1);
  LONG extra = 0, paper = 0;
  ASSERT_TRUE(DdmReadInt(5, s(), nullptr, &extra));
  ASSERT_TRUE(DdmReadInt(8, s(), nullptr, &paper));
  DocEventCreateDcInput input{u"ZN KRT Driver", printer_test::kPrinterName, s(), nullptr};
  void* copy = nullptr;
  // Counts are compared with this starting value rather than with 0, so copies held elsewhere in
  // the process do not disturb the test.
  const int live = DocEventLiveCopies();
  ASSERT_EQ(DocEventDispatch(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof input, &input,
                             sizeof copy, &copy),
            DOCUMENTEVENT_SUCCESS);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DocEventLiveCopies(), live + 1);
  LONG copyExtra = 0;
  ASSERT_TRUE(DdmReadInt(5, copy, nullptr, &copyExtra));
  // The copy's extra size must grow by the 10 bytes of the tail, or anyone who works out the
  // devmode's length from its own fields would cut the tail off.
  EXPECT_EQ(copyExtra, extra + 10);
  PaperMarginTail tail{};
  std::memcpy(&tail, static_cast<BYTE*>(copy) + 2884, 10);
  EXPECT_EQ(tail.paperId, paper);
  // The printer has been given no id in this test, so no stored margins can be found and each side
  // takes the default.
  for (WORD m : tail.margins) EXPECT_EQ(m, 46);
  // A block that looks like a copy (the same bytes) is not this library's.
  std::vector<BYTE> lookalike(static_cast<BYTE*>(copy), static_cast<BYTE*>(copy) + 2894);
  void* other = lookalike.data();
  EXPECT_EQ(DocEventDispatch(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof other, &other, 0,
                             nullptr),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(DocEventLiveCopies(), live + 1);
  EXPECT_EQ(DocEventDispatch(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof copy, &copy, 0,
                             nullptr),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(DocEventLiveCopies(), live);
  // Freed once: a second post event leaves it alone.
  EXPECT_EQ(DocEventFreeDevmodeCopy(copy), 1);
  EXPECT_EQ(DocEventLiveCopies(), live);
}

// In each of these cases "no copy" is a success: the answer is 1 and the pointer stays null, which
// a caller must tell apart from a failure.
TEST_F(DocEventTest, NoCopyWhenItem387IsOffOrTheDevmodeIsShort) {
  SetWord(387, 0);
  void* copy = nullptr;
  EXPECT_EQ(DocEventMakeDevmodeCopy(printer_, s(), &copy), 1);
  EXPECT_EQ(copy, nullptr);
  SetWord(387, 1);
  std::vector<BYTE> shortMode(static_cast<BYTE*>(s()), static_cast<BYTE*>(s()) + 2884);
  const WORD extraSmall = 100;
  // Offset 70 of a DEVMODEW is dmDriverExtra. The buffer really has all 2884 bytes; only the
  // length it claims is made too short.
  std::memcpy(shortMode.data() + 70, &extraSmall, 2);
  EXPECT_EQ(DocEventMakeDevmodeCopy(printer_, shortMode.data(), &copy), 1);
  EXPECT_EQ(copy, nullptr);
  // A devmode longer than the driver's: a copy of its first 2884 bytes
  // would claim its whole length and 10 more, past the copy's end.
  std::vector<BYTE> longMode(static_cast<BYTE*>(s()), static_cast<BYTE*>(s()) + 2884);
  // Buffer and claimed length grow by the same 200 bytes, so this devmode is consistent in itself.
  // A copy would claim 2884 + 200 + 10 = 3094 bytes while holding 2894.
  longMode.resize(2884 + 200);
  WORD extraLarge = 0;
  std::memcpy(&extraLarge, longMode.data() + 70, 2);
  extraLarge = static_cast<WORD>(extraLarge + 200);
  std::memcpy(longMode.data() + 70, &extraLarge, 2);
  EXPECT_EQ(DocEventMakeDevmodeCopy(printer_, longMode.data(), &copy), 1);
  EXPECT_EQ(copy, nullptr);
}

// --------------------------------------------------------------- job record

TEST_F(DocEventTest, StartDocSendsTheJobRecordOfTheSwitches) {
  // One row for each setting of the four switches. The sent flag tells "no escape at all" apart
  // from "a record with empty fields", as in the date and time row, where both name fields are
  // empty.
  struct Case {
    const char* what;
    LONG user, computer, date, time;
    bool sent;
    std::u16string field0, field1;
  };
  const Case cases[] = {
      {"all off: nothing sent", 0, 0, 0, 0, false, u"", u""},
      {"user only", 1, 0, 0, 0, true, u"alice", u""},
      {"user and computer", 1, 1, 0, 0, true, u"alice", u"alice\\desk7"},
      {"date and time only", 0, 0, 1, 1, true, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSwitches(c.user, c.computer, c.date, c.time);
    // A new recording for each case: EscapeInput returns the first match, which would otherwise be
    // the record of an earlier case.
    DeleteDC(dc_);
    dc_ = platform::create_recording_printer_dc([this](int e, const BYTE* in, int n, BYTE* out,
                                                       int m) { return Answer(e, in, n, out, m); });
    // The start of the document succeeds even when all switches are off and nothing is sent.
    EXPECT_EQ(DocEventStartDoc(printer_, dc_), 1);
    const std::vector<BYTE> bytes = EscapeInput(DRVESC_SET_JOB_INFO);
    ASSERT_EQ(!bytes.empty(), c.sent);
    if (!c.sent) continue;
    ASSERT_EQ(bytes.size(), 768u);
    JobInfoRecord record{};
    std::memcpy(&record, bytes.data(), 768);
    EXPECT_EQ(std::u16string(record.userName), c.field0);
    EXPECT_EQ(std::u16string(record.userAndComputer), c.field1);
    // The date and time come from the clock, so only their presence is checked, not their text.
    EXPECT_EQ(record.date[0] != 0, c.date == 1);
    EXPECT_EQ(record.time[0] != 0, c.time == 1);
    EXPECT_EQ(record.documentName[0], 0);
    for (WORD code : record.stampPositions) EXPECT_EQ(code, 0);
  }
}

TEST_F(DocEventTest, LongUserNameEmptiesFieldZeroAndNoComputerGivesUnkownHost) {
  // The field holds 64 characters with its terminator. A name of 64 leaves no room for the
  // terminator and gives an empty field instead of a cut name; 63 is the longest that is kept.
  platform::set_user_name(std::u16string(64, u'u'));
  JobInfoRecord record{};
  JobSwitches(1, 0, 0, 0);
  ASSERT_TRUE(DocEventBuildJobInfo(s(), &record));
  EXPECT_EQ(record.userName[0], 0);
  platform::set_user_name(std::u16string(63, u'u'));
  ASSERT_TRUE(DocEventBuildJobInfo(s(), &record));
  EXPECT_EQ(std::u16string(record.userName), std::u16string(63, u'u'));

  // A computer name that cannot be had (longer than the room left).
  WCHAR buffer[1024];
  platform::set_user_name(u"bob");
  // 1100 characters cannot fit in a buffer of 1024, so the lookup fails and the fixed host text
  // takes its place.
  platform::set_computer_name(std::u16string(1100, u'c'));
  DocEventUserAndComputer(buffer, 1024);
  EXPECT_EQ(std::u16string(buffer), u"bob\\UnkownHost");
  // The computer name is appended within what is left of the buffer.
  platform::set_computer_name(u"averyverylongcomputername");
  // "bob\" takes 4 of the 8 characters and the terminator 1, leaving 3. The long computer name
  // does not fit, so the fixed host text is used and is itself cut to "Unk".
  WCHAR small[8];
  DocEventUserAndComputer(small, 8);
  EXPECT_EQ(std::u16string(small), u"bob\\Unk");
  platform::set_computer_name(u"pc");
  // "bob\pc" needs 7 characters with its terminator, so the real name fits and is used.
  DocEventUserAndComputer(small, 8);
  EXPECT_EQ(std::u16string(small), u"bob\\pc");
}

// ------------------------------------------------------------------- pages

TEST_F(DocEventTest, StartPageSendsMarginsAndTheDeviceBlockWhenMissing) {
  const WORD paperId = DefaultPaperId();
  ASSERT_FALSE(HasFailure());
  struct Case {
    const char* what;
    bool printerId;  // without it the margin store cannot be found
    DWORD hasBlock;
    int result;
    std::vector<int> escapes;
  };
  // The row without a printer id has to stay first. StoreMargins gives the printer an id that
  // lasts for the rest of the test, so later rows could not bring back the missing store.
  const Case cases[] = {
      {"margins unreadable: no margin escape",
       false,
       1,
       -1,
       {DRVESC_GET_SETTINGS, DRVESC_QUERY_DEVICE_BLOCK}},
      {"no block yet",
       true,
       0,
       1,
       {DRVESC_GET_SETTINGS, DRVESC_SET_PAPER_MARGINS, DRVESC_QUERY_DEVICE_BLOCK,
        DRVESC_SET_DEVICE_BLOCK}},
      {"block present",
       true,
       1,
       1,
       {DRVESC_GET_SETTINGS, DRVESC_SET_PAPER_MARGINS, DRVESC_QUERY_DEVICE_BLOCK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.printerId) {
      StoreMargins(paperId);
      if (HasFatalFailure()) return;
    }
    library_.hasBlock = c.hasBlock;
    DeleteDC(dc_);
    dc_ = platform::create_recording_printer_dc([this](int e, const BYTE* in, int n, BYTE* out,
                                                       int m) { return Answer(e, in, n, out, m); });
    // Failing margins do not stop the page's work: the device block is still queried, and the
    // failure shows only in the result. The first row expects exactly that.
    EXPECT_EQ(DocEventDispatch(printer_, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
              c.result);
    EXPECT_EQ(Escapes(), c.escapes);
    if (!c.printerId) {
      // The devmode copy's tail then holds the default on every side.
      ExpectDefaultTail();
      continue;
    }
    const std::vector<BYTE> margins = EscapeInput(DRVESC_SET_PAPER_MARGINS);
    ASSERT_EQ(margins.size(), 10u);
    PaperMarginTail tail{};
    std::memcpy(&tail, margins.data(), 10);
    EXPECT_EQ(tail.paperId, paperId);
    // Stored values 3, 4, 1, 2.
    const WORD expected[4] = {33, 44, 11, 22};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tail.margins[i], expected[i]) << i;
    const std::vector<BYTE> block = EscapeInput(DRVESC_SET_DEVICE_BLOCK);
    // EscapeInput gives an empty vector for an escape that was not sent, hence the 0 when the
    // block is already present.
    EXPECT_EQ(block.size(), c.hasBlock == 0 ? 3504u : 0u);
  }
  // A failing device-block query fails the page.
  library_.failEscape = DRVESC_QUERY_DEVICE_BLOCK;
  EXPECT_EQ(DocEventStartPage(printer_, dc_), -1);
}

TEST_F(DocEventTest, TenPagesReadTheDriverDataFilesOnce) {
  StoreMargins(DefaultPaperId());
  ASSERT_FALSE(HasFailure());
  // Installed just now: files changed in the present clock tick are read at
  // every open.
  for (const char* file : {"/KRTM35.DDD", "/KRTM35CM.DDD"}) WaitUntilSettled(folder_ + file);
  // Setting the block does not change the library's answer. With hasBlock at 0 it is therefore
  // sent again on each of the ten pages, which covers the longer path for file reads too.
  for (DWORD hasBlock : {1u, 0u}) {
    SCOPED_TRACE(hasBlock ? "the device block sent" : "the device block sent at every page");
    library_.hasBlock = hasBlock;
    const long before = DFileDiskReadsForTest();
    long afterFirst = 0;
    for (int page = 1; page <= 10; ++page) {
      ASSERT_EQ(DocEventDispatch(printer_, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
                1);
      if (page == 1) afterFirst = DFileDiskReadsForTest();
    }
    // A page answers 1 only with the margins read through the driver data.
    // The model file and its common file at most once each, and no page
    // after the first reads them again.
    EXPECT_LE(afterFirst - before, 2);
    EXPECT_EQ(DFileDiskReadsForTest(), afterFirst);
  }
}

// ------------------------------------------------------------ annotations

TEST_F(DocEventTest, EndPageAndEndDocDrawWhatTheLibraryAsks) {
  PageBoxes();
  struct Case {
    const char* what;
    int event;
    DWORD sheet, page, stamp;
    std::vector<std::string> sequence;
  };
  // Only field 0 has a position; 0xFFFF turns a stamp field off. Each stamp case therefore draws
  // exactly one text.
  library_.job.stampPositions[0] = 0x0101;
  for (int i = 1; i < 6; ++i) library_.job.stampPositions[i] = 0xFFFF;
  // 12 bytes are the five letters and the terminator, at two bytes each.
  std::memcpy(library_.job.userName, u"alice", 12);
  // The expected sequences fix the nesting: each drawing mode is opened with 1 before its text and
  // closed with 0 after it, and the header comes before the stamp. The first entry carries 0 at a
  // page end and 1 at the document end. At the document end the drawing also needs a page of its
  // own, so StartPage and EndPage surround it.
  const Case cases[] = {
      {"nothing asked", DOCUMENTEVENT_ENDPAGE, 0, 0, 0, {"5001:0"}},
      {"header on the page",
       DOCUMENTEVENT_ENDPAGE,
       0,
       1,
       0,
       {"5001:0", "5002:-1", "5003:1", "TextOutW", "5003:0"}},
      {"stamp on the page",
       DOCUMENTEVENT_ENDPAGE,
       0,
       0,
       1,
       {"5001:0", "5002:-1", "5006:-1", "5008:1", "5004:-1", "TextOutW", "5008:0"}},
      {"header and stamp on a page of their own",
       DOCUMENTEVENT_ENDDOC,
       1,
       0,
       1,
       {"5001:1", "5002:-1", "StartPage", "5003:1", "TextOutW", "5003:0", "5006:-1", "5008:1",
        "5004:-1", "TextOutW", "5008:0", "EndPage"}},
  };
  // These go into the same settings block that library_ points to, so the code under test receives
  // them through the settings escape.
  SetWord(1288, 0);
  SetWord(303, 0x0101);
  SetWord(302, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library_.answer.drawSheetHeader = c.sheet;
    library_.answer.drawPageHeader = c.page;
    library_.answer.stampValue = c.stamp;
    DeleteDC(dc_);
    dc_ = platform::create_recording_printer_dc([this](int e, const BYTE* in, int n, BYTE* out,
                                                       int m) { return Answer(e, in, n, out, m); });
    EXPECT_EQ(DocEventDispatch(printer_, dc_, c.event, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(Sequence(), c.sequence);
  }
}

// Fields that share a position code are drawn as one text, joined by " : " in field order. The
// first field of a code produces the text, and the others must not be drawn again.
TEST_F(DocEventTest, StampFieldsOfOneCodeAreJoined) {
  JobInfoRecord record{};
  std::memcpy(record.userName, u"alice", 12);
  std::memcpy(record.userAndComputer, u"alice\\desk7", 24);
  std::memcpy(record.date, u"2026/12/15", 22);
  // The sheet number is field 3 of the six and is turned into decimal text. Field 4 is the date,
  // which is why the second row reads "alice : 3 : 2026/12/15".
  record.sheetNumber = 3;
  struct Case {
    const char* what;
    WORD codes[6];
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {"two of one code",
       {0x0101, 0x0101, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
       {u"alice : alice\\desk7"}},
      {"three of one code",
       {0x0303, 0xFFFF, 0xFFFF, 0x0303, 0x0303, 0xFFFF},
       {u"alice : 3 : 2026/12/15"}},
      {"two codes",
       {0x0101, 0x0303, 0xFFFF, 0x0101, 0xFFFF, 0xFFFF},
       {u"alice : 3", u"alice\\desk7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WORD codes[6];
    // DocEventStampText changes the codes it is given, so each case works on a copy.
    std::memcpy(codes, c.codes, sizeof codes);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 6; ++i) {
      if (codes[i] == 0xFFFF) continue;
      WCHAR text[512];
      // Joined fields have their code set to 0xFFFF by this call, and the loop then skips them. In
      // the last row field 0 takes in field 3 and gives "alice : 3", field 1 follows alone, and
      // field 3 gives no third text.
      DocEventStampText(&record, i, codes, text, 512);
      texts.emplace_back(text);
    }
    EXPECT_EQ(texts, c.texts);
  }
  // A text field without its terminator ends at its field's end.
  JobInfoRecord full{};
  // All 64 characters are filled, so the field has no terminator and the reader has to stop at the
  // field's size.
  for (char16_t& ch : full.userName) ch = u'x';
  WORD codes[6] = {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  WCHAR text[512];
  DocEventStampText(&full, 0, codes, text, 512);
  EXPECT_EQ(std::u16string(text), std::u16string(64, u'x'));
}

TEST_F(DocEventTest, FailingStampStillClosesAnnotationMode) {
  PageBoxes();
  library_.answer.stampValue = 1;
  library_.job.stampPositions[0] = 0x0101;
  for (int i = 1; i < 6; ++i) library_.job.stampPositions[i] = 0xFFFF;
  std::memcpy(library_.job.userName, u"alice", 12);
  // The failure comes after the mode was opened and before any text, so the closing escape is the
  // only one that should follow.
  library_.failEscape = DRVESC_SET_STAMP_POSITION;
  EXPECT_EQ(DocEventDrawAnnotations(dc_, 0), -1);
  const std::vector<int> escapes = Escapes();
  ASSERT_FALSE(escapes.empty());
  EXPECT_EQ(escapes.back(), DRVESC_ANNOTATION_DRAWING);
  // This is the first escape of the kind, the opening one. The one at the end of the list is a
  // later one and closes the mode.
  EXPECT_EQ(EscapeInput(DRVESC_ANNOTATION_DRAWING)[0], 1);
  EXPECT_TRUE(Calls("TextOutW").empty());
  // No field to draw answers -1 too, with the closing escape.
  library_.failEscape = 0;
  // The recording goes on in the same context, so the last escape read below belongs to this
  // second call.
  for (WORD& code : library_.job.stampPositions) code = 0xFFFF;
  EXPECT_EQ(DocEventDrawAnnotations(dc_, 0), -1);
  EXPECT_EQ(Escapes().back(), DRVESC_ANNOTATION_DRAWING);
}

// ---------------------------------------------------------------- page text

TEST_F(DocEventTest, DrawPageTextFramesAndPositions) {
  PageBoxes();
  LOGFONTW font{};
  // The height is given in points, and DrawPageText turns it into pixels: 12 * 600 / 72 = 100. It
  // is passed on as a negative number, which in a LOGFONT means character height and not cell
  // height.
  font.lfHeight = 12;
  font.lfWeight = 700;
  std::memcpy(font.lfFaceName, u"Arial", 12);
  struct Case {
    const char* what;
    int frame;
    WORD position;
    int mode;
    // The number of escapes expected. Mode 0 sends the position to the library; mode 1 sends no
    // escape and places the text itself.
    size_t polygons, ellipses, positions;
  };
  const Case cases[] = {
      {"no frame, top left, mode 0", kDocFrameNone, 0x0101, 0, 0, 0, 1},
      {"rectangle, centre, mode 1", kDocFrameRectangle, 0x0202, 1, 1, 0, 0},
      {"ellipse, bottom right, mode 0", kDocFrameEllipse, 0x0303, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteDC(dc_);
    dc_ = platform::create_recording_printer_dc([this](int e, const BYTE* in, int n, BYTE* out,
                                                       int m) { return Answer(e, in, n, out, m); });
    ASSERT_EQ(DrawPageText(dc_, &library_.answer, 600, c.position, &font, u"Page 1", 0x0000FF,
                           c.frame, c.mode),
              1);
    const auto fonts = Calls("SelectObject font");
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts[0].args[0], -100);  // 12 points at 600 dpi
    EXPECT_EQ(fonts[0].text, u"Arial");
    const auto texts = Calls("TextOutW");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"Page 1");
    EXPECT_EQ(Calls("Polygon").size(), c.polygons);
    EXPECT_EQ(Calls("Ellipse").size(), c.ellipses);
    const auto escapes = Escapes();
    EXPECT_EQ(escapes.size(), c.positions);
    // The page box of the mode holds the text; mode 0 draws relative to the
    // sent position.
    const LONG x = texts[0].args[0], y = texts[0].args[1];
    if (c.mode == 1) {
      EXPECT_GE(x, 100);
      EXPECT_GE(y, 100);
      EXPECT_LT(x, 4860);
      EXPECT_LT(y, 6916);
      if (c.polygons == 1) {
        const auto polygon = Calls("Polygon")[0].args;
        ASSERT_GE(polygon.size(), 8u);
        // The last eight numbers are the four corners as x, y pairs, going round from top left to
        // top right, bottom right and bottom left. Counting from the end skips anything recorded
        // before them.
        const LONG* p = polygon.data() + polygon.size() - 8;
        // An upright rectangle, wider than tall, around the text's origin.
        EXPECT_EQ(p[1], p[3]);
        EXPECT_EQ(p[0], p[6]);
        EXPECT_EQ(p[2], p[4]);
        EXPECT_EQ(p[5], p[7]);
        EXPECT_GT(p[2] - p[0], p[5] - p[1]);
        EXPECT_LT(p[0], x);
        EXPECT_LT(p[1], y);
        EXPECT_GT(p[2], x);
        EXPECT_GT(p[5], y);
      }
    } else {
      // In mode 0 the place on the sheet is found in the escape, not in the text call, whose own
      // coordinates are zero.
      std::vector<BYTE> sent = EscapeInput(DRVESC_SET_STAMP_POSITION);
      ASSERT_EQ(sent.size(), 8u);
      LONG xy[2];
      std::memcpy(xy, sent.data(), 8);
      // The text goes at the sent point, drawn relative to it.
      EXPECT_GE(xy[0], 0);
      EXPECT_GE(xy[1], 0);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      if (c.ellipses == 1) {
        // A circle around the text, moved back by nothing (placed, not tiled).
        const auto e = Calls("Ellipse")[0].args;
        ASSERT_EQ(e.size(), 4u);
        // The width and height of the circle may differ by one pixel through rounding.
        EXPECT_NEAR(e[2] - e[0], e[3] - e[1], 1);
        EXPECT_LT(e[0], xy[0]);
        EXPECT_LT(e[1], xy[1]);
        EXPECT_GT(e[2], xy[0]);
        EXPECT_GT(e[3], xy[1]);
      }
    }
  }
}

TEST_F(DocEventTest, PageBoxesThatAreNotFiniteAreRefused) {
  LOGFONTW font{};
  font.lfHeight = 10;
  std::memcpy(font.lfFaceName, u"Arial", 12);
  // Both kinds are needed because they behave differently: infinity still compares as larger than
  // any limit, while every ordering comparison with NaN is false, so a plain range check can let
  // it through.
  const float bad[] = {std::numeric_limits<float>::infinity(), std::nanf("")};
  for (float v : bad) {
    // The boxes are reset before each call, so exactly one value is bad at a time. Mode 0 is
    // tested through the sheet box and mode 1 through the page area.
    PageBoxes();
    library_.answer.sheetWidth = v;
    EXPECT_EQ(DrawPageText(dc_, &library_.answer, 600, 0x0101, &font, u"x", 0, 0, 0), -1);
    PageBoxes();
    library_.answer.areaTop = v;
    EXPECT_EQ(DrawPageText(dc_, &library_.answer, 600, 0x0101, &font, u"x", 0, 0, 1), -1);
  }
  EXPECT_TRUE(Calls("TextOutW").empty());
}

// A sheet box other than the device's paper, of any size: the text is
// placed at the box's foot, centred, beyond the page's own paper where the
// box is larger (the whole N-up sheet of a first page's larger paper, a
// banner's sheet on an A4 device, many times its longer side).
TEST_F(DocEventTest, ASheetOfAnySizeIsDrawnOn) {
  LOGFONTW font{};
  font.lfHeight = 10;
  std::memcpy(font.lfFaceName, u"Arial", 12);
  struct Case {
    const char* name;
    // Printable width and height, then paper width and height, then the offset of the printable
    // area. All three devices here print to the paper's edge.
    platform::PrinterPage device;
    float width, length;  // the sheet box
  };
  // Sizes are pixels at 600 dpi. Letter is 8.5 by 11 inches, 5100 by 6600, and 1200 mm is 1200 /
  // 25.4 * 600 = 28346.
  const Case cases[] = {
      {"an A4 sheet on a Letter page", {5100, 6600, 5100, 6600, {0, 0}}, 4960, 7016},
      {"a 1200 mm banner on an A4 page", {4960, 7016, 4960, 7016, {0, 0}}, 4960, 28346},
      {"a banner across an A4 page", {4960, 7016, 4960, 7016, {0, 0}}, 28346, 4960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::PrinterJobHooks hooks;
    std::vector<LONG> sent;
    // Keeps the last position sent and answers 1 to every escape. It is captured by reference, so
    // sent has to outlive the context, which is deleted at the end of each pass.
    hooks.escape = [&sent](int escape, const BYTE* in, int size, BYTE*, int) {
      if (escape == DRVESC_SET_STAMP_POSITION && size == 8) {
        LONG xy[2];
        std::memcpy(xy, in, sizeof xy);
        sent.assign(xy, xy + 2);
      }
      return 1;
    };
    HDC dc = platform::create_job_printer_dc(hooks, 600, c.device);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(platform::begin_page_calls(dc));
    PageBoxes();
    library_.answer.sheetWidth = c.width;
    library_.answer.sheetLength = c.length;
    // The high byte of the position is the column and the low byte the row, each from 1 to 3, so
    // 0x0203 is the middle column at the bottom.
    EXPECT_EQ(DrawPageText(dc, &library_.answer, 600, 0x0203, &font, u"x", 0, 0, 0), 1);
    ASSERT_EQ(sent.size(), 2u);
    // Bottom centre of the sheet: below the page's own rows when the sheet
    // is longer.
    EXPECT_NEAR(sent[0], c.width / 2, 40);
    // For the long banner this means above 7016 - 200 = 6816 and below 28346. For the A4 sheet on
    // Letter it means above 6600 - 200 = 6400 and below 7016.
    EXPECT_GT(sent[1], std::min<float>(c.length, float(c.device.height)) - 200);
    EXPECT_LT(sent[1], c.length);
    // The page's calls are taken, though not used, so that the page begun above is finished before
    // the context goes.
    platform::take_page_calls(dc);
    DeleteDC(dc);
  }
}

// A printer whose printable area is smaller than its paper (margins of 100
// pixels): the paper's whole box is a box of its page, and the text is drawn.
TEST_F(DocEventTest, ThePapersBoxIsDrawnOnAPrinterWithMargins) {
  LOGFONTW font{};
  font.lfHeight = 10;
  std::memcpy(font.lfFaceName, u"Arial", 12);
  platform::PrinterJobHooks hooks;
  hooks.escape = [](int, const BYTE*, int, BYTE*, int) { return 1; };
  // The numbers fit together: 4760 + 2 * 100 = 4960 across and 6816 + 2 * 100 = 7016 down. The
  // sheet box starts at 0, 0 and so reaches outside the printable area on all sides.
  HDC dc = platform::create_job_printer_dc(hooks, 600, {4760, 6816, 4960, 7016, {100, 100}});
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(platform::begin_page_calls(dc));
  PageBoxes();
  EXPECT_EQ(DrawPageText(dc, &library_.answer, 600, 0x0101, &font, u"x", 0, 0, 0), 1);
  const std::vector<platform::gdi::PageCall> calls = platform::take_page_calls(dc);
  // Exactly one text must reach the page: a return of 1 alone would not show that it was not
  // dropped for lying near the edge.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const platform::gdi::PageCall& c) {
                            return c.kind == platform::gdi::PageCall::Kind::kText;
                          }),
            1);
  DeleteDC(dc);
}

}  // namespace

namespace {

// ------------------------------------------------------ user details prompt

// The user details prompt over the monochrome sample model, whose items
// 4664-4666 carry their length limits (entry 1 the fewest, entry 2 the
// most ANSI bytes).
class UserDetailsPromptTest : public DocEventTest {
 protected:
  // Puts the device block in the state where the prompt is shown, so a test has to change only the
  // one item it is about. The agent is reset again after the base SetUp, so dialogs or boxes from
  // the installation are not counted.
  void SetUp() override {
    DocEventTest::SetUp();
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    for (WORD item : {4616, 4644, 4656, 4658}) SetWord(item, 1);
    // 4645 chooses between two sets, and 0 picks the one that item 4656 asks for.
    SetWord(4645, 0);
    for (WORD item : {4660, 4661, 4662, 4663}) SetWord(item, 0);
  }
  // Answers 1 when the document may go on, which includes the case where no prompt was needed, and
  // -1 when the user cancelled.
  int Ask() { return DocEventAskUserDetails(printer_, dc_, s(), d(), instance_); }
  // An unreadable or null text comes back as "?", which none of the expected values equals, so a
  // failed read cannot pass for an empty field.
  std::u16string Text(WORD item) {
    const WCHAR* text = nullptr;
    return DdmReadText(item, s(), d(), &text) && text != nullptr ? std::u16string(text) : u"?";
  }
  // The list holds every box since the last reset of the agent, so the tests check its size before
  // they read an entry.
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const platform::ShownMessageBox& box : platform::UserAgent::instance().shown())
      out.push_back(box.text);
    return out;
  }
  // Loads the expected text from the same resources the dialog uses, so a change of wording there
  // does not break the tests. An unknown id gives an empty string.
  static std::u16string String(UINT id) {
    WCHAR text[256] = {};
    LoadStringW(UiGetResourceModule(), id, text, 256);
    return text;
  }
};

TEST_F(UserDetailsPromptTest, ShownOnlyWhenTheDeviceBlockAsksForIt) {
  struct Case {
    const char* what;
    WORD item;
    LONG value;
  };
  const Case cases[] = {
      {"prompt switch off", 4644, 0},
      {"user details off", 4616, 0},
      {"selected set not asking", 4656, 0},
      {"the other set selected", 4645, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG before = 0;
    // The old value goes back at the end of the pass; otherwise the next row would be suppressed
    // by the previous item and prove nothing.
    ASSERT_TRUE(DdmReadInt(c.item, s(), d(), &before));
    SetWord(c.item, c.value);
    EXPECT_EQ(Ask(), 1);
    EXPECT_TRUE(platform::UserAgent::instance().shown_dialogs().empty());
    SetWord(c.item, before);
  }
}

TEST_F(UserDetailsPromptTest, FieldsAreCheckedAndThePasscodeStoredCoded) {
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  using platform::AgentStep;
  // A blank is refused in the user id, taken in the user name.
  script.steps = {AgentStep::set_text(kUserDetailsIdControl, u"a b"),
                  AgentStep::set_text(kUserDetailsNameControl, u"Alice Smith"),
                  AgentStep::set_text(kUserDetailsPasscodeControl, u"pw 12"),
                  AgentStep::click(kUserDetailsOkButton),
                  AgentStep::set_text(kUserDetailsIdControl, u"alice"),
                  AgentStep::click(kUserDetailsOkButton)};
  // The first click on OK is refused because of the blank in the user id and leaves the dialog
  // open. The steps then correct the id and confirm again, so exactly one message box is expected.
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, 21), u"User ID takes 1 to 32");
  EXPECT_EQ(Text(4664), u"alice");
  EXPECT_EQ(Text(4666), u"Alice Smith");
  const std::u16string coded = Text(4665);
  EXPECT_NE(coded, u"pw 12");
  EXPECT_FALSE(coded.empty());
  WCHAR* decoded = nullptr;
  // The decoded text is allocated for the caller and has to be released with PSMEM_FREE.
  ASSERT_EQ(LibCodeStoredString(2, coded.c_str(), &decoded), 1);
  EXPECT_EQ(std::u16string(decoded), u"pw 12");
  PSMEM_FREE(decoded);

  // Shown decoded the next time.
  std::u16string shown;
  // The text is read inside a step, while the dialog still exists; after Ask returns there is no
  // control left to read.
  script.steps = {AgentStep::run([&shown](HWND dialog) {
                    WCHAR text[64] = {};
                    GetDlgItemTextW(dialog, kUserDetailsPasscodeControl, text, 64);
                    shown = text;
                  }),
                  AgentStep::click(kUserDetailsOkButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), 1);
  EXPECT_EQ(shown, u"pw 12");
}

TEST_F(UserDetailsPromptTest, EmptyUserIdLeavesOkDisabledAndCancelWarns) {
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  using platform::AgentStep;
  // Both start at values the checks below reject, so the test also fails if the step in the dialog
  // does not run.
  bool okEnabled = true;
  int stored = -1;
  script.steps = {
      AgentStep::set_text(kUserDetailsIdControl, u""), AgentStep::run([&](HWND dialog) {
        okEnabled = IsWindowEnabled(GetDlgItem(dialog, kUserDetailsOkButton)) != FALSE;
        // The dialog keeps its record in DWLP_USER. The step uses it to call the store function
        // directly, since the disabled OK button gives no other way to reach it with an empty id.
        auto* record = reinterpret_cast<UserDetailsRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
        WORD item = 0;
        const UserDetailsField* field = UserDetailsFieldOf(kUserDetailsIdControl, &item);
        stored = UserDetailsStoreField(dialog, kUserDetailsIdControl, record, field, item);
      }),
      AgentStep::click(kUserDetailsCancelButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), -1);
  EXPECT_FALSE(okEnabled);
  // Storing the empty id is accepted by the field check itself. The disabled OK button is what
  // keeps it from being confirmed.
  EXPECT_EQ(stored, 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], String(kUserDetailsCancelMessage));
}

TEST_F(UserDetailsPromptTest, CancelledPromptFailsTheDocumentStart) {
  // The printer's shared device block asks for the prompt.
  ASSERT_NE(RegdatWriteChunked(printer_, d(), 3504, kRegdatPrinterData), 0);
  // With no job record to send, the prompt is the only thing that can make the document start
  // fail.
  JobSwitches(0, 0, 0, 0);
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  script.steps = {platform::AgentStep::click(kUserDetailsCancelButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(DocEventDispatch(printer_, dc_, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), -1);
  ASSERT_EQ(platform::UserAgent::instance().shown_dialogs().size(), 1u);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], String(kUserDetailsCancelMessage));
  // Confirmed, the document starts.
  script.steps = {platform::AgentStep::set_text(kUserDetailsIdControl, u"alice"),
                  platform::AgentStep::click(kUserDetailsOkButton)};
  platform::UserAgent::instance().script_dialog(script);
  // The cancelled attempt left the stored block asking, so the prompt comes up again and needs its
  // own script.
  EXPECT_EQ(DocEventStartDoc(printer_, dc_), 1);
}

TEST_F(UserDetailsPromptTest, HelpOpensTheTopicOfThePrompt) {
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  // Help leaves the dialog open, so the script still has to fill in the id and confirm before Ask
  // can return.
  script.steps = {platform::AgentStep::click(kUserDetailsHelpButton),
                  platform::AgentStep::set_text(kUserDetailsIdControl, u"alice"),
                  platform::AgentStep::click(kUserDetailsOkButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), 1);
  const auto calls = platform::opener_calls();
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(calls.back().args.size(), 1u);
  // Only the file name is compared, because the folder differs with each installation.
  EXPECT_EQ(std::filesystem::path(calls.back().args[0]).filename(), "IDH_D_ENTERUSERDETAILS.htm");
}

TEST_F(UserDetailsPromptTest, TooLongTextIsPutBackToTheStoredValue) {
  ASSERT_TRUE(DdmWriteText(4666, s(), d(), u"kept"));
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  std::u16string shown;
  // 33 characters are over the name's limit. The text is put back while the dialog is open, before
  // OK is clicked and without a message box, unlike the blank in a user id, which is refused at
  // OK.
  script.steps = {platform::AgentStep::set_text(kUserDetailsNameControl, std::u16string(33, u'n')),
                  platform::AgentStep::run([&shown](HWND dialog) {
                    WCHAR text[64] = {};
                    GetDlgItemTextW(dialog, kUserDetailsNameControl, text, 64);
                    shown = text;
                  }),
                  platform::AgentStep::set_text(kUserDetailsIdControl, u"alice"),
                  platform::AgentStep::click(kUserDetailsOkButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), 1);
  EXPECT_EQ(shown, u"kept");
  EXPECT_EQ(Text(4666), u"kept");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UserDetailsPromptTest, DetailsNotKeptStartFromTheDefaults) {
  ASSERT_TRUE(DdmWriteText(4664, s(), d(), u"olduser"));
  ASSERT_TRUE(DdmWriteText(4666, s(), d(), u"Old Name"));
  // With 4658 off, the stored details are not offered again. The two values written above make the
  // empty fields meaningful, since they would be shown if the item were on.
  SetWord(4658, 0);
  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  // "?" tells a field that was read as empty from one that was never read.
  std::u16string id = u"?", name = u"?";
  script.steps = {platform::AgentStep::run([&](HWND dialog) {
                    WCHAR text[64] = {};
                    GetDlgItemTextW(dialog, kUserDetailsIdControl, text, 64);
                    id = text;
                    GetDlgItemTextW(dialog, kUserDetailsNameControl, text, 64);
                    name = text;
                  }),
                  platform::AgentStep::click(kUserDetailsCancelButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), -1);
  EXPECT_EQ(id, u"");
  EXPECT_EQ(name, u"");
}

// ---------------------------------------------- model without a machine key

std::string ReadSource(const char* file) {
  // A file that cannot be opened gives an empty string; for the model source the search for field
  // 31 then fails and stops the setup.
  std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The monochrome sample model without header field 31, the machine-wide key
// text under which the paper margins are stored.
class NoMachineKeyTest : public UserDetailsPromptTest {
 protected:
  void InstallModel() override {
    std::string model = ReadSource("krt_m35.src");
    // The line break in front ties the match to the start of a line, and the blank behind keeps a
    // longer number such as 310 from matching.
    const std::size_t at = model.find("\nfield 31 ");
    ASSERT_NE(at, std::string::npos);
    // Removes the whole line with its line break. With the break before it at 10 and its own at
    // 30, the erase starts at 11 and takes 30 - 10 = 20 characters, through position 30.
    model.erase(at + 1, model.find('\n', at + 1) - at);
    ASSERT_TRUE(models_.Compile(model, "KRTM35.DDD", ReadSource("krt_common.src"), "KRTM35CM.DDD"));
    Install(models_.path().string(), "KRTM35.DDD", "KRTM35CM.DDD");
  }
  // A member and not a local of InstallModel, so the compiled model files' folder object lasts as
  // long as the test.
  cddd_test::Folder models_;
};

// The margins cannot be found: the devmode copy carries the default 46 on
// every side, and STARTPAGE sends no margin escape and fails although the
// printer has its id. The user details prompt needs no key and still runs.
TEST_F(NoMachineKeyTest, MarginsFallBackAndThePromptStillRuns) {
  DddWideText key{};
  const int read = DAccessGetRegistryKey(instance_->model, 0, &key);
  // Checks the premise first: either the read fails or it gives no text. Without this the test
  // could pass for another reason.
  EXPECT_TRUE(read != kDddOk || key.text == nullptr) << read;
  DddFreeText(&key);
  BYTE id[kUsrRegPrnIdSize];
  // The id is supplied so that the missing key is the only reason left for not finding the
  // margins.
  if (UsrRegReadPrnId(printer_, id) != 1) {
    ASSERT_EQ(UsrRegMakePrnId(printer_, id), 1);
    ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
  }

  ExpectDefaultTail();

  // With the block reported as present, the query is the last escape, and the expected list shows
  // only that the margin escape is absent.
  library_.hasBlock = 1;
  EXPECT_EQ(DocEventDispatch(printer_, dc_, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(Escapes(), (std::vector<int>{DRVESC_GET_SETTINGS, DRVESC_QUERY_DEVICE_BLOCK}));

  platform::DialogScript script;
  script.template_id = kUserDetailsTemplate;
  script.steps = {platform::AgentStep::set_text(kUserDetailsIdControl, u"alice"),
                  platform::AgentStep::click(kUserDetailsOkButton)};
  platform::UserAgent::instance().script_dialog(script);
  EXPECT_EQ(Ask(), 1);
  EXPECT_EQ(Text(4664), u"alice");
}

}  // namespace
